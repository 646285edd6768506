#include "wallets/bitcoin/psbt/psbt_utils.h"

#include "wallets/bitcoin/psbt/psbt_signer.h"

namespace qv::btc {

QString getTxIdFromPsbtV0(const QString& base64) {
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw qvcommon::PsbtError("PSBT is not valid Base64");
    qvcommon::PsbtV2 psbt;
    PsbtSigner::deserializeV0(
        psbt, qvcommon::ByteView(reinterpret_cast<const std::uint8_t*>(decoded.decoded.constData()),
                                 static_cast<std::size_t>(decoded.decoded.size())));
    const qvcommon::Hash256 id = qvcommon::doubleSha256(PsbtSigner::extractUnsignedTX(psbt));
    return QString::fromStdString(txidToHex(id));
}

} // namespace qv::btc
