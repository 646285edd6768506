#include "wallets/bitcoin/psbt/psbt_qr.h"

#include "wallets/bitcoin/psbt/psbt_signer.h"
#include "wallets/bitcoin/tx/transaction.h"

#include "psbt/psbt_conversion.h"
#include "qvcommon/encoding.h"
#include "qvur/bbqr.h"
#include "qvur/cbor.h"
#include "qvur/ur.h"

#include <algorithm>
#include <stdexcept>

namespace qv::btc {

namespace {

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        if (!out.empty())
            out += '\n';
        out += line;
    }
    return out;
}

} // namespace

std::vector<std::string> psbtUrParts(qvcommon::ByteView psbt) {
    if (psbt.empty())
        throw std::invalid_argument("An empty PSBT cannot be shown");
    qvcommon::ur::CBOREncoder cbor;
    cbor.encodeBytes(psbt);
    qvcommon::ur::UREncoder encoder(qvcommon::ur::UR("psbt", cbor.getBytes()));
    std::vector<std::string> parts;
    do
        parts.push_back(encoder.nextPart());
    while (!encoder.isComplete());
    return parts;
}

std::vector<std::pair<std::string, std::string>> psbtQrFormats(qvcommon::ByteView psbt) {
    return {
        {kUrQrFormat, joinLines(psbtUrParts(psbt))},
        {kBbqrQrFormat, joinLines(qvcommon::ur::BBQRPsbt(psbt).frames())},
    };
}

SignerAnswer readSignerAnswer(const std::vector<std::string>& texts) {
    if (texts.empty())
        throw ScanValueException("No QR code got scanned");
    static constexpr std::string_view kPrefix = "ur:psbt/";
    const bool anyUr =
        std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with(kPrefix); });
    if (!anyUr) {
        SignerAnswer answer{true, qvcommon::fromHex(texts.front())};
        (void)Transaction::parse(answer.bytes);
        return answer;
    }
    const qvcommon::Bytes bytes = readPsbtUr(texts);
    qvcommon::PsbtV2 psbt;
    PsbtSigner::deserializeV0(psbt, bytes);
    return {false, qvcommon::asPsbtV0(psbt)};
}

qvcommon::Bytes readPsbtUr(const std::vector<std::string>& texts) {
    qvcommon::ur::URDecoder decoder;
    for (const auto& text : texts)
        decoder.receivePart(text);
    if (!decoder.isSuccess() || decoder.resultMessage().type() != "psbt")
        throw ScanValueException("The scanned QR codes do not hold a complete PSBT");
    qvcommon::ur::CBORDecoder cbor(decoder.resultMessage().cbor());
    const qvcommon::ByteView bytes = cbor.decodeBytes();
    return qvcommon::Bytes(bytes.begin(), bytes.end());
}

} // namespace qv::btc
