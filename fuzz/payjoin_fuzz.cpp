// What payjoin peers, relays and directories send: binary HTTP messages, OHTTP key lists, the
// library's PSBT reader, payment URIs and the sender's query parameters. Only the library's own errors
// may come out, and a PSBT that reads must write back to the same bytes.

#include "payjoin/checks.h"
#include "payjoin/psbt.h"
#include "payjoin/uri.h"

#include "qvcommon/bhttp.h"
#include "qvcommon/ohttp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using qvcommon::ByteView;

template <class F> void expectOnlyOwnErrors(F&& f) {
    try {
        f();
    } catch (const qvpayjoin::PayjoinError&) {
    } catch (const qvcommon::CryptoError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView bytes(data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    expectOnlyOwnErrors([&] { qvcommon::bhttp::decodeRequest(bytes); });
    expectOnlyOwnErrors([&] { qvcommon::bhttp::decodeResponse(bytes); });
    expectOnlyOwnErrors([&] { qvcommon::ohttp::decodeKeyConfigs(bytes); });
    expectOnlyOwnErrors([&] { qvpayjoin::parsePjUri(text); });
    expectOnlyOwnErrors([&] { qvpayjoin::base64Decode(text); });
    qvpayjoin::SenderParams::fromQuery(text);
    expectOnlyOwnErrors([&] {
        const qvpayjoin::Psbt psbt = qvpayjoin::Psbt::parse(bytes);
        const qvcommon::Bytes written = psbt.serialize();
        if (qvpayjoin::Psbt::parse(written).serialize() != written)
            std::abort();
        expectOnlyOwnErrors([&] { psbt.fee(); });
        expectOnlyOwnErrors([&] { psbt.extractTx(); });
        expectOnlyOwnErrors([&] { qvpayjoin::checkOriginal(psbt); });
        // The same PSBT as its own proposal: the checks must refuse or accept, never crash.
        expectOnlyOwnErrors([&] { qvpayjoin::checkProposal(psbt, psbt, {}, qvcommon::Bytes{0x00, 0x14}); });
    });
    return 0;
}
