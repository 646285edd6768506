#include "corvane_dex/corvane_dex_order_book.h"

#include "corvane/corvane_exception.h"
#include "corvane/dex_market.h"
#include "corvane/dex_typed.h"

#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"
#include "wallets/evm/utils/evm_address.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include <boost/multiprecision/cpp_int.hpp>

namespace qv::test {

namespace {

namespace abi = qvcommon::abi;
using Wei = boost::multiprecision::cpp_int;

Wei integer(const QJsonValue& value) {
    if (value.isDouble())
        return Wei(qint64(value.toDouble()));
    return Wei(value.toString().toStdString());
}

QString hexCall(std::string_view signature, const std::vector<abi::Value>& arguments) {
    return QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(abi::encodeCall(signature, arguments)));
}

// The order's members as the contract takes them, then the signature.
std::vector<abi::Value> orderArguments(const QJsonObject& o, bool withSignature) {
    std::vector<abi::Value> values{abi::Value::address(o.value(QStringLiteral("maker")).toString().toStdString()),
                                   abi::Value::boolean(o.value(QStringLiteral("isSell")).toBool()),
                                   abi::Value::integer(integer(o.value(QStringLiteral("makerAmount")))),
                                   abi::Value::integer(integer(o.value(QStringLiteral("minTakerAmount")))),
                                   abi::Value::integer(integer(o.value(QStringLiteral("expiry")))),
                                   abi::Value::integer(integer(o.value(QStringLiteral("salt"))))};
    if (withSignature)
        values.push_back(abi::Value::bytes(
            qvcommon::fromHex(o.value(QStringLiteral("signature")).toString().mid(2).toStdString())));
    return values;
}

const char* kOrder = "(address,bool,uint256,uint256,uint64,uint64";

QString word(const QString& hex, int index) {
    return QStringLiteral("0x") + hex.mid(2 + 64 * index, 64);
}

QJsonObject reason(const char* text) {
    QJsonObject body;
    body.insert(QStringLiteral("reason"), QString::fromLatin1(text));
    return body;
}

} // namespace

CorvaneDexOrderBook::CorvaneDexOrderBook(Rpc rpc, QString keeper, std::map<QString, QString> contracts)
    : m_rpc(std::move(rpc)), m_keeper(std::move(keeper)), m_contracts(std::move(contracts)) {}

QJsonValue CorvaneDexOrderBook::call(const QString& to, const QString& data) const {
    QJsonObject tx;
    tx.insert(QStringLiteral("to"), to);
    tx.insert(QStringLiteral("data"), data);
    return m_rpc(QStringLiteral("eth_call"), {tx, QStringLiteral("latest")});
}

CorvaneDexOrderBook::Reply CorvaneDexOrderBook::answer(const QString& method, const QString& path,
                                                       const QMap<QString, QString>& query,
                                                       const QJsonObject& body) {
    if (method == QLatin1String("GET") && path == QLatin1String("/api/orders"))
        return book(query);
    if (method == QLatin1String("POST") && path == QLatin1String("/api/orders"))
        return place(query.value(QStringLiteral("market")), body);
    if (method == QLatin1String("DELETE") && path.startsWith(QLatin1String("/api/orders/")))
        return cancel(path.mid(QStringLiteral("/api/orders/").size()), body);
    if (method == QLatin1String("GET") && path == QLatin1String("/api/ticker")) {
        const auto found = tickers.find(query.value(QStringLiteral("market")));
        if (found == tickers.end())
            return {404, reason("unknown market")};
        return {200, found->second};
    }
    if (method == QLatin1String("GET") && path == QLatin1String("/api/gas/balance")) {
        QJsonObject gas;
        gas.insert(QStringLiteral("prepayActive"), gasPrepay);
        gas.insert(QStringLiteral("keeper"), m_keeper);
        gas.insert(QStringLiteral("freeWei"), freeWei);
        gas.insert(QStringLiteral("reservedWei"), reservedWei);
        return {200, gas};
    }
    if (method == QLatin1String("GET") && path == QLatin1String("/api/gas/ledger")) {
        QJsonObject entries;
        entries.insert(QStringLiteral("entries"), ledger);
        return {200, entries};
    }
    if (method == QLatin1String("POST") && path == QLatin1String("/api/gas/topup"))
        return credit(body);
    return {404, reason("no such route")};
}

