#include "electrum/confirmed_payment.h"

#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/network.h"
#include "wallets/bitcoin/tx/transaction.h"

#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <stdexcept>

namespace qv::test {

namespace {

void serve(FakeElectrumServer& server, const btc::Transaction& tx, int height) {
    const QString hex = QString::fromStdString(qvcommon::toHex(tx.serialize()));
    server.addTransaction(QString::fromStdString(tx.txidHex()), hex,
                          QJsonObject{{QStringLiteral("hex"), hex},
                                      {QStringLiteral("time"), 1700000000 + height},
                                      {QStringLiteral("confirmations"), server.tipHeight() - height + 1}});
}

} // namespace

std::optional<ServedPayment> serveConfirmedPayment(FakeElectrumServer& server, const QString& address,
                                                   qint64 value, std::uint8_t salt, int confirmations,
                                                   const btc::Network* network) {
    qvcommon::Bytes script;
    try {
        script =
            btc::outputScriptOfAddress(address.toStdString(), network ? *network : btc::bitcoinMainnet());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const int height = int(server.tipHeight()) - std::max(confirmations, 1) + 1;
    if (height < 2 || value <= 0)
        return std::nullopt;

    // The parent pays a script nobody holds; the payment spends it, leaving 1000 units of fee.
    btc::Transaction parent;
    parent.inputs.push_back({qvcommon::Bytes(32, salt), 0, qvcommon::Bytes{0x51}, 0xFFFFFFFFu, {}});
    qvcommon::Bytes other{0x00, 0x14};
    other.insert(other.end(), 20, salt);
    parent.outputs.push_back({std::uint64_t(value + 1000), other});
    btc::Transaction tx;
    const auto parentId = parent.txid();
    tx.inputs.push_back(
        {qvcommon::Bytes(parentId.begin(), parentId.end()), 0, qvcommon::Bytes{0x51}, 0xFFFFFFFEu, {}});
    tx.outputs.push_back({std::uint64_t(value), script});
    serve(server, parent, height - 1);
    serve(server, tx, height);

    ServedPayment payment;
    payment.txid = QString::fromStdString(tx.txidHex());
    payment.scriptHash = QString::fromStdString(btc::electrumScriptHash(script));
    payment.height = height;
    // Beside what the address had; Electrum's status is SHA-256 of "txid:height:" over the history.
    QJsonArray history = server.history(payment.scriptHash);
    history.append(
        QJsonObject{{QStringLiteral("tx_hash"), payment.txid}, {QStringLiteral("height"), height}});
    QJsonArray unspent = server.unspent(payment.scriptHash);
    unspent.append(QJsonObject{{QStringLiteral("tx_hash"), payment.txid},
                               {QStringLiteral("tx_pos"), 0},
                               {QStringLiteral("value"), value},
                               {QStringLiteral("height"), height}});
    qint64 confirmed = 0;
    QByteArray status;
    for (const QJsonValue& entry : history) {
        const QJsonObject e = entry.toObject();
        status += e.value(QStringLiteral("tx_hash")).toString().toLatin1() + ':' +
                  QByteArray::number(e.value(QStringLiteral("height")).toInteger()) + ':';
    }
    for (const QJsonValue& coin : unspent)
        confirmed += coin.toObject().value(QStringLiteral("value")).toInteger();
    server.setHistory(payment.scriptHash, history);
    server.setUnspent(payment.scriptHash, unspent);
    server.setBalance(payment.scriptHash, confirmed, 0);
    const auto digest = qvcommon::sha256(qvcommon::view(status.toStdString()));
    server.setStatus(payment.scriptHash, QString::fromStdString(qvcommon::toHex(digest)));
    return payment;
}

} // namespace qv::test
