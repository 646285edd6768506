#include "layerzero_scan/fake_layerzero_scan.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace qv::test {

namespace {

// keccak256("Transfer(address,address,uint256)")
const QString kTransferTopic =
    QStringLiteral("0xddf252ad1be2c89b69c2b068fc378daa952ba7f163c4a11628f55a4df523b3ef");

QString topicOf(const QString& address) {
    return QStringLiteral("0x") + QString(24, u'0') + address.mid(2).toLower();
}

// A 32-byte word of hex text as decimal (amounts of the tests fit 64 bits).
QString decimalWord(const QString& hexWord) {
    bool ok = false;
    const qulonglong value = hexWord.right(16).toULongLong(&ok, 16);
    return ok ? QString::number(value) : QString();
}

} // namespace

FakeLayerZeroScan::FakeLayerZeroScan(Rpc source, QString oft, Rpc destination, QString destinationToken)
    : m_source(std::move(source)), m_oft(oft.toLower()), m_destination(std::move(destination)),
      m_destinationToken(destinationToken.toLower()) {}

QString FakeLayerZeroScan::baseUrl() const {
    return url() + QStringLiteral("/v1");
}

std::optional<FakeLayerZeroScan::Send> FakeLayerZeroScan::findSend(const QString& hash) {
    if (auto it = m_sends.find(hash); it != m_sends.end())
        return it->second;
    // The scan API knows a message once its source transaction is mined and succeeded.
    const QJsonObject receipt = m_source(QStringLiteral("eth_getTransactionReceipt"), {hash}).toObject();
    if (receipt.isEmpty() || receipt[QStringLiteral("status")].toString() != QStringLiteral("0x1") ||
        receipt[QStringLiteral("to")].toString().toLower() != m_oft)
        return std::nullopt;
    const QJsonObject tx = m_source(QStringLiteral("eth_getTransactionByHash"), {hash}).toObject();
    // send((uint32,bytes32,uint256,uint256,bytes,bytes,bytes),(uint256,uint256),address): the first
    // word is the offset of the dynamic send parameter; in it come dstEid, to and amountLD.
    const QString data = tx[QStringLiteral("input")].toString().mid(10);
    bool ok = false;
    const int offset = data.left(64).right(8).toInt(&ok, 16) * 2;
    if (!ok || data.size() < offset + 3 * 64)
        return std::nullopt;
    Send send;
    send.recipient = QStringLiteral("0x") + data.mid(offset + 64 + 24, 40).toLower();
    send.amount = decimalWord(data.mid(offset + 128, 64));
    m_sends.emplace(hash, send);
    return send;
}

bool FakeLayerZeroScan::minted(const Send& send) {
    const QJsonArray logs =
        m_destination(
            QStringLiteral("eth_getLogs"),
            {QJsonObject{{QStringLiteral("address"), m_destinationToken},
                         {QStringLiteral("fromBlock"), QStringLiteral("0x0")},
                         {QStringLiteral("toBlock"), QStringLiteral("latest")},
                         {QStringLiteral("topics"),
                          QJsonArray{kTransferTopic, topicOf(QStringLiteral("0x") + QString(40, u'0')),
                                     topicOf(send.recipient)}}}})
            .toArray();
    for (const QJsonValue& value : logs) {
        const QJsonObject log = value.toObject();
        const QString id =
            log[QStringLiteral("blockNumber")].toString() + u':' + log[QStringLiteral("logIndex")].toString();
        if (decimalWord(log[QStringLiteral("data")].toString()) != send.amount ||
            std::find(m_claimed.begin(), m_claimed.end(), id) != m_claimed.end())
            continue;
        m_claimed.push_back(id);
        return true;
    }
    return false;
}

void FakeLayerZeroScan::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) {
    const QByteArray prefix = "/v1/messages/tx/";
    if (request.method != "GET" || !request.target.startsWith(prefix)) {
        respond(404, "application/json", R"({"message":"Not Found"})");
        return;
    }
    const QString hash = QString::fromLatin1(request.target.mid(prefix.size())).toLower();
    asked.push_back(hash);
    switch (answer) {
    case Answer::notFound:
        respond(404, "application/json", R"({"message":"Not Found"})");
        return;
    case Answer::serverError:
        respond(500, "application/json", R"({"message":"Internal error"})");
        return;
    case Answer::emptyList:
        respond(200, "application/json", "[]");
        return;
    case Answer::emptyData:
        respond(200, "application/json", R"({"data":[]})");
        return;
    case Answer::wrongTypes:
        respond(200, "application/json", R"({"data":[{"guid":"0x01","status":"DELIVERED"}]})");
        return;
    case Answer::fromChains:
    case Answer::failed:
        break;
    }
    const std::optional<Send> found = findSend(hash);
    if (!found) {
        respond(404, "application/json", R"({"message":"Not Found"})");
        return;
    }
    Send& send = m_sends[hash];
    if (!send.delivered && answer == Answer::fromChains)
        send.delivered = minted(send);
    QString name = QStringLiteral("INFLIGHT");
    QString message = QStringLiteral("Message in flight");
    QString destinationStatus = QStringLiteral("WAITING");
    if (answer == Answer::failed) {
        name = QStringLiteral("FAILED");
        message = QStringLiteral("Execution reverted on the destination");
        destinationStatus = QStringLiteral("FAILED");
    } else if (send.delivered) {
        name = QStringLiteral("DELIVERED");
        message = QStringLiteral("Delivered");
        destinationStatus = QStringLiteral("SUCCEEDED");
    }
    const QJsonObject body{
        {QStringLiteral("data"),
         QJsonArray{QJsonObject{
             {QStringLiteral("guid"), QStringLiteral("0x") + hash.mid(2, 64)},
             {QStringLiteral("status"),
              QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("message"), message}}},
             {QStringLiteral("source"),
              QJsonObject{{QStringLiteral("status"), QStringLiteral("SUCCEEDED")},
                          {QStringLiteral("tx"), QJsonObject{{QStringLiteral("txHash"), hash}}}}},
             {QStringLiteral("destination"), QJsonObject{{QStringLiteral("status"), destinationStatus}}}}}}};
    respond(200, "application/json", QJsonDocument(body).toJson(QJsonDocument::Compact));
}

} // namespace qv::test
