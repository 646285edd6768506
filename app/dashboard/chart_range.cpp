#include "dashboard/chart_range.h"

namespace qv {

using namespace std::chrono_literals;

const ChartRange& ChartRange::oneHour() {
    static const ChartRange range(QStringLiteral("1H"), 1h, 5min);
    return range;
}
const ChartRange& ChartRange::oneDay() {
    static const ChartRange range(QStringLiteral("1D"), 24h, 15min);
    return range;
}
const ChartRange& ChartRange::sevenDays() {
    static const ChartRange range(QStringLiteral("7D"), 7 * 24h, 1h);
    return range;
}
const ChartRange& ChartRange::thirtyDays() {
    static const ChartRange range(QStringLiteral("30D"), 30 * 24h, 4h);
    return range;
}
const ChartRange& ChartRange::oneYear() {
    static const ChartRange range(QStringLiteral("1Y"), 365 * 24h, 24h);
    return range;
}
const ChartRange& ChartRange::all() {
    static const ChartRange range(QStringLiteral("ALL"), std::nullopt, 24h);
    return range;
}
const QList<const ChartRange*>& ChartRange::values() {
    static const QList<const ChartRange*> list{&oneHour(),    &oneDay(),  &sevenDays(),
                                               &thirtyDays(), &oneYear(), &all()};
    return list;
}

} // namespace qv
