#include "kvn_market/kvn_market_server.h"

#include "test_certificate.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

namespace qv::test {

KvnMarketServer::KvnMarketServer() {
    useTls(loopbackCertificate().certificate, loopbackCertificate().key);
    pairs.body = pairsBody(QJsonArray{pair(0.0123, 50000)});
    trades.body = tradesBody({});
}

QString KvnMarketServer::host() const {
    return QStringLiteral("127.0.0.1:") + QString::number(port());
}

int KvnMarketServer::countFor(const QString& pathEnd) const {
    int n = 0;
    for (const FakeHttpRequest& r : requests)
        if (QUrl(QString::fromUtf8(r.target)).path().endsWith(pathEnd))
            ++n;
    return n;
}

QJsonObject KvnMarketServer::pair(double priceUsd, double liquidityUsd, const QString& base) {
    return QJsonObject{{"chainId", "bsc"},
                       {"dexId", "pancakeswap"},
                       {"pairAddress", kKvnPair},
                       {"baseToken", QJsonObject{{"address", base}, {"symbol", "KVN"}}},
                       {"quoteToken", QJsonObject{{"address", kWbnbToken}, {"symbol", "WBNB"}}},
                       {"priceUsd", QString::number(priceUsd, 'g', 17)},
                       {"liquidity", QJsonObject{{"usd", liquidityUsd}}}};
}

QByteArray KvnMarketServer::pairsBody(const QJsonArray& list) {
    return QJsonDocument(QJsonObject{{"schemaVersion", "1.0.0"}, {"pairs", list}}).toJson(QJsonDocument::Compact);
}

QJsonObject KvnMarketServer::trade(const QString& id, bool isBuy, const QString& time, QJsonValue volume,
                                   QJsonValue price, const QString& kind) {
    // Upper-case digits: the services keep hashes in lower case.
    const QString hash =
        QStringLiteral("0x") + QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().toUpper());
    QJsonObject attributes{
        {"tx_hash", hash},
        {"tx_from_address", QStringLiteral("0x00000000000000000000000000000000000000Aa")},
        {"from_token_address", isBuy ? kWbnbToken : kKvnToken},
        {"to_token_address", isBuy ? kKvnToken : kWbnbToken},
        {"kind", kind.isEmpty() ? (isBuy ? QStringLiteral("buy") : QStringLiteral("sell")) : kind},
        {"block_timestamp", time},
        {"volume_in_usd", volume},
        {isBuy ? "price_to_in_usd" : "price_from_in_usd", price},
        {isBuy ? "price_from_in_usd" : "price_to_in_usd", 600.0}};
    return QJsonObject{{"id", id}, {"type", "trade"}, {"attributes", attributes}};
}

QByteArray KvnMarketServer::tradesBody(const QJsonArray& list) {
    return QJsonDocument(QJsonObject{{"data", list}}).toJson(QJsonDocument::Compact);
}

QByteArray KvnMarketServer::candlePage(int limit, std::optional<qint64> before) const {
    QJsonArray list;
    qint64 t = lastCandle;
    if (before && *before < t)
        t = lastCandle - ((lastCandle - *before + candleSeconds - 1) / candleSeconds) * candleSeconds;
    // Newest first, as the pool data API answers.
    for (int i = 0; i < limit && t >= firstCandle; ++i, t -= candleSeconds)
        list.append(QJsonArray{double(t), 1.0, 1.2, 0.8, 1.1, 500.0});
    for (const QJsonValue& extra : extraCandles)
        list.append(extra);
    const QJsonObject document{
        {"data", QJsonObject{{"id", "page"}, {"type", "ohlcv_request_response"},
                             {"attributes", QJsonObject{{"ohlcv_list", list}}}}},
        {"meta", QJsonObject{{"base", QJsonObject{{"address", candleToken}, {"symbol", "KVN"}}}}}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

void KvnMarketServer::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) {
    requests << request;
    const QUrl url(QString::fromUtf8(request.target));
    const QString path = url.path();
    const QString pairPath = kKvnPair.toLower();
    if (path.compare(QStringLiteral("/latest/dex/pairs/bsc/") + kKvnPair, Qt::CaseInsensitive) == 0)
        return respond(pairs.status, "application/json", pairs.body);
    if (path.compare(QStringLiteral("/api/v2/networks/bsc/pools/") + kKvnPair + QStringLiteral("/trades"),
                     Qt::CaseInsensitive) == 0)
        return respond(trades.status, "application/json", trades.body);
    if (path.startsWith(QStringLiteral("/api/v2/networks/bsc/pools/"), Qt::CaseInsensitive) &&
        path.toLower().contains(pairPath + QStringLiteral("/ohlcv/"))) {
        if (candleBody)
            return respond(candleStatus, "application/json", *candleBody);
        const QUrlQuery query(url.query());
        std::optional<qint64> before;
        if (query.hasQueryItem(QStringLiteral("before_timestamp")))
            before = query.queryItemValue(QStringLiteral("before_timestamp")).toLongLong();
        return respond(candleStatus, "application/json",
                       candlePage(query.queryItemValue(QStringLiteral("limit")).toInt(), before));
    }
    respond(404, "application/json", R"({"errors":[{"status":"404","title":"Not Found"}]})");
}

} // namespace qv::test
