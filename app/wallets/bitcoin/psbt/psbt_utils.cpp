#include "wallets/bitcoin/psbt/psbt_utils.h"

#include "wallets/bitcoin/psbt/psbt_signer.h"
#include "wallets/bitcoin/tx/address_script.h"

#include "core_services/print_v.h"
#include "qvcommon/encoding.h"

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

QString getOutputAmountFromTx(const QString& rawHex, const Network& network,
                              const QSet<QString>& walletAddresses) {
    const Transaction tx = Transaction::parse(qvcommon::fromHex(rawHex.toStdString()));
    std::uint64_t total = 0;
    for (const TxOutput& out : tx.outputs) {
        QString address;
        try {
            address = QString::fromStdString(encodeAddress(destinationOfScript(out.script), network));
        } catch (const std::exception&) {
            // A script without an address form pays nobody the wallet knows.
        }
        if (!address.isEmpty() && walletAddresses.contains(address))
            total += out.value;
    }
    const QString amount = QString::number(total);
    printV(QStringLiteral("Output amount to the wallet: ") + amount);
    return amount;
}

} // namespace qv::btc