CorvaneDexOrderBook::Reply CorvaneDexOrderBook::book(const QMap<QString, QString>& query) const {
    const QString maker = query.value(QStringLiteral("maker")).toLower();
    QJsonArray open;
    QJsonArray history;
    const auto found = orders.find(query.value(QStringLiteral("market")));
    if (found != orders.end())
        for (const QJsonObject& o : found->second) {
            if (o.value(QStringLiteral("maker")).toString().toLower() != maker)
                continue;
            QJsonObject shown = o;
            shown.remove(QStringLiteral("signature"));
            (o.value(QStringLiteral("status")) == QLatin1String("open") ? open : history).append(shown);
        }
    QJsonObject answer;
    answer.insert(QStringLiteral("open"), open);
    answer.insert(QStringLiteral("history"), history);
    return {200, answer};
}

CorvaneDexOrderBook::Reply CorvaneDexOrderBook::place(const QString& market, const QJsonObject& body) {
    posted.append(body);
    const auto contract = m_contracts.find(market);
    if (contract == m_contracts.end())
        return {400, reason("unknown market")};
    std::optional<Reply> failed;
    if (!postFailures.empty()) {
        failed = Reply{postFailures.front().first, reason(postFailures.front().second.toUtf8().constData())};
        postFailures.pop_front();
        if (!keepFailed)
            return *failed;
    }
    // The contract itself recovers the signer of the order's typed data.
    QString signer;
    try {
        signer = word(call(contract->second,
                           hexCall(std::string("signerOf") + kOrder + ",bytes)", orderArguments(body, true)))
                          .toString(),
                      0)
                     .right(40);
    } catch (...) {
        return {400, reason("invalid_signature")};
    }
    if (signer.toLower() != body.value(QStringLiteral("maker")).toString().mid(2).toLower())
        return {400, reason("invalid_signature")};
    const QString hash =
        word(call(contract->second, hexCall(std::string("hashOrder") + kOrder + ")", orderArguments(body, false)))
                 .toString(),
             0);
    QList<QJsonObject>& list = orders[market];
    for (const QJsonObject& o : list)
        if (o.value(QStringLiteral("orderHash")).toString() == hash)
            return failed ? *failed : Reply{400, reason("duplicate")};
    QJsonObject stored = body;
    stored.insert(QStringLiteral("orderHash"), hash);
    stored.insert(QStringLiteral("filledAmount"), QStringLiteral("0"));
    stored.insert(QStringLiteral("status"), QStringLiteral("open"));
    list.append(stored);
    if (failed)
        return *failed;
    QJsonObject answer;
    answer.insert(QStringLiteral("orderHash"), hash);
    return {200, answer};
}

CorvaneDexOrderBook::Reply CorvaneDexOrderBook::cancel(const QString& hash, const QJsonObject& body) {
    for (auto& [market, list] : orders)
        for (QJsonObject& o : list) {
            if (o.value(QStringLiteral("orderHash")).toString() != hash)
                continue;
            if (o.value(QStringLiteral("status")) != QLatin1String("open"))
                return {400, reason("not_open")};
            DexJson message = DexJson::object();
            message["orderHash"] = hash.toStdString();
            const std::optional<DexMarket> which = dexMarketForCode(market);
            if (!which)
                return {400, reason("unknown market")};
            const qvcommon::Hash256 digest = dexTypedDataDigest(dexTyped(*which, QStringLiteral("Cancel"), message));
            QString signer;
            try {
                qvcommon::Bytes raw =
                    qvcommon::fromHex(body.value(QStringLiteral("signature")).toString().mid(2).toStdString());
                if (raw.size() != 65)
                    return {400, reason("invalid_signature")};
                raw[64] = static_cast<std::uint8_t>(raw[64] - 27);
                signer = QString::fromStdString(evmchain::toLowerAddress(
                    evmchain::addressFromPublicKey(qvcommon::secp256k1::recoverPublicKey(raw, digest, false))));
            } catch (...) {
                return {400, reason("invalid_signature")};
            }
            if (signer != o.value(QStringLiteral("maker")).toString().toLower())
                return {400, reason("invalid_signature")};
            o.insert(QStringLiteral("status"), QStringLiteral("cancelled"));
            QJsonObject answer;
            answer.insert(QStringLiteral("status"), QStringLiteral("cancelled"));
            return {200, answer};
        }
    return {404, reason("unknown order")};
}

