#include "dashboard/local_instant.h"

#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <vector>

namespace qv {
namespace {

constexpr qint64 kDayMs = 86'400'000;
constexpr qint64 kUnixEpochJulianDay = 2'440'588;

// One offset of the zone, in force from `startsAt` (UTC) until the next one's start.
struct Offset {
    qint64 startsAt = 0;
    qint64 wallStart = 0; // startsAt on the zone's clock
    int seconds = 0;
    bool daylight = false;
};

struct SystemOffsets {
    QByteArray zoneId;
    std::vector<Offset> offsets; // empty: every local time goes through QDateTime
    qint64 until = 0;            // the end of the last offset the table holds (UTC)
    std::chrono::steady_clock::time_point checked;
};

// The offset the table puts `at` (UTC) in, or none outside it.
const Offset* offsetAt(const SystemOffsets& table, qint64 at) {
    const auto& o = table.offsets;
    if (o.empty() || at < o.front().startsAt || at >= table.until)
        return nullptr;
    const auto next =
        std::upper_bound(o.begin(), o.end(), at, [](qint64 t, const Offset& x) { return t < x.startsAt; });
    return &*(next - 1);
}

void build(SystemOffsets& table) {
    table.offsets.clear();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid())
        return;
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
    const QDateTime to = QDateTime::currentDateTimeUtc().addYears(30);
    const QTimeZone::OffsetData first = zone.offsetData(from);
    std::vector<Offset> offsets{{0, 0, first.offsetFromUtc, first.daylightTimeOffset != 0}};
    for (const QTimeZone::OffsetData& t : zone.transitions(from, to))
        if (t.atUtc.toMSecsSinceEpoch() > offsets.back().startsAt)
            offsets.push_back({t.atUtc.toMSecsSinceEpoch(), 0, t.offsetFromUtc, t.daylightTimeOffset != 0});
    for (Offset& o : offsets)
        o.wallStart = o.startsAt + qint64(o.seconds) * 1000;
    for (std::size_t i = 1; i < offsets.size(); ++i)
        if (offsets[i].wallStart <= offsets[i - 1].wallStart)
            return; // offsets too close to place a wall time by its interval alone
    table.offsets = std::move(offsets);
    table.until = to.toMSecsSinceEpoch();
    // Used only where it agrees with the C library, which QDateTime asks, at a few instants.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const qint64 probe : {now, now - 182 * kDayMs, now - 3650 * kDayMs, now + 182 * kDayMs}) {
        const Offset* o = offsetAt(table, probe);
        if (!o || QDateTime::fromMSecsSinceEpoch(probe).offsetFromUtc() != o->seconds) {
            table.offsets.clear();
            return;
        }
    }
}

thread_local int batches = 0;

// Looked at again at most once a second, and rebuilt when the system zone's name changed.
const SystemOffsets& systemOffsets() {
    thread_local SystemOffsets table;
    if (batches > 0 && !table.zoneId.isNull())
        return table;
    const auto now = std::chrono::steady_clock::now();
    if (!table.zoneId.isNull() && now - table.checked < std::chrono::seconds(1))
        return table;
    table.checked = now;
    QByteArray id = QTimeZone::systemTimeZoneId();
    if (id.isNull())
        id = QByteArray("");
    if (id != table.zoneId) {
        table.zoneId = id;
        build(table);
    }
    return table;
}

} // namespace

LocalInstantBatch::LocalInstantBatch() {
    systemOffsets();
    ++batches;
}

LocalInstantBatch::~LocalInstantBatch() {
    --batches;
}

qint64 localInstant(const QDateTime& date) {
    if (!date.isValid() || date.timeSpec() != Qt::LocalTime)
        return date.toMSecsSinceEpoch();
    const SystemOffsets& table = systemOffsets();
    const auto& o = table.offsets;
    const qint64 wall =
        (date.date().toJulianDay() - kUnixEpochJulianDay) * kDayMs + date.time().msecsSinceStartOfDay();
    // The last offset whose start on the zone's clock is not after the wall time, and in a repeated hour
    // the one before it.
    const auto after =
        std::upper_bound(o.begin(), o.end(), wall, [](qint64 w, const Offset& x) { return w < x.wallStart; });
    if (after == o.begin())
        return date.toMSecsSinceEpoch();
    const std::size_t i = std::size_t(after - o.begin()) - 1;
    const auto placed = [&](std::size_t k, qint64& at) {
        at = wall - qint64(o[k].seconds) * 1000;
        return at >= o[k].startsAt && at < (k + 1 == o.size() ? table.until : o[k + 1].startsAt);
    };
    qint64 late = 0;
    qint64 early = 0;
    const bool inLate = placed(i, late);
    const bool inEarly = i > 0 && placed(i - 1, early);
    if (inLate && !inEarly)
        return late;
    if (inEarly && !inLate)
        return early;
    if (inLate && inEarly && o[i].daylight != o[i - 1].daylight)
        return date.isDaylightTime() == o[i].daylight ? late : early;
    return date.toMSecsSinceEpoch();
}

} // namespace qv
