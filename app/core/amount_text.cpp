#include "amount_text.h"

#include "qova_exception.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace qv {

namespace {

bool isDigits(const QString& s) {
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString requireDigits(const QString& s) {
    if (s.isEmpty() || !isDigits(s))
        throw FormatException(QStringLiteral("Invalid number: ") + s);
    return s;
}

// Splits at "." keeping the first part, and joins every further part into one fraction.
std::pair<QString, std::optional<QString>> splitFraction(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() == 1)
        return {parts.at(0), std::nullopt};
    return {parts.at(0), parts.mid(1).join(QString())};
}

// ASCII digits grouped in threes with the locale's group separator, so amounts stay unambiguous
// also in locales with their own digits.
QString groupThousands(qint64 value, const QLocale& locale) {
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -(value + 1) + 1ULL : quint64(value));
    QString grouped;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            grouped += locale.groupSeparator();
        grouped += digits.at(i);
    }
    return negative ? locale.negativeSign() + grouped : grouped;
}

// Only a well-formed locale name that the locale data knows; Qt's lenient parsing would otherwise
// read "no-such-locale" as Norwegian.
QLocale localeFor(const QString& localeName) {
    static const QRegularExpression wellFormed(QStringLiteral("^[A-Za-z]{2,3}([_-][A-Za-z0-9]{2,4}){0,2}$"));
    const QLocale locale(localeName);
    if (!wellFormed.match(localeName).hasMatch() || locale.language() == QLocale::C ||
        locale.language() == QLocale::AnyLanguage)
        return QLocale(QStringLiteral("en"));
    return locale;
}

} // namespace

QString removeTrailing(const QString& text) {
    QString out = text;
    while (out.endsWith(QLatin1Char('0')))
        out.chop(1);
    return out;
}

QString trimTrailingFractionZeros(const QString& text) {
    if (!text.contains(QLatin1Char('.')))
        return text;
    QString out = removeTrailing(text);
    if (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out;
}

QString withMaxDecimals(const QString& text, int n) {
    auto [whole, fraction] = splitFraction(text);
    if (!fraction)
        return whole;
    return whole + QLatin1Char('.') + fraction->left(n);
}

QString withDecimals(const QString& text, int n) {
    auto [whole, fraction] = splitFraction(text);
    const QString cut = fraction.value_or(QString()).left(n);
    return whole + QLatin1Char('.') + cut.leftJustified(n, QLatin1Char('0'));
}

QString unknownValueText() {
    return QStringLiteral("\u2014");
}

bool isUnknownValueText(const QString& text) {
    return text == unknownValueText();
}

QString withLocalSeperator(const QString& text, const QString& localeName) {
    if (isUnknownValueText(text))
        return text;
    if (text.contains(QLatin1Char(' '))) {
        QStringList pieces = text.split(QLatin1Char(' '));
        if ((pieces.at(0) == QLatin1String(">") || pieces.at(0) == QLatin1String("<")) && pieces.size() > 1)
            pieces[1] = withLocalSeperator(pieces.at(1), localeName);
        else
            pieces[0] = withLocalSeperator(pieces.at(0), localeName);
        return pieces.join(QLatin1Char(' '));
    }
    const QLocale locale = localeFor(localeName);
    QString plain = text;
    plain.remove(QLatin1Char(','));
    QStringList parts = plain.split(QLatin1Char('.'));
    if (parts.at(0).contains(QLatin1String("< 0")))
        parts[0] = QStringLiteral("0");
    bool ok = false;
    qint64 whole = parts.at(0).toLongLong(&ok);
    if (!ok)
        whole = 0;
    parts[0] = groupThousands(whole, locale);
    return parts.join(locale.decimalPoint());
}

QString formatWithCommas(const QString& text) {
    if (text.isEmpty())
        return QString();
    static const QRegularExpression thousands(QStringLiteral("\\B(?=(\\d{3})+(?!\\d))"));
    const QStringList parts = text.split(QLatin1Char('.'));
    QString whole = parts.at(0);
    whole.replace(thousands, QStringLiteral(","));
    QString fraction = parts.size() > 1 ? parts.at(1) : QString();
    if (fraction.size() == 1)
        fraction += QLatin1Char('0');
    return fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
}

QString formatAmount(const QString& amountText) {
    if (isUnknownValueText(amountText))
        return amountText;
    if (!amountText.contains(QLatin1Char('.')) && !amountText.contains(QLatin1Char(',')))
        return amountText + QStringLiteral(".00");
    if (amountText.endsWith(QLatin1Char('.')) || amountText.endsWith(QLatin1Char(',')))
        return amountText + QStringLiteral("00");
    return amountText;
}

QString smartAmountSanitizer(const QString& text) {
    QString out = text;
    const qsizetype comma = out.indexOf(QLatin1Char(','));
    const qsizetype point = out.indexOf(QLatin1Char('.'));
    if (comma >= 0 && point >= 0) {
        if (comma < point)
            out.remove(QLatin1Char(','));
        else
            out.remove(QLatin1Char('.'));
    }
    out.replace(QLatin1Char(','), QLatin1Char('.'));
    return out;
}

QString AmountConverter::fromBaseUnits(const QString& text, int decimals) {
    QString digits = text.trimmed();
    if (digits.isEmpty())
        return QStringLiteral("0");
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits = digits.mid(1);
    requireDigits(digits);
    QString result;
    if (decimals <= 0) {
        result = digits;
    } else {
        if (digits.size() <= decimals)
            digits = digits.rightJustified(decimals + 1, QLatin1Char('0'));
        const QString whole = digits.left(digits.size() - decimals);
        const QString fraction = removeTrailing(digits.right(decimals));
        result = fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
    }
    // A zero amount carries no sign.
    QString significant = result;
    significant.remove(QLatin1Char('.')).remove(QLatin1Char('0'));
    if (negative && !significant.isEmpty())
        return QLatin1Char('-') + result;
    return result;
}

QString AmountConverter::toBaseUnits(const QString& text, int decimals) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("0");
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t = t.mid(1);
    t.remove(QLatin1Char(','));
    const QStringList parts = t.split(QLatin1Char('.'));
    const QString whole = parts.at(0).isEmpty() ? QStringLiteral("0") : parts.at(0);
    QString fraction = parts.size() > 1 ? parts.at(1) : QString();
    fraction = fraction.leftJustified(decimals, QLatin1Char('0'), true);
    if (!isDigits(fraction))
        throw FormatException(QStringLiteral("Invalid number: ") + text);
    BigInt value = bigIntFromDecimalDigits(requireDigits(whole)) * pow10(decimals);
    if (!fraction.isEmpty())
        value += bigIntFromDecimalDigits(fraction);
    if (negative && !value.is_zero())
        value = -value;
    return QString::fromStdString(value.str());
}

QString moneroAmountToString(qint64 piconero) {
    QString text = QString::number(double(piconero) / 1e12, 'f', 12);
    while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QLatin1String(".0")))
        text.chop(1);
    return text;
}

std::optional<Money> tryToMoney(double value, const CryptoCurrency::Ptr& currency) {
    // Beyond this the standard fixed notation of a double turns exponential.
    if (!std::isfinite(value) || std::fabs(value) >= 1e21)
        return std::nullopt;
    const QString fixed = QString::number(value, 'f', std::min(currency->decimals(), 20));
    return Money::tryParse(trimTrailingFractionZeros(fixed), currency);
}

} // namespace qv
