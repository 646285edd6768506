#include "wallets/bitcoin/hardware/hardware_support.h"

#include "wallets/bitcoin/psbt/psbt_signer.h"
#include "wallets/bitcoin/tx/address_script.h"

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
    try {
        return qvcommon::toHex(destinationOfScript(script).program);
    } catch (const std::invalid_argument&) {
        return {};
    }
}

} // namespace qv::btc
