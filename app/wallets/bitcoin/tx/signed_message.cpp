#include "wallets/bitcoin/tx/signed_message.h"

#include "psbt/buffer.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <QByteArray>

#include <algorithm>

namespace qv::btc {

using qvcommon::Bytes;
using qvcommon::ByteView;

qvcommon::Hash256 signedMessageHash(std::string_view message, std::string_view prefix) {
    qvcommon::BufferWriter w;
    w.writeSlice(ByteView(reinterpret_cast<const std::uint8_t*>(prefix.data()), prefix.size()));
    w.writeVarSlice(ByteView(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
    return qvcommon::doubleSha256(w.buffer());
}

Bytes signMessage(std::string_view message, ByteView privateKey, OutputKind kind, std::string_view prefix) {
    if (kind == OutputKind::p2tr)
        throw UnsupportedOperation("Cannot sign message with Taproot address");
    const qvcommon::Hash256 hash = signedMessageHash(message, prefix);
    const Bytes recoverable = qvcommon::secp256k1::signRecoverable(privateKey, hash);
    // Header 27 + recovery id, + 4 for a compressed key; then r and s.
    Bytes out(65);
    out[0] = static_cast<std::uint8_t>(27 + 4 + recoverable[64]);
    std::copy(recoverable.begin(), recoverable.begin() + 64, out.begin() + 1);
    return out;
}

std::string signMessageBase64(std::string_view message, ByteView privateKey, OutputKind kind) {
    const Bytes sig = signMessage(message, privateKey, kind);
    return QByteArray(reinterpret_cast<const char*>(sig.data()), static_cast<qsizetype>(sig.size()))
        .toBase64()
        .toStdString();
}

Bytes decodeMessageSignature(std::string_view text) {
    Bytes out;
    if (!text.empty() && text.back() == '=') {
        const auto decoded =
            QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw std::invalid_argument("Invalid Base64 signature");
        out.assign(decoded.decoded.begin(), decoded.decoded.end());
    } else {
        try {
            out = qvcommon::fromHex(text);
        } catch (const qvcommon::CryptoError& e) {
            throw std::invalid_argument(e.what());
        }
    }
    if (out.size() != 64 && out.size() != 65)
        throw std::invalid_argument(
            "signature must be 64 bytes without recover-id or 65 bytes with recover-id");
    return out;
}

bool verifyMessage(std::string_view message, std::string_view signatureText, std::string_view address,
                   const Network& network, std::string_view prefix) {
    const Bytes signature = decodeMessageSignature(signatureText);
    const ByteView rs = ByteView(signature).subspan(signature.size() - 64);
    const ScriptDestination target = decodeAddress(address, network);
    ScriptDestination (*derive)(ByteView) = nullptr;
    switch (target.kind) {
    case OutputKind::p2pkh:
        derive = p2pkhOfKey;
        break;
    case OutputKind::p2wpkh:
        derive = p2wpkhOfKey;
        break;
    case OutputKind::p2wsh:
        derive = p2wshOfKey;
        break;
    default:
        return false;
    }
    const qvcommon::Hash256 hash = signedMessageHash(message, prefix);
    for (std::uint8_t id = 0; id < 2; ++id) {
        Bytes recoverable(rs.begin(), rs.end());
        recoverable.push_back(id);
        Bytes key;
        try {
            key = qvcommon::secp256k1::recoverPublicKey(recoverable, hash);
        } catch (const qvcommon::CryptoError&) {
            continue;
        }
        if (encodeAddress(derive(key), network) == address)
            return true;
    }
    return false;
}

} // namespace qv::btc
