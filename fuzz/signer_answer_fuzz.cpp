// The texts scanned from an air-gapped signer's animated QR code. The first byte picks the form: raw
// texts (one per line), or CBOR part records wrapped here in valid "ur:psbt/" bytewords, so the
// fuzzer reaches the fountain decoder and the PSBT reader without forging CRC-32s. Only the reader
// errors the answer documents may come out.

#include "wallets/bitcoin/psbt/psbt_qr.h"

#include "psbt/buffer.h"
#include "qvur/bytewords.h"
#include "qvur/cbor.h"
#include "qvur/errors.h"
#include "qvur/fountain.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace qvcommon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::vector<std::string> texts;
    const ByteView rest(data + 1, size - 1);
    if (data[0] & 1) {
        std::size_t pos = 0;
        while (pos < rest.size()) {
            const std::size_t length = std::min<std::size_t>(rest[pos], rest.size() - pos - 1);
            const ByteView record = rest.subspan(pos + 1, length);
            pos += 1 + length;
            std::string seq = "1-1";
            try {
                const auto part = ur::FountainEncoderPart::fromCbor(record);
                seq = std::to_string(part.seqNum) + "-" + std::to_string(part.seqLen);
            } catch (const std::exception&) {
            }
            texts.push_back("ur:psbt/" + seq + "/" + ur::bytewords::encodeMinimal(record));
        }
    } else {
        const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            texts.emplace_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    try {
        (void)qv::btc::readSignerAnswer(texts);
    } catch (const qv::btc::ScanValueException&) {
    } catch (const PsbtError&) {
    } catch (const CryptoError&) {
    } catch (const ur::CborError&) {
    }
    return 0;
}
