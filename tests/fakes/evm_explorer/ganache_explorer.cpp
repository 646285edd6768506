#include "evm_explorer/ganache_explorer.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace qv::test {
namespace {

using Integer = boost::multiprecision::cpp_int;

const QString kTransferTopic =
    QStringLiteral("0xddf252ad1be2c89b69c2b068fc378daa952ba7f163c4a11628f55a4df523b3ef");

// The node's methods and the token's calls, made once: g++ 12 cannot keep a literal's array across a
// suspension of the coroutines below.
const QString kBlockNumber = QStringLiteral("eth_blockNumber");
const QString kChainId = QStringLiteral("eth_chainId");
const QString kBlockByNumber = QStringLiteral("eth_getBlockByNumber");
const QString kReceipt = QStringLiteral("eth_getTransactionReceipt");
const QString kLogs = QStringLiteral("eth_getLogs");
const QString kTransactionByHash = QStringLiteral("eth_getTransactionByHash");
const QString kCall = QStringLiteral("eth_call");
const QString kNameCall = QStringLiteral("0x06fdde03");
const QString kSymbolCall = QStringLiteral("0x95d89b41");
const QString kDecimalsCall = QStringLiteral("0x313ce567");

Integer quantity(const QJsonValue& value) {
    const QString text = value.toString();
    if (!text.startsWith(QStringLiteral("0x")) || text.size() < 3)
        throw std::runtime_error("the node gave no quantity");
    return Integer(text.toStdString());
}

QString decimal(const QJsonValue& value) {
    return QString::fromStdString(quantity(value).str());
}

// A 32-byte log topic that holds an address: its last 20 bytes.
QString topicAddress(const QString& topic) {
    return QStringLiteral("0x") + topic.right(40).toLower();
}

QString addressTopic(const QString& address) {
    return QStringLiteral("0x") + QString(24, u'0') + address.mid(2).toLower();
}

QByteArray listing(const QJsonArray& records) {
    const QJsonObject body =
        records.isEmpty() ? QJsonObject{{QStringLiteral("status"), QStringLiteral("0")},
                                        {QStringLiteral("message"), QStringLiteral("No transactions found")},
                                        {QStringLiteral("result"), QJsonArray()}}
                          : QJsonObject{{QStringLiteral("status"), QStringLiteral("1")},
                                        {QStringLiteral("message"), QStringLiteral("OK")},
                                        {QStringLiteral("result"), records}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QByteArray refusal(const QString& reason) {
    return QJsonDocument(QJsonObject{{QStringLiteral("status"), QStringLiteral("0")},
                                     {QStringLiteral("message"), QStringLiteral("NOTOK")},
                                     {QStringLiteral("result"), reason}})
        .toJson(QJsonDocument::Compact);
}

// A "txlist" record as the explorer writes it, from the node's block, transaction and receipt.
QJsonObject normalRecord(const QJsonObject& block, const QJsonObject& tx, const QJsonObject& receipt,
                         const Integer& number, const Integer& latest) {
    const QString from = tx.value(QStringLiteral("from")).toString().toLower();
    const QString to = tx.value(QStringLiteral("to")).toString().toLower();
    const QString hash = tx.value(QStringLiteral("hash")).toString();
    const QString created = receipt.value(QStringLiteral("contractAddress")).toString().toLower();
    const bool ok = receipt.value(QStringLiteral("status")).toString() == QStringLiteral("0x1");
    const QString input = tx.value(QStringLiteral("input")).toString();
    return QJsonObject{
        {QStringLiteral("blockNumber"), QString::fromStdString(number.str())},
        {QStringLiteral("timeStamp"), decimal(block.value(QStringLiteral("timestamp")))},
        {QStringLiteral("hash"), hash},
        {QStringLiteral("nonce"), decimal(tx.value(QStringLiteral("nonce")))},
        {QStringLiteral("blockHash"), block.value(QStringLiteral("hash")).toString()},
        {QStringLiteral("transactionIndex"), decimal(tx.value(QStringLiteral("transactionIndex")))},
        {QStringLiteral("from"), from},
        {QStringLiteral("to"), to},
        {QStringLiteral("value"), decimal(tx.value(QStringLiteral("value")))},
        {QStringLiteral("gas"), decimal(tx.value(QStringLiteral("gas")))},
        {QStringLiteral("gasPrice"), decimal(receipt.value(QStringLiteral("effectiveGasPrice")))},
        {QStringLiteral("isError"), ok ? QStringLiteral("0") : QStringLiteral("1")},
        {QStringLiteral("txreceipt_status"), ok ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("input"), input},
        {QStringLiteral("contractAddress"), created},
        {QStringLiteral("cumulativeGasUsed"), decimal(receipt.value(QStringLiteral("cumulativeGasUsed")))},
        {QStringLiteral("gasUsed"), decimal(receipt.value(QStringLiteral("gasUsed")))},
        {QStringLiteral("confirmations"), QString::fromStdString(Integer(latest - number + 1).str())},
        {QStringLiteral("methodId"), input.size() >= 10 ? input.left(10) : QStringLiteral("0x")},
        {QStringLiteral("functionName"), QString()}};
}

QByteArray rpcBody(int id, const QString& method, const QJsonArray& params) {
    return QJsonDocument(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                     {QStringLiteral("id"), id},
                                     {QStringLiteral("method"), method},
                                     {QStringLiteral("params"), params}})
        .toJson(QJsonDocument::Compact);
}

QJsonArray callParams(const QString& contract, const QString& selector) {
    return QJsonArray{QJsonObject{{QStringLiteral("to"), contract}, {QStringLiteral("data"), selector}},
                      QStringLiteral("latest")};
}

// The Transfer logs of the whole chain with the address as sender (side 1) or recipient (side 2).
QJsonArray transferFilter(const QString& address, const QString& contract, int side) {
    QJsonArray topics{kTransferTopic, QJsonValue(), QJsonValue()};
    topics[side] = addressTopic(address);
    QJsonObject filter{{QStringLiteral("fromBlock"), QStringLiteral("0x0")},
                       {QStringLiteral("toBlock"), QStringLiteral("latest")},
                       {QStringLiteral("topics"), topics}};
    if (!contract.isEmpty())
        filter.insert(QStringLiteral("address"), contract);
    return QJsonArray{filter};
}

// The text a call returned: one dynamic string, its offset first, then its length and bytes there.
QString abiText(const QJsonValue& result) {
    const QByteArray data = QByteArray::fromHex(result.toString().mid(2).toLatin1());
    auto word = [&](qsizetype at) { return Integer("0x" + data.mid(at, 32).toHex().toStdString()); };
    if (data.size() < 64)
        return QString();
    const Integer offset = word(0);
    if (offset + 32 > data.size())
        return QString();
    const auto at = static_cast<qsizetype>(offset);
    const Integer length = word(at);
    if (at + 32 + length > data.size())
        return QString();
    return QString::fromUtf8(data.mid(at + 32, static_cast<qsizetype>(length)));
}

struct TokenFacts {
    QString name;
    QString symbol;
    QString decimals;
};

// A "tokentx" record as the explorer writes it, from one Transfer log and its transaction.
QJsonObject tokenRecord(const QJsonObject& log, const QJsonObject& block, const QJsonObject& tx,
                        const QJsonObject& receipt, const TokenFacts& token, const Integer& number,
                        const Integer& latest) {
    const QJsonArray topics = log.value(QStringLiteral("topics")).toArray();
    return QJsonObject{
        {QStringLiteral("blockNumber"), QString::fromStdString(number.str())},
        {QStringLiteral("timeStamp"), decimal(block.value(QStringLiteral("timestamp")))},
        {QStringLiteral("hash"), log.value(QStringLiteral("transactionHash")).toString()},
        {QStringLiteral("nonce"), decimal(tx.value(QStringLiteral("nonce")))},
        {QStringLiteral("blockHash"), log.value(QStringLiteral("blockHash")).toString()},
        {QStringLiteral("from"), topicAddress(topics[1].toString())},
        {QStringLiteral("contractAddress"), log.value(QStringLiteral("address")).toString().toLower()},
        {QStringLiteral("to"), topicAddress(topics[2].toString())},
        {QStringLiteral("value"), decimal(log.value(QStringLiteral("data")))},
        {QStringLiteral("tokenName"), token.name},
        {QStringLiteral("tokenSymbol"), token.symbol},
        {QStringLiteral("tokenDecimal"), token.decimals},
        {QStringLiteral("transactionIndex"), decimal(tx.value(QStringLiteral("transactionIndex")))},
        {QStringLiteral("gas"), decimal(tx.value(QStringLiteral("gas")))},
        {QStringLiteral("gasPrice"), decimal(receipt.value(QStringLiteral("effectiveGasPrice")))},
        {QStringLiteral("gasUsed"), decimal(receipt.value(QStringLiteral("gasUsed")))},
        {QStringLiteral("cumulativeGasUsed"), decimal(receipt.value(QStringLiteral("cumulativeGasUsed")))},
        {QStringLiteral("input"), QStringLiteral("deprecated")},
        {QStringLiteral("confirmations"), QString::fromStdString(Integer(latest - number + 1).str())}};
}

QJsonArray blockParams(const Integer& number) {
    return QJsonArray{QStringLiteral("0x") + QString::fromStdString(number.str(0, std::ios::hex)), true};
}

QJsonArray transactionsOf(const QJsonObject& block) {
    return block.value(QStringLiteral("transactions")).toArray();
}

QJsonArray hashParams(const QJsonObject& tx) {
    return QJsonArray{tx.value(QStringLiteral("hash"))};
}

// Whether the explorer lists the transaction for the address: sent by it, to it, or creating it.
bool involves(const QJsonObject& tx, const QJsonObject& receipt, const QString& address) {
    return tx.value(QStringLiteral("from")).toString().toLower() == address ||
           tx.value(QStringLiteral("to")).toString().toLower() == address ||
           receipt.value(QStringLiteral("contractAddress")).toString().toLower() == address;
}

// Transfer logs of the standard event (the amount in the data, three topics), by block and log index.
void addStandardTransfers(const QJsonArray& found, std::map<std::pair<Integer, Integer>, QJsonObject>& logs) {
    for (const QJsonValue& entry : found) {
        const QJsonObject log = entry.toObject();
        if (log.value(QStringLiteral("topics")).toArray().size() != 3)
            continue;
        logs[{quantity(log.value(QStringLiteral("blockNumber"))),
              quantity(log.value(QStringLiteral("logIndex")))}] = log;
    }
}

struct LogPlace {
    QJsonArray block; // the parameters that read its block
    QJsonArray hash;  // the parameters that read its transaction or receipt
    QString token;
};

LogPlace placeOf(const QJsonObject& log) {
    return LogPlace{QJsonArray{log.value(QStringLiteral("blockNumber")), false},
                    QJsonArray{log.value(QStringLiteral("transactionHash"))},
                    log.value(QStringLiteral("address")).toString().toLower()};
}

// A "getsourcecode" answer as the explorer writes it: one record, with the source and its ABI when the
// source is verified, else empty texts and the ABI member saying so.
QByteArray sourceCode(bool verified) {
    const QJsonObject record{
        {QStringLiteral("SourceCode"), verified ? QStringLiteral("contract FixtureToken {}") : QString()},
        {QStringLiteral("ABI"), verified ? QStringLiteral("[{\"type\":\"function\",\"name\":\"balanceOf\"}]")
                                         : QStringLiteral("Contract source code not verified")},
        {QStringLiteral("ContractName"), verified ? QStringLiteral("FixtureToken") : QString()},
        {QStringLiteral("CompilerVersion"), verified ? QStringLiteral("v0.8.24") : QString()},
        {QStringLiteral("Proxy"), QStringLiteral("0")}};
    return QJsonDocument(QJsonObject{{QStringLiteral("status"), QStringLiteral("1")},
                                     {QStringLiteral("message"), QStringLiteral("OK")},
                                     {QStringLiteral("result"), QJsonArray{record}}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

GanacheExplorer::GanacheExplorer(int nodePort, QString key)
    : m_nodeUrl(QStringLiteral("http://127.0.0.1:%1").arg(nodePort)), m_key(std::move(key)) {}

QString GanacheExplorer::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void GanacheExplorer::release() {
    auto held = std::move(m_held);
    m_held.clear();
    for (auto& respond : held)
        respond();
}

void GanacheExplorer::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) {
    targets.push_back(request.target);
    if (failure) {
        const Failure f = *failure;
        auto send = [respond, f] { respond(f.status, "application/json", f.body); };
        if (hold)
            m_held.push_back(send);
        else
            send();
        return;
    }
    [](GanacheExplorer* self, FakeHttpRequest r, Respond out) -> QCoro::Task<void> {
        co_await self->answer(std::move(r), std::move(out));
    }(this, request, std::move(respond));
}

QCoro::Task<void> GanacheExplorer::answer(FakeHttpRequest request, Respond respond) {
    int status = 200;
    QByteArray out;
    const QUrl url(QString::fromLatin1(request.target));
    const QUrlQuery query(url.query());
    const QString chain = query.queryItemValue(QStringLiteral("chainid"));
    const QString action = query.queryItemValue(QStringLiteral("action"));
    const QString address = query.queryItemValue(QStringLiteral("address")).toLower();
    const QString contract = query.queryItemValue(QStringLiteral("contractaddress")).toLower();
    if (request.method != "GET" || url.path() != QStringLiteral("/v2/api")) {
        status = 404;
    } else if (query.queryItemValue(QStringLiteral("apikey")) != m_key) {
        out = refusal(QStringLiteral("Invalid API Key (#err2)|x"));
    } else if (query.queryItemValue(QStringLiteral("module")) == QStringLiteral("contract") &&
               action == QStringLiteral("getsourcecode") && sourceCodeAnswers.count(address)) {
        status = sourceCodeAnswers.at(address).status;
        out = sourceCodeAnswers.at(address).body;
    } else if (query.queryItemValue(QStringLiteral("module")) == QStringLiteral("contract")) {
        try {
            const QString nodeChain = decimal(co_await rpc(kChainId, QJsonArray()));
            if (chain != nodeChain)
                out = refusal(QStringLiteral("Missing or unsupported chainid parameter"));
            else if (action != QStringLiteral("getsourcecode"))
                out = refusal(QStringLiteral("Error! Invalid action"));
            else
                out = sourceCode(verifiedContracts.count(address) > 0);
        } catch (const std::exception&) {
            status = 502;
            out.clear();
        }
    } else if (query.queryItemValue(QStringLiteral("module")) != QStringLiteral("account")) {
        out = refusal(QStringLiteral("Error! Missing Or invalid Module name"));
    } else {
        try {
            const QString nodeChain = decimal(co_await rpc(kChainId, QJsonArray()));
            if (chain != nodeChain) {
                out = refusal(QStringLiteral("Missing or unsupported chainid parameter"));
            } else {
                const QJsonObject answer = co_await body(action, address, contract);
                out = QJsonDocument(answer).toJson(QJsonDocument::Compact);
            }
        } catch (const std::exception&) {
            status = 502;
            out.clear();
        }
    }
    auto send = [respond, status, out] { respond(status, "application/json", out); };
    if (hold)
        m_held.push_back(send);
    else
        send();
}

QCoro::Task<QJsonObject> GanacheExplorer::body(QString action, QString address, QString contract) {
    QJsonArray records;
    if (action == QStringLiteral("txlist"))
        records = co_await normalTransactions(address);
    else if (action == QStringLiteral("tokentx"))
        records = co_await tokenTransfers(address, contract);
    else if (action == QStringLiteral("txlistinternal"))
        records = internalTransfers;
    else
        co_return QJsonDocument::fromJson(refusal(QStringLiteral("Error! Invalid action"))).object();
    co_return QJsonDocument::fromJson(listing(records)).object();
}

QCoro::Task<QJsonArray> GanacheExplorer::normalTransactions(QString address) {
    const Integer latest = quantity(co_await rpc(kBlockNumber, QJsonArray()));
    QJsonArray records;
    for (Integer number = 0; number <= latest; ++number) {
        const QJsonObject block = (co_await rpc(kBlockByNumber, blockParams(number))).toObject();
        const QJsonArray transactions = transactionsOf(block);
        for (const QJsonValue& entry : transactions) {
            const QJsonObject tx = entry.toObject();
            const QJsonObject receipt = (co_await rpc(kReceipt, hashParams(tx))).toObject();
            if (involves(tx, receipt, address))
                records.append(normalRecord(block, tx, receipt, number, latest));
        }
    }
    co_return records;
}

QCoro::Task<QJsonArray> GanacheExplorer::tokenTransfers(QString address, QString contract) {
    const Integer latest = quantity(co_await rpc(kBlockNumber, QJsonArray()));
    // Sent and received, each by its own topic filter; a transfer to oneself comes from both.
    std::map<std::pair<Integer, Integer>, QJsonObject> logs;
    for (int side = 1; side <= 2; ++side) {
        const QJsonArray found =
            (co_await rpc(kLogs, transferFilter(address, contract, side))).toArray();
        addStandardTransfers(found, logs);
    }
    QJsonArray records;
    for (const auto& entry : logs) {
        const QJsonObject& log = entry.second;
        const LogPlace where = placeOf(log);
        const QJsonObject block = (co_await rpc(kBlockByNumber, where.block)).toObject();
        const QJsonObject tx = (co_await rpc(kTransactionByHash, where.hash)).toObject();
        const QJsonObject receipt = (co_await rpc(kReceipt, where.hash)).toObject();
        TokenFacts facts;
        facts.name = abiText(co_await call(where.token, kNameCall));
        facts.symbol = abiText(co_await call(where.token, kSymbolCall));
        facts.decimals = decimal(co_await call(where.token, kDecimalsCall));
        records.append(tokenRecord(log, block, tx, receipt, facts, entry.first.first, latest));
    }
    co_return records;
}

QCoro::Task<QJsonValue> GanacheExplorer::call(QString contract, QString selector) {
    co_return co_await rpc(kCall, callParams(contract, selector));
}

QCoro::Task<QJsonValue> GanacheExplorer::rpc(QString method, QJsonArray params) {
    QNetworkRequest request{QUrl(m_nodeUrl)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = m_network.post(request, rpcBody(++m_rpcId, method, params));
    co_await reply;
    const QByteArray answer = reply->readAll();
    const bool failed = reply->error() != QNetworkReply::NoError;
    reply->deleteLater();
    const QJsonObject object = QJsonDocument::fromJson(answer).object();
    if (failed || object.contains(QStringLiteral("error")) || !object.contains(QStringLiteral("result")))
        throw std::runtime_error("the node refused " + method.toStdString());
    co_return object.value(QStringLiteral("result"));
}

} // namespace qv::test
