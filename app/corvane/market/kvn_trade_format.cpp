#include "corvane/market/kvn_trade_format.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Decimals that leave `digits` significant digits of `value` (at least none, at most 20).
int decimalsFor(double value, int digits) {
    const int magnitude = int(std::floor(std::log10(std::abs(value))));
    return std::clamp(digits - 1 - magnitude, 0, 20);
}

} // namespace

QString KvnTradeFormat::significant(double value, int digits) {
    if (value == 0 || !std::isfinite(value))
        return QString::number(value, 'f', 0);
    int decimals = decimalsFor(value, digits);
    const double rounded = QString::number(value, 'f', decimals).toDouble();
    // Rounding up to the next power of ten (9.99996 to 10.000) leaves one digit too many.
    if (rounded != 0 && decimalsFor(rounded, digits) < decimals)
        decimals = decimalsFor(rounded, digits);
    return QString::number(value, 'f', decimals);
}

QString KvnTradeFormat::dollars(double amount, bool price) {
    if (price)
        return QStringLiteral("$") + significant(amount, 5);
    if (amount < 0.01)
        return QStringLiteral("<$0.01");
    return QStringLiteral("$") + QLocale(QLocale::English, QLocale::UnitedStates).toString(amount, 'f', 2);
}

QString KvnTradeFormat::age(const QDateTime& time, const QDateTime& now, bool russian) {
    const qint64 seconds = time.msecsTo(now) / 1000;
    if (seconds < 60)
        return russian ? QStringLiteral("сейчас") : QStringLiteral("now");
    if (seconds < 3600)
        return QString::number(seconds / 60) + (russian ? QStringLiteral("м") : QStringLiteral("m"));
    if (seconds >= 86400)
        return QString::number(seconds / 86400) + (russian ? QStringLiteral("д") : QStringLiteral("d"));
    return QString::number(seconds / 3600) + (russian ? QStringLiteral("ч") : QStringLiteral("h"));
}

} // namespace qv
