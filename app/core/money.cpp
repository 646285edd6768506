#include "money.h"

#include "amount_text.h"
#include "qova_exception.h"

#include <QHash>

#include <algorithm>

namespace qv {

namespace {

bool isDigits(const QString& s) {
    return std::all_of(s.begin(), s.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

BigInt readDigits(const QString& digits) {
    if (digits.isEmpty() || !isDigits(digits))
        throw FormatException(QStringLiteral("Invalid number: ") + digits);
    return bigIntFromDecimalDigits(digits);
}

// An optional "-" and decimal digits.
BigInt readInteger(const QString& text) {
    const bool negative = text.startsWith(QLatin1Char('-'));
    BigInt value = readDigits(negative ? text.mid(1) : text);
    return negative ? BigInt(-value) : value;
}

QString toQString(const BigInt& value) {
    return QString::fromStdString(value.str());
}

BigInt rescale(const BigInt& amount, int from, int to) {
    if (from == to)
        return amount;
    if (to > from)
        return amount * pow10(to - from);
    return amount / pow10(from - to); // cpp_int division truncates toward zero
}

// Decimals a non-strict parse gives: the currency's, or more when the text has more fraction digits.
int actualDecimals(const QString& text, int currencyDecimals) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() > 2)
        throw FormatException(QStringLiteral("Money._getActualDecimals: too many decimal points, value, ") +
                              text);
    if (parts.size() < 2)
        return currencyDecimals;
    const QString& fraction = parts.at(1);
    qsizetype digits = 0;
    while (digits < fraction.size() && fraction.at(digits).isDigit() && fraction.at(digits).unicode() < 128)
        ++digits;
    return std::max(currencyDecimals, int(digits));
}

bool isBitcoinEntry(const CryptoCurrency& c) {
    return CryptoCurrency::safeDeserialize(currency_raw::btc).get() == &c ||
           CryptoCurrency::safeDeserialize(currency_raw::btcln).get() == &c;
}

} // namespace

BigInt pow10(int exponent) {
    BigInt result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= 10;
    return result;
}

BigInt parseFixed(const QString& text, int decimals) {
    QString s = text;
    if (const qsizetype space = s.indexOf(QLatin1Char(' ')); space >= 0)
        s = s.left(space);
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative)
        s = s.mid(1);
    if (s == QLatin1String("."))
        throw FormatException(QStringLiteral("missing value, value, ") + s);
    if (s.startsWith(QLatin1Char('.')))
        s.prepend(QLatin1Char('0'));
    const QStringList parts = s.split(QLatin1Char('.'));
    if (parts.size() > 2)
        throw FormatException(QStringLiteral("too many decimal points, value, ") + s);
    const QString& whole = parts.at(0);
    QString fraction = parts.size() > 1 ? parts.at(1) : QString();
    if (fraction.size() < decimals)
        fraction = fraction.leftJustified(decimals, QLatin1Char('0'));
    if (fraction.size() > decimals)
        throw FormatException(
            QStringLiteral("fractional component(%1) exceeds decimals(%2), underflow, parseFixed")
                .arg(fraction.size())
                .arg(decimals));
    BigInt value = readDigits(whole) * pow10(decimals);
    if (!fraction.isEmpty())
        value += readDigits(fraction);
    return negative ? BigInt(-value) : value;
}

