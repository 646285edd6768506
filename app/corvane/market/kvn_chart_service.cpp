#include "corvane/market/kvn_chart_service.h"

#include "corvane/market/kvn_market_request.h"

#include "core/qova_exception.h"
#include "core/state_error.h"
#include "corvane/corvane_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <cmath>
#include <map>

namespace qv {

namespace {

// 180 candles are some 20 kB; a page far larger is not one.
constexpr qint64 kMaxPageBytes = 2 * 1024 * 1024;
// Seconds up to the year 9999: a start past it is no time.
constexpr double kLastSecond = 253402300799.0;

QString torForHistory() {
    return QStringLiteral("Tor is required for price history");
}
StateError historyUnavailable() {
    return StateError(QStringLiteral("Price history unavailable"));
}

QJsonValue at(QJsonValue value, std::initializer_list<const char*> path) {
    for (const char* key : path)
        value = value.toObject().value(QLatin1String(key));
    return value;
}

KvnPricePoint candle(const QJsonValue& element) {
    const QJsonArray items = element.toArray();
    const auto invalid = [] { return FormatException(QStringLiteral("Invalid candle")); };
    if (!element.isArray() || items.size() < 6 || !items.at(0).isDouble())
        throw invalid();
    const double seconds = items.at(0).toDouble();
    if (!(seconds >= 1 && seconds <= kLastSecond) || std::floor(seconds) != seconds)
        throw invalid();
    double v[5];
    for (int i = 0; i < 5; ++i) {
        const QJsonValue item = items.at(i + 1);
        if (!item.isDouble() || !std::isfinite(item.toDouble()))
            throw invalid();
        v[i] = item.toDouble();
    }
    const double open = v[0], high = v[1], low = v[2], close = v[3], volume = v[4];
    if (!(low > 0) || low > high || open < low || open > high || close < low || close > high || volume < 0)
        throw FormatException(QStringLiteral("Invalid OHLC values"));
    KvnPricePoint point;
    point.time = QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
    point.open = open;
    point.high = high;
    point.low = low;
    point.close = close;
    return point;
}

} // namespace

KvnChartService::KvnChartService(Request request, Clock clock)
    : m_request(request ? std::move(request) : Request(&KvnChartService::request)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {}

QUrl KvnChartService::endpointFor(KvnChartRange range, std::optional<qint64> beforeTimestamp) {
    const CorvaneConfig& config = CorvaneConfig::current();
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setAuthority(config.marketDataHost);
    url.setPath(QStringLiteral("/api/v2/networks/bsc/pools/") + config.pair + QStringLiteral("/ohlcv/") +
                timeframe(range));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("aggregate"), QString::number(aggregate(range)));
    query.addQueryItem(QStringLiteral("limit"), QString::number(limit(range)));
    query.addQueryItem(QStringLiteral("currency"), QStringLiteral("usd"));
    query.addQueryItem(QStringLiteral("token"), QStringLiteral("base"));
    query.addQueryItem(QStringLiteral("include_empty_intervals"), QStringLiteral("true"));
    if (beforeTimestamp)
        query.addQueryItem(QStringLiteral("before_timestamp"), QString::number(*beforeTimestamp));
    url.setQuery(query);
    return url;
}

QList<KvnPricePoint> KvnChartService::parse(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        throw FormatException(QStringLiteral("Invalid chart history"));
    const QJsonValue root = document.object();
    const QJsonValue token = at(root, {"meta", "base", "address"});
    const QString kvn = CorvaneConfig::current().kvnToken.toLower();
    if (!token.isString() || kvn.isEmpty() || token.toString().toLower() != kvn)
        throw FormatException(QStringLiteral("Wrong chart token"));
    const QJsonValue list = at(root, {"data", "attributes", "ohlcv_list"});
    if (!list.isArray())
        throw FormatException(QStringLiteral("Invalid chart history"));
    std::map<qint64, KvnPricePoint> points;
    for (const QJsonValue& element : list.toArray()) {
        KvnPricePoint point = candle(element);
        points[point.time.toSecsSinceEpoch()] = point;
    }
    QList<KvnPricePoint> sorted;
    for (const auto& [seconds, point] : points)
        sorted << point;
    return sorted;
}

QCoro::Task<QString> KvnChartService::request(QUrl uri, bool torOnly) {
    auto sent = requestKvnMarketData(std::move(uri), torOnly, torForHistory(), kMaxPageBytes, kRequestLimit);
    const KvnMarketAnswer answer = co_await std::move(sent);
    if (answer.status != 200)
        throw historyUnavailable();
    co_return answer.text;
}

QCoro::Task<QList<KvnPricePoint>> KvnChartService::fetch(KvnChartRange range, bool torOnly) {
    const Request request = m_request;
    const QDateTime now = m_clock();
    const QDateTime windowStart = now.addDays(-days(range));
    const qint64 span = std::chrono::duration_cast<std::chrono::seconds>(interval(range)).count();
    std::optional<qint64> before;
    std::map<qint64, KvnPricePoint> collected;
    for (int page = 0; page < kMaxPages; ++page) {
        auto sent = request(endpointFor(range, before), torOnly);
        const QString text = co_await std::move(sent);
        const QList<KvnPricePoint> points = parse(text);
        if (points.isEmpty())
            break;
        for (const KvnPricePoint& point : points) {
            if (point.time > now)
                continue;
            if (point.time.addSecs(span) > windowStart)
                collected.try_emplace(point.time.toMSecsSinceEpoch(), point);
        }
        const QDateTime earliest = points.first().time;
        if (earliest <= windowStart || points.size() < limit(range))
            break;
        const qint64 next = earliest.toSecsSinceEpoch() - 1;
        if (before && next >= *before)
            break;
        before = next;
    }
    QList<KvnPricePoint> sorted;
    for (const auto& [ms, point] : collected)
        sorted << point;
    co_return sorted;
}

} // namespace qv
