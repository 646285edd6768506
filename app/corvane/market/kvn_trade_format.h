#pragma once
// How the pool trade list writes a trade's dollar amounts and its age.

#include <QDateTime>
#include <QString>

namespace qv {

struct KvnTradeFormat {
    // A price: "$" and five significant digits ($0.00012346). Any other amount: "<$0.01" below a cent,
    // else "$" with thousands separators and two decimals ($1,234.50).
    static QString dollars(double amount, bool price);
    // `digits` significant digits in fixed notation (0.00012346 for five).
    static QString significant(double value, int digits);
    // "now" under a minute (and for a time after `now`), else whole minutes, hours or days (5m, 3h, 2d).
    static QString age(const QDateTime& time, const QDateTime& now, bool russian);
};

} // namespace qv