std::optional<BigInt> tryParseFixed(const QString& text, int decimals) {
    try {
        return parseFixed(text, decimals);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

QString getMultiplier(int decimals) {
    return QStringLiteral("1") + QString(std::max(decimals, 0), QLatin1Char('0'));
}

QString formatFixed(const BigInt& value, int decimals, std::optional<int> fractionalDigits, bool trimZeros) {
    const int keep = std::min(decimals, std::max(fractionalDigits.value_or(decimals), 0));
    const bool negative = value.sign() < 0;
    const BigInt magnitude = negative ? BigInt(-value) : value;
    const BigInt unit = pow10(decimals);
    QString fraction;
    if (decimals > 0)
        fraction = toQString(magnitude % unit).rightJustified(decimals, QLatin1Char('0')).left(keep);
    if (trimZeros) {
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
    }
    QString result = toQString(magnitude / unit);
    if (!fraction.isEmpty())
        result += QLatin1Char('.') + fraction;
    return negative ? QLatin1Char('-') + result : result;
}

// ---- Money ----

Money::Money(BigInt amount, CryptoCurrency::Ptr currency, std::optional<int> decimals)
    : m_amount(std::move(amount)), m_currency(std::move(currency)), m_decimals(decimals) {
    if (!m_currency)
        throw ArgumentException(QStringLiteral("Money needs a currency."));
}

Money Money::parse(const QString& text, CryptoCurrency::Ptr currency, bool isBaseUnit, bool strictParsing) {
    const QString t = isBaseUnit ? text : trimTrailingFractionZeros(text);
    const int currencyDecimals = currency->decimals();
    const int decimals = strictParsing ? currencyDecimals : actualDecimals(t, currencyDecimals);
    BigInt amount = isBaseUnit ? readInteger(t) : parseFixed(t, decimals);
    return Money(std::move(amount), std::move(currency), decimals);
}

std::optional<Money> Money::tryParse(const QString& text, CryptoCurrency::Ptr currency, bool isBaseUnit,
                                     bool strictParsing) {
    try {
        return parse(text, std::move(currency), isBaseUnit, strictParsing);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Money> Money::trySafeParse(const QString& text, CryptoCurrency::Ptr currency) {
    const int decimals = currency->decimals();
    auto amount = tryParseFixed(withDecimals(text, decimals), decimals);
    if (!amount)
        return std::nullopt;
    return Money(std::move(*amount), std::move(currency));
}

void Money::checkSameCurrency(const Money& o, const char* message) const {
    if (!CryptoCurrencyPtrEqual{}(m_currency, o.m_currency))
        throw ArgumentException(QString::fromLatin1(message));
}

Money Money::operator+(const Money& o) const {
    checkSameCurrency(o, "Cannot operate with money values in different currencies.");
    const int d = std::max(decimals(), o.decimals());
    return Money(rescale(m_amount, decimals(), d) + rescale(o.m_amount, o.decimals(), d), m_currency, d);
}

Money Money::operator-(const Money& o) const {
    checkSameCurrency(o, "Cannot operate with money values in different currencies.");
    const int d = std::max(decimals(), o.decimals());
    return Money(rescale(m_amount, decimals(), d) - rescale(o.m_amount, o.decimals(), d), m_currency, d);
}

int Money::compareTo(const Money& o) const {
    checkSameCurrency(o, "Cannot operate with money values in different currencies.");
    const int d = std::max(decimals(), o.decimals());
    return rescale(m_amount, decimals(), d).compare(rescale(o.m_amount, o.decimals(), d));
}

bool Money::operator<(const Money& o) const {
    checkSameCurrency(o, "Cannot compare money in different currencies.");
    return compareTo(o) < 0;
}

bool Money::operator>(const Money& o) const {
    checkSameCurrency(o, "Cannot compare money in different currencies.");
    return compareTo(o) > 0;
}

bool Money::operator>=(const Money& o) const {
    checkSameCurrency(o, "Cannot compare money in different currencies.");
    return compareTo(o) >= 0;
}

bool Money::operator==(const Money& o) const {
    if (this == &o)
        return true;
    if (!CryptoCurrencyPtrEqual{}(m_currency, o.m_currency))
        return false;
    const int d = std::max(decimals(), o.decimals());
    return rescale(m_amount, decimals(), d) == rescale(o.m_amount, o.decimals(), d);
}

Money Money::operator/(const BigInt& divisor) const {
    if (divisor.is_zero())
        throw ArgumentException(QStringLiteral("Division by zero."));
    const BigInt a = boost::multiprecision::abs(m_amount);
    const BigInt d = boost::multiprecision::abs(divisor);
    BigInt q = a / d;
    const BigInt r = a % d;
    if (2 * r >= d)
        ++q;
    if ((m_amount.sign() < 0) != (divisor.sign() < 0))
        q = -q;
    return Money(std::move(q), m_currency, decimals());
}

Money Money::abs() const {
    return Money(boost::multiprecision::abs(m_amount), m_currency, decimals());
}

Money Money::copyWith(std::optional<BigInt> amount, CryptoCurrency::Ptr currency,
                      std::optional<int> decimals) const {
    if (currency && currency->decimals() != this->decimals())
        return Money(rescale(m_amount, this->decimals(), currency->decimals()), currency,
                     currency->decimals());
    return Money(amount ? std::move(*amount) : m_amount, currency ? std::move(currency) : m_currency,
                 decimals ? *decimals : this->decimals());
}

QString Money::toString() const {
    return formatFixed(m_amount, decimals());
}

QString Money::toStringWithPrecision(std::optional<int> fractionalDigits,
                                     std::optional<int> meaningfulDecimals, bool trimZeros,
                                     bool useBaseUnit) const {
    const int d = decimals();
    const int c = m_currency->decimals();
    if (meaningfulDecimals && !isZero()) {
        const int length = int(BigInt(boost::multiprecision::abs(m_amount)).str().size());
        // Below one whole unit: keep enough fraction digits to show the first significant ones.
        if (d >= length) {
            const int need = std::min(*meaningfulDecimals + d - length, 12);
            if (std::min(c, fractionalDigits.value_or(c)) < need)
                return formatFixed(m_amount, d, need, trimZeros);
        }
    }
    return formatFixed(rescale(m_amount, d, c), useBaseUnit ? 0 : c, fractionalDigits, trimZeros);
}

QString Money::toStringWithSymbol(std::optional<int> fractionalDigits, bool trimZeros,
                                  bool useBaseUnit) const {
    return toStringWithPrecision(fractionalDigits, std::nullopt, trimZeros, useBaseUnit) + QLatin1Char(' ') +
           getSymbol(useBaseUnit);
}

QString Money::getSymbol(bool useBaseUnit) const {
    if (useBaseUnit && isBitcoinEntry(*m_currency))
        return QStringLiteral("sats");
    return m_currency->symbol();
}

QString Money::toLocalStringWithPrecision(std::optional<int> fractionalDigits, const QString& localeName,
                                          bool useBaseUnit) const {
    const QString plain = toStringWithPrecision(fractionalDigits, std::nullopt, true, useBaseUnit);
    if (plain.startsWith(QLatin1Char('-')))
        return QLatin1Char('-') + withLocalSeperator(plain.mid(1), localeName);
    return withLocalSeperator(plain, localeName);
}

QString Money::toLocalStringWithSymbol(std::optional<int> fractionalDigits, const QString& localeName,
                                       bool useBaseUnit) const {
    return toLocalStringWithPrecision(fractionalDigits, localeName, useBaseUnit) + QLatin1Char(' ') +
           getSymbol(useBaseUnit);
}

std::size_t Money::hash() const {
    const QString text = formatFixed(m_amount, decimals());
    const int shownDecimals = actualDecimals(text, m_currency->decimals());
    std::size_t seed = qHash(text);
    seed = qHashMulti(seed, shownDecimals);
    return seed ^ (m_currency->currencyHash() + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace qv
