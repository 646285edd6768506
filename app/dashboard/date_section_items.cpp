#include "dashboard/date_section_items.h"

#include "dashboard/local_instant.h"

#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace qv {

DateSectionItem::DateSectionItem(QDateTime date)
    : DateSectionItem(
          QStringLiteral("date_section_item_%1_%2_key").arg(date.date().year()).arg(date.date().month()),
          date) {}

qint64 itemInstant(const QDateTime& date) {
    return date.isValid() ? localInstant(date) : std::numeric_limits<qint64>::min();
}

std::vector<ActionListItemPtr> formattedItemsList(std::vector<ActionListItemPtr>& list,
                                                  const QDateTime& now) {
    // Sorted by instant: comparing local times converts both on every comparison.
    const auto instant = itemInstant;
    std::vector<std::pair<qint64, ActionListItemPtr>> keyed;
    keyed.reserve(list.size());
    for (ActionListItemPtr& item : list) {
        const qint64 at = item->instant();
        keyed.emplace_back(at, std::move(item));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        list[i] = keyed[i].second;
    const qint64 todayStart = instant(QDateTime(now.date(), QTime(0, 0), now.timeZone()));
    const qint64 weekLimit = instant(now.addSecs(-604800));
    const qint64 monthLimit = instant(now.addSecs(-2592000));
    enum class Bucket { none, today, week, month, byMonth };

    std::vector<ActionListItemPtr> out;
    out.reserve(list.size() + 8);
    Bucket previous = Bucket::none;
    std::optional<int> lastMonthHeader;
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        const ActionListItemPtr& item = list[i];
        const qint64 at = keyed[i].first;
        const Bucket bucket = at > todayStart   ? Bucket::today
                              : at > weekLimit  ? Bucket::week
                              : at > monthLimit ? Bucket::month
                                                : Bucket::byMonth;
        if (bucket != previous || bucket == Bucket::byMonth) {
            switch (bucket) {
            case Bucket::today:
                out.push_back(std::make_shared<TodayTransactionItem>(item->date()));
                break;
            case Bucket::week:
                out.push_back(std::make_shared<Last7daysTransactionItem>(item->date()));
                break;
            case Bucket::month:
                out.push_back(std::make_shared<Last30daysTransactionItem>(item->date()));
                break;
            case Bucket::byMonth: {
                const int month = item->month();
                if (lastMonthHeader != month) {
                    out.push_back(std::make_shared<DateSectionItem>(item->date()));
                    lastMonthHeader = month;
                }
                break;
            }
            case Bucket::none:
                break;
            }
        }
        previous = bucket;
        out.push_back(item);
    }
    return out;
}

} // namespace qv