CorvaneDexOrderBook::Reply CorvaneDexOrderBook::credit(const QJsonObject& body) {
    const QString hash = body.value(QStringLiteral("txHash")).toString().toLower();
    if (m_credited.count(hash))
        return {400, reason("already_credited")};
    const QJsonValue receipt = m_rpc(QStringLiteral("eth_getTransactionReceipt"), {hash});
    if (!receipt.isObject())
        return {425, reason("not_confirmed")};
    const QJsonValue tx = m_rpc(QStringLiteral("eth_getTransactionByHash"), {hash});
    if (receipt.toObject().value(QStringLiteral("status")).toString() != QLatin1String("0x1") ||
        tx.toObject().value(QStringLiteral("to")).toString().toLower() != m_keeper.toLower())
        return {400, reason("not_a_topup")};
    const Wei value(tx.toObject().value(QStringLiteral("value")).toString().toStdString());
    m_credited.insert(hash);
    freeWei = QString::fromStdString((Wei(freeWei.toStdString()) + value).str());
    QJsonObject entry;
    entry.insert(QStringLiteral("kind"), QStringLiteral("topup"));
    entry.insert(QStringLiteral("amountWei"), QString::fromStdString(value.str()));
    ledger.append(entry);
    return {200, QJsonObject()};
}

int CorvaneDexOrderBook::fillOpen() {
    int filled = 0;
    for (auto& [market, list] : orders)
        for (QJsonObject& o : list) {
            if (o.value(QStringLiteral("status")) != QLatin1String("open"))
                continue;
            QJsonObject tx;
            tx.insert(QStringLiteral("from"), m_keeper);
            tx.insert(QStringLiteral("to"), m_contracts.at(market));
            tx.insert(QStringLiteral("gas"), QStringLiteral("0x200000"));
            tx.insert(QStringLiteral("data"), hexCall(std::string("fill") + kOrder + ",bytes)", orderArguments(o, true)));
            const QString hash = m_rpc(QStringLiteral("eth_sendTransaction"), {tx}).toString();
            const QJsonValue receipt = m_rpc(QStringLiteral("eth_getTransactionReceipt"), {hash});
            if (receipt.toObject().value(QStringLiteral("status")).toString() != QLatin1String("0x1"))
                continue;
            o.insert(QStringLiteral("status"), QStringLiteral("filled"));
            o.insert(QStringLiteral("filledAmount"), o.value(QStringLiteral("makerAmount")));
            ++filled;
        }
    return filled;
}

DexRequest CorvaneDexOrderBook::request() {
    return [this](QString method, QString path, std::optional<QMap<QString, QString>> query,
                  std::optional<QJsonObject> body) -> QCoro::Task<QJsonObject> {
        const Reply reply = answer(method, path, query.value_or(QMap<QString, QString>()), body.value_or(QJsonObject()));
        if (reply.status < 200 || reply.status > 299)
            throw DexApiException(reply.status, reply.body.toObject().value(QStringLiteral("reason")).toString());
        QJsonObject object = reply.body.toObject();
        co_return object;
    };
}

void CorvaneDexOrderBook::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) {
    const QString target = QString::fromUtf8(request.target);
    const int mark = target.indexOf(u'?');
    const QString path = mark < 0 ? target : target.left(mark);
    QMap<QString, QString> query;
    if (mark >= 0)
        for (const auto& [key, value] : QUrlQuery(target.mid(mark + 1)).queryItems(QUrl::FullyDecoded))
            query.insert(key, value);
    const Reply reply =
        answer(QString::fromLatin1(request.method), path, query, QJsonDocument::fromJson(request.body).object());
    if (reply.status == 404 && reply.body.toObject().value(QStringLiteral("reason")) == QLatin1String("no such route")) {
        CorvaneDexBackend::handle(request, std::move(respond), socket);
        return;
    }
    requests.append(request);
    respond(reply.status, "application/json",
            reply.body.isArray() ? QJsonDocument(reply.body.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(reply.body.toObject()).toJson(QJsonDocument::Compact));
}

} // namespace qv::test
