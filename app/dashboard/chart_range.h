#pragma once
// The six time ranges of the price charts: constants compared by identity, in display order.

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace qv {

class ChartRange {
public:
    // None for the whole history, from the epoch.
    const std::optional<std::chrono::seconds>& span() const { return m_span; }
    const QString& label() const { return m_label; }
    std::chrono::seconds interval() const { return m_interval; }

    static const ChartRange& oneHour();
    static const ChartRange& oneDay();
    static const ChartRange& sevenDays();
    static const ChartRange& thirtyDays();
    static const ChartRange& oneYear();
    static const ChartRange& all();
    static const QList<const ChartRange*>& values();

    ChartRange(const ChartRange&) = delete;
    ChartRange& operator=(const ChartRange&) = delete;

private:
    ChartRange(QString label, std::optional<std::chrono::seconds> span, std::chrono::seconds interval)
        : m_span(span), m_label(std::move(label)), m_interval(interval) {}

    std::optional<std::chrono::seconds> m_span;
    QString m_label;
    std::chrono::seconds m_interval;
};

} // namespace qv
