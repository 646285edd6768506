#include "dashboard/date_section_items.h"

#include <QTimeZone>

#include <algorithm>

namespace qv {

DateSectionItem::DateSectionItem(QDateTime date)
    : DateSectionItem(QStringLiteral("date_section_item_%1_%2_key").arg(date.date().year()).arg(date.date().month()),
                      date) {}

std::vector<ActionListItemPtr> formattedItemsList(std::vector<ActionListItemPtr>& list, const QDateTime& now) {
    std::stable_sort(list.begin(), list.end(),
                     [](const ActionListItemPtr& a, const ActionListItemPtr& b) { return a->date() > b->date(); });
    const QDateTime todayStart(now.date(), QTime(0, 0), now.timeZone());
    const QDateTime weekLimit = now.addSecs(-604800);
    const QDateTime monthLimit = now.addSecs(-2592000);
    enum class Bucket { none, today, week, month, byMonth };

    std::vector<ActionListItemPtr> out;
    out.reserve(list.size() + 8);
    Bucket previous = Bucket::none;
    std::optional<QDate> lastMonthHeader;
    for (const ActionListItemPtr& item : list) {
        const QDateTime date = item->date();
        const Bucket bucket = date > todayStart ? Bucket::today
                              : date > weekLimit ? Bucket::week
                              : date > monthLimit ? Bucket::month
                                                  : Bucket::byMonth;
        if (bucket != previous || bucket == Bucket::byMonth) {
            switch (bucket) {
            case Bucket::today:
                out.push_back(std::make_shared<TodayTransactionItem>(date));
                break;
            case Bucket::week:
                out.push_back(std::make_shared<Last7daysTransactionItem>(date));
                break;
            case Bucket::month:
                out.push_back(std::make_shared<Last30daysTransactionItem>(date));
                break;
            case Bucket::byMonth: {
                const QDate day = date.date();
                if (!lastMonthHeader || lastMonthHeader->year() != day.year() ||
                    lastMonthHeader->month() != day.month()) {
                    out.push_back(std::make_shared<DateSectionItem>(date));
                    lastMonthHeader = day;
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
