#include "corvane/market/kvn_trades_service.h"

#include "corvane/market/kvn_market_request.h"

#include "core/qova_exception.h"
#include "core/state_error.h"
#include "corvane/corvane_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

namespace qv {

namespace {

// The pool data API's trade list is some hundred kilobytes at most.
constexpr qint64 kMaxTradesBytes = 2 * 1024 * 1024;

QString torForTrades() {
    return QStringLiteral("Tor is required for pool trades");
}
StateError tradesUnavailable() {
    return StateError(QStringLiteral("Pool trades unavailable"));
}

bool isHex(const QString& text, int digits) {
    static const QRegularExpression hash(QStringLiteral("^0x[0-9a-f]{64}$"));
    static const QRegularExpression address(QStringLiteral("^0x[0-9a-f]{40}$"));
    return (digits == 64 ? hash : address).match(text).hasMatch();
}

std::optional<double> positive(const QJsonValue& value) {
    const auto number = kvnNumberOf(value);
    if (!number || !std::isfinite(*number) || *number <= 0)
        return std::nullopt;
    return number;
}

std::optional<KvnPoolTrade> tradeOf(const QJsonValue& element, const QString& kvn, const QString& wbnb) {
    const QJsonObject o = element.toObject();
    const QJsonValue attributesValue = o.value(QStringLiteral("attributes"));
    if (!element.isObject() || o.value(QStringLiteral("type")).toString() != QLatin1String("trade") ||
        !attributesValue.isObject())
        return std::nullopt;
    const QJsonObject a = attributesValue.toObject();
    const QString from = a.value(QStringLiteral("from_token_address")).toString().toLower();
    const QString to = a.value(QStringLiteral("to_token_address")).toString().toLower();
    bool isBuy = false;
    if (!kvn.isEmpty() && !wbnb.isEmpty() && from == wbnb && to == kvn)
        isBuy = true;
    else if (kvn.isEmpty() || wbnb.isEmpty() || from != kvn || to != wbnb)
        return std::nullopt;
    if (a.value(QStringLiteral("kind")).toString() != (isBuy ? QLatin1String("buy") : QLatin1String("sell")))
        return std::nullopt;
    const QJsonValue id = o.value(QStringLiteral("id"));
    if (!id.isString() || !id.toString().startsWith(QLatin1String("bsc_")))
        return std::nullopt;
    const QString txHash = a.value(QStringLiteral("tx_hash")).toString().toLower();
    const QString trader = a.value(QStringLiteral("tx_from_address")).toString().toLower();
    if (!isHex(txHash, 64) || !isHex(trader, 40))
        return std::nullopt;
    const QDateTime time =
        QDateTime::fromString(a.value(QStringLiteral("block_timestamp")).toString(), Qt::ISODateWithMs);
    if (!time.isValid() || time.toMSecsSinceEpoch() < 1)
        return std::nullopt;
    const auto volume = positive(a.value(QStringLiteral("volume_in_usd")));
    const auto price =
        positive(a.value(isBuy ? QStringLiteral("price_to_in_usd") : QStringLiteral("price_from_in_usd")));
    if (!volume || !price)
        return std::nullopt;
    KvnPoolTrade trade;
    trade.id = id.toString();
    trade.txHash = txHash;
    trade.trader = trader;
    trade.blockTimestamp = time.toUTC();
    trade.isBuy = isBuy;
    trade.volumeUsd = *volume;
    trade.priceUsd = *price;
    return trade;
}

} // namespace

QUrl KvnTradesService::endpoint() {
    const CorvaneConfig& config = CorvaneConfig::current();
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setAuthority(config.marketDataHost);
    url.setPath(QStringLiteral("/api/v2/networks/bsc/pools/") + config.pair + QStringLiteral("/trades"));
    return url;
}

QList<KvnPoolTrade> KvnTradesService::parse(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    const QJsonValue data = document.object().value(QStringLiteral("data"));
    if (!document.isObject() || !data.isArray())
        throw FormatException(QStringLiteral("Invalid trades response"));
    const CorvaneConfig& config = CorvaneConfig::current();
    const QString kvn = config.kvnToken.toLower();
    const QString wbnb = config.wbnbToken.toLower();
    std::map<QString, KvnPoolTrade> byId;
    const QJsonArray elements = data.toArray();
    for (const QJsonValue& element : elements)
        if (auto trade = tradeOf(element, kvn, wbnb))
            byId[trade->id] = *trade;
    if (!elements.isEmpty() && byId.empty())
        throw FormatException(QStringLiteral("No valid KVN/WBNB trades"));
    QList<KvnPoolTrade> trades;
    for (const auto& [id, trade] : byId)
        trades << trade;
    std::stable_sort(trades.begin(), trades.end(), [](const KvnPoolTrade& a, const KvnPoolTrade& b) {
        if (a.blockTimestamp != b.blockTimestamp)
            return a.blockTimestamp > b.blockTimestamp;
        return a.id < b.id;
    });
    if (trades.size() > kMaxTrades)
        trades.resize(kMaxTrades);
    return trades;
}

QCoro::Task<QList<KvnPoolTrade>> KvnTradesService::fetch(bool torOnly) {
    auto sent = requestKvnMarketData(endpoint(), torOnly, torForTrades(), kMaxTradesBytes, kRequestLimit);
    const KvnMarketAnswer answer = co_await std::move(sent);
    if (answer.status != 200)
        throw tradesUnavailable();
    co_return parse(answer.text);
}

} // namespace qv
