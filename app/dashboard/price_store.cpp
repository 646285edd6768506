#include "dashboard/price_store.h"

#include "settings/settings_store.h"

#include <algorithm>
#include <unordered_set>

namespace qv {

namespace {

qint64 millisOf(std::chrono::seconds interval) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(interval).count();
}

bool isAligned(const QDateTime& time, std::chrono::seconds interval) {
    return time.toMSecsSinceEpoch() % millisOf(interval) == 0;
}

void sortByTime(QList<PriceData>& points) {
    std::stable_sort(points.begin(), points.end(),
                     [](const PriceData& a, const PriceData& b) { return a.time < b.time; });
}

} // namespace

QCoro::Task<QList<PriceData>> DatabasePriceSource::get(QDateTime start, QDateTime end,
                                                       const FiatCurrency* fiat, CryptoCurrency::Ptr currency,
                                                       std::chrono::seconds, bool) {
    co_return PriceData::get(*fiat, currency, start, end);
}

QCoro::Task<QList<PriceData>> ApiPriceSource::get(QDateTime start, QDateTime, const FiatCurrency* fiat,
                                                  CryptoCurrency::Ptr currency, std::chrono::seconds interval,
                                                  bool torOnly) {
    // Named, not a temporary: temporaries inside a co_await expression are not safe with this compiler.
    const PriceRequest request{start, interval, fiat, currency};
    auto points = co_await m_client->getPrices(request, torOnly);
    co_return points;
}

PriceStore::PriceStore(SettingsStore& settings, std::shared_ptr<PriceApiClient> client, Clock now)
    : m_settings(settings), m_now(std::move(now)), m_api(std::move(client)) {}

QDateTime PriceStore::alignedStart(const QDateTime& start, std::chrono::seconds interval) {
    const qint64 step = millisOf(interval);
    return instantAt(start.toMSecsSinceEpoch() / step * step);
}

std::optional<QDateTime> PriceStore::firstUnavailablePrice(QList<PriceData> points,
                                                           std::chrono::seconds interval,
                                                           const QDateTime& start, const QDateTime& now) {
    if (points.isEmpty())
        return start;
    sortByTime(points);
    const qint64 step = millisOf(interval);
    qint64 cursor = start.toMSecsSinceEpoch();
    for (const auto& point : points) {
        const qint64 at = point.time.toMSecsSinceEpoch();
        if (!isAligned(point.time, interval) || at < start.toMSecsSinceEpoch())
            continue;
        if (at - cursor > step)
            return instantAt(cursor);
        cursor = at + step;
    }
    if (now.toMSecsSinceEpoch() - cursor > step)
        return instantAt(cursor);
    const QDateTime last = points.last().time;
    if (last.toMSecsSinceEpoch() >= now.toMSecsSinceEpoch() - step)
        return std::nullopt;
    return last.addMSecs(step);
}

QCoro::Task<QList<PriceData>> PriceStore::getPrices(const FiatCurrency* fiat, CryptoCurrency::Ptr currency,
                                                    const ChartRange& range) {
    const QDateTime now = m_now();
    const QDateTime start = range.span() ? now.addSecs(-range.span()->count()) : instantAt(0);
    const auto interval = range.interval();
    std::optional<QDateTime> cursor = alignedStart(start, interval);
    const bool torOnly = m_settings.fiatApiMode.get() == &FiatApiMode::torOnly();

    std::unordered_set<PriceData, PriceDataHash> held;
    QList<PriceData> ordered; // the set's points in the order they arrived
    QList<PriceData> fetched; // those of them that the table does not hold yet
    PriceSource* sources[] = {&m_database, &m_api};
    for (PriceSource* source : sources) {
        const QList<PriceData> found = co_await source->get(*cursor, now, fiat, currency, interval, torOnly);
        for (const auto& point : found)
            if (held.insert(point).second) {
                ordered.push_back(point);
                if (source != &m_database)
                    fetched.push_back(point);
            }
        cursor = firstUnavailablePrice(ordered, interval, *cursor, now);
        if (!cursor)
            break;
    }
    // Only what the service answered is written: the table's own points would go back unchanged.
    if (!fetched.isEmpty())
        m_database.update(fetched);

    QList<PriceData> aligned;
    for (const auto& point : ordered)
        if (isAligned(point.time, interval))
            aligned.push_back(point);
    sortByTime(aligned);
    co_return aligned;
}

} // namespace qv
