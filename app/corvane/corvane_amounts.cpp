#include "corvane/corvane_amounts.h"

#include "corvane/corvane_exception.h"

#include <QRegularExpression>

namespace qv {

const BigInt usdUnit = BigInt(1000000000000000000ULL);

BigInt parseAmount(const QString& text) {
    const QString trimmed = text.trimmed();
    // ASCII digits only: \d would also take other scripts' digits.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]+)?")));
    if (trimmed.size() > 100 || !form.match(trimmed).hasMatch())
        throw CorvaneException(QStringLiteral("Enter a positive decimal amount."));
    const qsizetype point = trimmed.indexOf(u'.');
    const QString whole = point < 0 ? trimmed : trimmed.left(point);
    const QString fraction = point < 0 ? QString() : trimmed.mid(point + 1);
    if (fraction.size() > 18)
        throw CorvaneException(QStringLiteral("Use at most 18 decimal places."));
    const BigInt value =
        bigIntFromDecimalDigits(whole) * usdUnit + bigIntFromDecimalDigits(fraction.leftJustified(18, u'0'));
    if (value == 0 || value >= (BigInt(1) << 256))
        throw CorvaneException(QStringLiteral("Amount is out of range."));
    return value;
}

QString units(const BigInt& amount, int decimals, int places) {
    decimals = std::max(decimals, 0);
    places = std::max(places, 0);
    const BigInt magnitude = amount < 0 ? BigInt(-amount) : amount;
    QString digits = QString::fromStdString(magnitude.str()).rightJustified(decimals + 1, u'0');
    const QString whole = digits.left(digits.size() - decimals);
    QString fraction = digits.right(decimals).left(places);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    QString out = amount < 0 ? QStringLiteral("-") : QString();
    out += whole;
    if (!fraction.isEmpty())
        out += u'.' + fraction;
    return out;
}

QString usd(const BigInt& amount) {
    return u'$' + units(amount, 18, 4);
}

BigInt ceilDiv(const BigInt& a, const BigInt& b) {
    return (a + b - 1) / b;
}

bool validAddress(const QString& text) {
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("0x[0-9a-fA-F]{40}")));
    return form.match(text).hasMatch();
}

QString shortAddress(const QString& text) {
    if (text.size() < 14)
        return text;
    return text.left(6) + QChar(0x2026) + text.right(4);
}

} // namespace qv
