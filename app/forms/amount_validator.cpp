#include "forms/amount_validator.h"

#include "core/big_int.h"
#include "core/money.h"

namespace qv {

namespace amount_error {
const QString& onlyNumbers() {
    static const QString text = QStringLiteral("Amount can only contain numbers");
    return text;
}
const QString& tooManyDecimals() {
    static const QString text = QStringLiteral("Too many decimal places");
    return text;
}
const QString& belowMinimum() {
    static const QString text = QStringLiteral("Amount is less than the minimum");
    return text;
}
const QString& aboveMaximum() {
    static const QString text = QStringLiteral("Amount is more than the maximum");
    return text;
}
} // namespace amount_error

namespace {

QString decimalPattern(int decimals) {
    if (decimals <= 0)
        return QStringLiteral("^([0-9]+)$");
    const QString n = QString::number(decimals);
    return QStringLiteral("^([0-9]+([.,][0-9]{1,%1})?|[.,][0-9]{1,%1})$").arg(n);
}

// A number as a limit or a canonical amount is written: blanks around, an optional sign, digits with at
// most one "." and a digit on at least one side of it. Gives the text without blanks and its number of
// fraction digits.
std::optional<std::pair<QString, int>> plainDecimal(const QString& text) {
    QString s = text.trimmed();
    const QString sign = s.startsWith(QLatin1Char('-')) ? QStringLiteral("-") : QString();
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+')))
        s = s.mid(1);
    int points = 0;
    int digits = 0;
    for (QChar c : s) {
        if (c == QLatin1Char('.'))
            ++points;
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else
            return std::nullopt;
    }
    if (points > 1 || digits == 0)
        return std::nullopt;
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    return std::pair{sign + s, point < 0 ? 0 : int(s.size() - point - 1)};
}

// Compares exactly, both brought to the longer fraction; none when either does not read.
std::optional<int> compareDecimals(const QString& a, const QString& b) {
    const auto left = plainDecimal(a);
    const auto right = plainDecimal(b);
    if (!left || !right)
        return std::nullopt;
    const int decimals = std::max(left->second, right->second);
    const std::optional<BigInt> x = tryParseFixed(left->first, decimals);
    const std::optional<BigInt> y = tryParseFixed(right->first, decimals);
    if (!x || !y)
        return std::nullopt;
    return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

} // namespace

SymbolsAmountValidator::SymbolsAmountValidator(bool isAutovalidate)
    : TextValidator(
          amount_error::onlyNumbers(),
          TextValidatorOptions{.isAutovalidate = isAutovalidate,
                               .pattern = QStringLiteral(R"re(^(?:\d+(?:[.\,]\d+)?|[.\,]\d+)$)re")}) {}

DecimalAmountValidator::DecimalAmountValidator(const CryptoCurrency& currency, bool isAutovalidate)
    : DecimalAmountValidator(currency.decimals(), isAutovalidate) {}

DecimalAmountValidator::DecimalAmountValidator(int decimals, bool isAutovalidate)
    : TextValidator(
          amount_error::tooManyDecimals(),
          TextValidatorOptions{.isAutovalidate = isAutovalidate, .pattern = decimalPattern(decimals)}) {}

AmountLimitValidator::AmountLimitValidator(QString errorMessage, Bound bound,
                                           std::shared_ptr<const CanonicalAmountSource> proxy,
                                           CryptoCurrency::Ptr currency, bool isAutovalidate,
                                           std::optional<QString> limit)
    : Validator(std::move(errorMessage)), m_bound(bound), m_proxy(std::move(proxy)),
      m_currency(std::move(currency)), m_isAutovalidate(isAutovalidate), m_limit(std::move(limit)) {}

bool AmountLimitValidator::isValid(const QString& value) const {
    if (value.isEmpty())
        return m_isAutovalidate;
    if (!m_limit || *m_limit == QLatin1String("null"))
        return true;
    QString amount = m_proxy ? m_proxy->getCanonicalCryptoAmount(value, m_currency) : value;
    amount.replace(QLatin1Char(','), QLatin1Char('.'));
    QString limit = *m_limit;
    limit.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<int> order = compareDecimals(amount, limit);
    if (!order)
        return false;
    return m_bound == Bound::minimum ? *order >= 0 : *order <= 0;
}

AmountMinValidator::AmountMinValidator(std::shared_ptr<const CanonicalAmountSource> proxy,
                                       CryptoCurrency::Ptr currency, bool isAutovalidate,
                                       std::optional<QString> minValue)
    : AmountLimitValidator(amount_error::belowMinimum(), Bound::minimum, std::move(proxy),
                           std::move(currency), isAutovalidate, std::move(minValue)) {}

AmountMaxValidator::AmountMaxValidator(std::shared_ptr<const CanonicalAmountSource> proxy,
                                       CryptoCurrency::Ptr currency, bool isAutovalidate,
                                       std::optional<QString> maxValue)
    : AmountLimitValidator(amount_error::aboveMaximum(), Bound::maximum, std::move(proxy),
                           std::move(currency), isAutovalidate, std::move(maxValue)) {}

AllAmountValidator::AllAmountValidator()
    : TextValidator(amount_error::onlyNumbers(), TextValidatorOptions{.pattern = QStringLiteral("ALL")}) {}

AmountValidator::AmountValidator(std::shared_ptr<const CanonicalAmountSource> proxy,
                                 CryptoCurrency::Ptr currency, std::optional<QString> minValue,
                                 bool isAutovalidate, std::optional<QString> maxValue)
    : TextValidator(QString(), TextValidatorOptions{}), symbolsAmountValidator(isAutovalidate),
      // A field in satoshi takes whole numbers only: a fraction of a satoshi is no amount.
      decimalAmountValidator(proxy ? proxy->displayDecimals(*currency) : currency->decimals(),
                             isAutovalidate),
      amountMinValidator(proxy, currency, isAutovalidate, std::move(minValue)),
      amountMaxValidator(proxy, currency, isAutovalidate, std::move(maxValue)) {}

std::optional<QString> AmountValidator::operator()(const QString& value) const {
    if (value.isEmpty())
        return amount_error::onlyNumbers();
    const std::optional<QString> symbols = symbolsAmountValidator(value);
    const std::optional<QString> decimals = decimalAmountValidator(value);
    const std::optional<QString> minimum = amountMinValidator(value);
    const std::optional<QString> maximum = amountMaxValidator(value);
    const std::optional<QString> format = symbols ? symbols : decimals;
    return format ? format : (minimum ? minimum : maximum);
}

std::optional<QString> writtenAmountError(const QString& text, int decimals) {
    if (text.isEmpty())
        return std::nullopt;
    static const SymbolsAmountValidator symbols;
    if (const std::optional<QString> error = symbols(text))
        return error;
    return DecimalAmountValidator(decimals, false)(text);
}

} // namespace qv
