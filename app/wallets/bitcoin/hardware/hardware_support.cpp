#include "wallets/bitcoin/hardware/hardware_support.h"

#include "wallets/bitcoin/psbt/psbt_signer.h"

#include "qvcommon/encoding.h"

#include <QByteArray>

namespace qv::btc {

namespace {

qvcommon::Bytes decodeBase64(const QString& base64) {
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        throw QovaException(QStringLiteral("PSBT is not valid Base64"));
    return qvcommon::Bytes(decoded.decoded.begin(), decoded.decoded.end());
}

} // namespace

qvcommon::PsbtV2 psbtV2FromBase64(const QString& base64) {
    qvcommon::PsbtV2 psbt;
    psbt.deserialize(decodeBase64(base64));
    return psbt;
}

qvcommon::PsbtV2 psbtV0FromBase64(const QString& base64) {
    qvcommon::PsbtV2 psbt;
    PsbtSigner::deserializeV0(psbt, decodeBase64(base64));
    return psbt;
}

QString toBase64(qvcommon::ByteView bytes) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
            .toBase64());
}

std::string publicKeyHashOf(qvcommon::ByteView script) {
    const std::size_t n = script.size();
    if (n == 25 && script[0] == 0x76 && script[1] == 0xA9 && script[2] == 0x14)
        return qvcommon::toHex(script.subspan(3, 20));
    if (n == 23 && script[0] == 0xA9 && script[1] == 0x14)
        return qvcommon::toHex(script.subspan(2, 20));
    if (n >= 4 && (script[0] == 0x00 || (script[0] >= 0x51 && script[0] <= 0x60)) && script[1] == n - 2)
        return qvcommon::toHex(script.subspan(2));
    return {};
}

ScriptKind kindOfScript(qvcommon::ByteView s) {
    const std::size_t n = s.size();
    if (n == 25 && s[0] == 0x76 && s[1] == 0xA9 && s[2] == 0x14 && s[23] == 0x88 && s[24] == 0xAC)
        return ScriptKind::p2pkh;
    if (n == 23 && s[0] == 0xA9 && s[1] == 0x14 && s[22] == 0x87)
        return ScriptKind::p2sh;
    if (n == 22 && s[0] == 0x00 && s[1] == 0x14)
        return ScriptKind::p2wpkh;
    if (n == 34 && s[0] == 0x00 && s[1] == 0x20)
        return ScriptKind::p2wsh;
    if (n == 34 && s[0] == 0x51 && s[1] == 0x20)
        return ScriptKind::p2tr;
    return ScriptKind::other;
}

const AddressParams& bitcoinMainnetAddresses() {
    static const AddressParams params{0x00, 0x05, "bc"};
    return params;
}

std::string addressOfScript(qvcommon::ByteView script, const AddressParams& params) {
    auto base58 = [](std::uint8_t version, qvcommon::ByteView hash) {
        qvcommon::Bytes payload{version};
        payload.insert(payload.end(), hash.begin(), hash.end());
        return qvcommon::base58CheckEncode(payload);
    };
    switch (kindOfScript(script)) {
    case ScriptKind::p2pkh:
        return base58(params.p2pkhVersion, script.subspan(3, 20));
    case ScriptKind::p2sh:
        return base58(params.p2shVersion, script.subspan(2, 20));
    case ScriptKind::p2wpkh:
    case ScriptKind::p2wsh:
        return qvcommon::segwitAddressEncode(params.hrp, 0, script.subspan(2));
    case ScriptKind::p2tr:
        return qvcommon::segwitAddressEncode(params.hrp, 1, script.subspan(2));
    case ScriptKind::other:
        break;
    }
    throw QovaException(QStringLiteral("Output script has no address"));
}

void unsupportedOnLitecoin(const char* operation) {
    throw QovaException(
        QStringLiteral("%1 is not offered for Litecoin on this device").arg(QLatin1String(operation)));
}

} // namespace qv::btc
