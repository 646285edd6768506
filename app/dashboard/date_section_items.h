#pragma once
// The headers the history puts between its records: one per month, and "Today", "Last 7 days" and
// "Last 30 days" for the recent ones, in the language of the moment. Each takes the date of the first
// record under it.

#include "dashboard/history_items.h"
#include "l10n/texts.h"

namespace qv {

class DateSectionItem : public ActionListItem {
public:
    // Keyed by the year and month (1 to 12) of the date, in the date's own time zone.
    explicit DateSectionItem(QDateTime date);
    QDateTime date() const override { return m_date; }

protected:
    DateSectionItem(QString key, QDateTime date) : ActionListItem(std::move(key)), m_date(std::move(date)) {}

private:
    QDateTime m_date;
};

class SpecificDateSectionItem : public DateSectionItem {
public:
    using DateSectionItem::DateSectionItem;
    virtual QString text() const = 0;
};

class TodayTransactionItem : public SpecificDateSectionItem {
public:
    explicit TodayTransactionItem(QDateTime date)
        : SpecificDateSectionItem(QStringLiteral("today_section_item_key"), std::move(date)) {}
    QString text() const override { return S::current().today(); }
};

class Last7daysTransactionItem : public SpecificDateSectionItem {
public:
    explicit Last7daysTransactionItem(QDateTime date)
        : SpecificDateSectionItem(QStringLiteral("last_7_days_section_item_key"), std::move(date)) {}
    QString text() const override { return S::current().last_7_days(); }
};

class Last30daysTransactionItem : public SpecificDateSectionItem {
public:
    explicit Last30daysTransactionItem(QDateTime date)
        : SpecificDateSectionItem(QStringLiteral("last_30_days_section_item_key"), std::move(date)) {}
    QString text() const override { return S::current().last_30_days(); }
};

// Sorts the list in place by date, newest first, and returns it with the headers inserted. `now` is
// the local time the recent buckets are measured from.
std::vector<ActionListItemPtr> formattedItemsList(std::vector<ActionListItemPtr>& list,
                                                  const QDateTime& now = QDateTime::currentDateTime());
// The instant of a date; a missing date sorts last.
qint64 itemInstant(const QDateTime& date);

} // namespace qv
