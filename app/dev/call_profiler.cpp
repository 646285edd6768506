#include "dev/call_profiler.h"

#include "core/qova_exception.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

QString fixed2(double value) {
    return QString::number(value, 'f', 2);
}

QString percentOfFrame(qint64 micros) {
    return QStringLiteral("%1µs (~%2%)")
        .arg(micros)
        .arg(fixed2(double(micros) / frame_tiers::frameTime * 100));
}

} // namespace

ProfilableWallet profilableWalletOf(WalletType type) {
    if (type == WalletType::monero)
        return ProfilableWallet::monero;
    throw QovaException(QStringLiteral("Unknown wallet type"));
}

FrameTier frameTierOf(double v) {
    if (v < frame_tiers::green)
        return FrameTier::green;
    if (v < frame_tiers::blue)
        return FrameTier::blue;
    if (v < frame_tiers::blueGrey)
        return FrameTier::blueGrey;
    if (v < frame_tiers::yellow)
        return FrameTier::yellow;
    if (v < frame_tiers::orange)
        return FrameTier::orange;
    return FrameTier::red;
}

QList<TierLegendLine> tierLegend() {
    const auto line = [](const char* start, qint64 max) {
        return QString::fromUtf8(start) + QString::number(max) + QStringLiteral("µs)");
    };
    return {
        {line("<   1% of a frame (max: ", frame_tiers::green), FrameTier::green},
        {line("<  10% of a frame (max: ", frame_tiers::blue), FrameTier::blue},
        {line("<  50% of a frame (max: ", frame_tiers::blueGrey), FrameTier::blueGrey},
        {line("< 100% of a frame (max: ", frame_tiers::yellow), FrameTier::yellow},
        {line("< 200% of a frame (max: ", frame_tiers::orange), FrameTier::orange},
        {QStringLiteral("> 200% of a frame (UI junk visible)"), FrameTier::red},
    };
}

qint64 n95th(QList<qint64> durations) {
    std::sort(durations.begin(), durations.end());
    const auto n = durations.size();
    const auto index = qsizetype(std::ceil(0.95 * double(n))) - 1;
    return durations.at(std::clamp<qsizetype>(index, 0, n - 1));
}

qint64 getOpenWalletTime(const CallTimings& timings) {
    const QList<qint64> opens = timings.value(QStringLiteral("MONERO_Wallet_init"));
    return opens.isEmpty() ? 1700298 : opens.last();
}

QString performanceInfoText(const CallTimings& timings) {
    const qint64 open = getOpenWalletTime(timings);
    return QStringLiteral(
               "---- Performance tuning\n"
               "This page lists all calls that take place while the app runs. The UI toolkit aims at 60 "
               "frames "
               "per second, or 120 on displays capable of 120 Hz, so frames should be rendered every 8.3 ms "
               "(~8333 µs); 16.6 ms (~16666 µs) is acceptable, while UI costs outside this measurement still "
               "add up.\n"
               "Some calls may exceed this, for example MONERO_Wallet_init, which takes ~%1µs (%2 frames); "
               "that is acceptable because it runs only when a wallet opens.\n"
               "---- Details\n"
               "count: how many times did we call this function [total time (% of frame)]\n"
               "average: average execution time (% of frame)\n"
               "min: fastest execution (% of frame)\n"
               "max: slowest execution (% of frame)\n"
               "95th: 95% of the time, the function is faster than this amount of time (% of frame)")
        .arg(open)
        .arg(fixed2(double(open) / frame_tiers::frameTime));
}

QList<ProfilerCard> profilerCards(const CallTimings& timings) {
    struct Row {
        QString name;
        QList<qint64> durations;
        qint64 p95;
    };
    QList<Row> rows;
    for (auto it = timings.constBegin(); it != timings.constEnd(); ++it) {
        if (it.value().isEmpty())
            continue;
        rows.append({it.key(), it.value(), n95th(it.value())});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.p95 > b.p95; });
    QList<ProfilerCard> cards;
    for (const Row& row : rows) {
        const auto n = row.durations.size();
        qint64 sum = 0;
        for (qint64 d : row.durations)
            sum += d;
        const double average = double(sum) / double(n);
        const qint64 min = *std::min_element(row.durations.begin(), row.durations.end());
        const qint64 max = *std::max_element(row.durations.begin(), row.durations.end());
        ProfilerCard card;
        card.function = row.name;
        card.titleTier = frameTierOf(double(row.p95));
        card.count = {QStringLiteral("count: %1").arg(n), FrameTier::green};
        card.total = {fixed2(double(sum) / 1000) + QStringLiteral("ms"), frameTierOf(double(sum))};
        card.lines = {
            {QStringLiteral("average: %1µs (~%2f)")
                 .arg(fixed2(average), fixed2(average / frame_tiers::frameTime)),
             frameTierOf(average)},
            {QStringLiteral("min: ") + percentOfFrame(min), frameTierOf(double(min))},
            {QStringLiteral("max: ") + percentOfFrame(max), frameTierOf(double(max))},
            {QStringLiteral("95th: ") + percentOfFrame(row.p95), frameTierOf(double(row.p95))},
        };
        cards.append(card);
    }
    return cards;
}

} // namespace qv
