#include "corvane/market/kvn_market_types.h"

#include "corvane/corvane_config.h"

namespace qv {

namespace {

struct RangeRow {
    const char* label;
    const char* timeframe;
    int days;
    int aggregate;
    int limit;
};

RangeRow row(KvnChartRange range) {
    switch (range) {
    case KvnChartRange::day:
        return {"24H", "minute", 1, 15, 96};
    case KvnChartRange::week:
        return {"7D", "hour", 7, 1, 168};
    case KvnChartRange::month:
        return {"1M", "hour", 30, 4, 180};
    case KvnChartRange::halfYear:
        return {"6M", "day", 180, 1, 180};
    case KvnChartRange::year:
        break;
    }
    return {"1Y", "day", 365, 1, 180};
}

} // namespace

QUrl KvnPoolTrade::transactionUrl() const {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setAuthority(CorvaneConfig::current().explorerHost);
    url.setPath(QStringLiteral("/tx/") + txHash);
    return url;
}

QString label(KvnChartRange range) {
    return QString::fromLatin1(row(range).label);
}
QString timeframe(KvnChartRange range) {
    return QString::fromLatin1(row(range).timeframe);
}
int days(KvnChartRange range) {
    return row(range).days;
}
int aggregate(KvnChartRange range) {
    return row(range).aggregate;
}
int limit(KvnChartRange range) {
    return row(range).limit;
}
std::chrono::minutes interval(KvnChartRange range) {
    const QString word = timeframe(range);
    const int unit = word == QLatin1String("minute") ? 1 : word == QLatin1String("hour") ? 60 : 1440;
    return std::chrono::minutes(aggregate(range) * unit);
}

} // namespace qv
