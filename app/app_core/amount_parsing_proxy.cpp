#include "app_core/amount_parsing_proxy.h"

#include "core/amount_text.h"
#include "core_services/print_v.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <charconv>
#include <cmath>

namespace qv {

namespace {

bool isTableEntry(const CryptoCurrency& currency, int raw) {
    return &currency == CryptoCurrency::deserialize(raw).get();
}

// A whole number as a typed input holds it: optional blanks around, an optional sign, ASCII digits.
std::optional<BigInt> readWholeNumber(const QString& text) {
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.front() == QLatin1Char('-');
        s = s.mid(1);
    }
    if (s.isEmpty())
        return std::nullopt;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const BigInt value = bigIntFromDecimalDigits(s);
    return negative ? BigInt(-value) : value;
}

QString toCharsText(double value, std::optional<int> precision) {
    // Wide enough for the longest fixed-notation double (about 310 whole or 330 fraction digits).
    std::array<char, 512> buffer{};
    const std::to_chars_result result =
        precision
            ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                            *precision)
            : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

const QString kZeroFiat = QStringLiteral("0.00");
const QString kBelowOneCent = QStringLiteral("< 0.01");

} // namespace

bool AmountParsingProxy::useSatoshi(const CryptoCurrency& currency) const {
    const bool bitcoin = isTableEntry(currency, currency_raw::btc);
    const bool lightning = isTableEntry(currency, currency_raw::btcln);
    if ((bitcoin || lightning) && m_displayMode == &BitcoinAmountDisplayMode::sats())
        return true;
    return lightning && m_displayMode == &BitcoinAmountDisplayMode::lightningSats();
}

QString AmountParsingProxy::asDisplayString(const Money& amount) const {
    if (useSatoshi(*amount.currency()))
        return amount.toStringWithPrecision(std::nullopt, std::nullopt, true, true);
    return amount.toStringWithPrecision(8);
}

QString AmountParsingProxy::asDisplayStringWithSymbol(const Money& amount) const {
    const QString symbol =
        useSatoshi(*amount.currency()) ? QStringLiteral("sats") : amount.currency()->symbol();
    return asDisplayString(amount) + QLatin1Char(' ') + symbol;
}

QString AmountParsingProxy::getDisplayCryptoString(const BigInt& baseUnits,
                                                   const CryptoCurrency::Ptr& currency) const {
    return asDisplayString(Money(baseUnits, currency));
}

QString AmountParsingProxy::getCryptoSymbol(const CryptoCurrency& currency) const {
    return useSatoshi(currency) ? QStringLiteral("sats") : currency.title().left(8);
}

Money AmountParsingProxy::parseCryptoString(const QString& text, const CryptoCurrency::Ptr& currency) const {
    return Money::parse(text, currency, useSatoshi(*currency));
}

std::optional<Money> AmountParsingProxy::tryParseCryptoString(const QString& text,
                                                              const CryptoCurrency::Ptr& currency) const {
    return Money::tryParse(text, currency, useSatoshi(*currency));
}

QString AmountParsingProxy::getDisplayCryptoAmount(const QString& canonical,
                                                   const CryptoCurrency::Ptr& currency) const {
    try {
        const QString cut = withMaxDecimals(canonical, currency->decimals());
        if (useSatoshi(*currency) && !canonical.isEmpty())
            return Money::parse(cut, currency).toStringWithPrecision(std::nullopt, std::nullopt, true, true);
        return cut;
    } catch (const std::exception&) {
        printV(QStringLiteral("failed to parse amount %1 for currency %2, falling back to showing unparsed")
                   .arg(canonical, currency->title()));
        return canonical;
    }
}

QString AmountParsingProxy::getCanonicalCryptoAmount(const QString& displayed,
                                                     const CryptoCurrency::Ptr& currency) const {
    if (displayed.isEmpty() || !useSatoshi(*currency))
        return displayed;
    return formatFixed(readWholeNumber(displayed).value_or(BigInt(0)), currency->decimals());
}

QString shortestDecimalText(double value) {
    QString text = toCharsText(value, std::nullopt);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString twoDecimalText(double value) {
    return toCharsText(value, 2);
}

namespace {

// A price the application knows: a finite value above zero (a service answers 0 when it has none).
bool knownPrice(const std::optional<double>& price) {
    return price && std::isfinite(*price) && *price > 0;
}

} // namespace

QString calculateFiatAmount(std::optional<double> price, const QString& cryptoAmount, bool raw) {
    if (!knownPrice(price))
        return unknownValueText();
    bool ok = false;
    const double amount = smartAmountSanitizer(cryptoAmount).toDouble(&ok);
    if (!ok || !std::isfinite(amount))
        return kZeroFiat;
    double product = amount * *price;
    if (!std::isfinite(product))
        return unknownValueText();
    if (product == 0)
        return kZeroFiat;
    product = std::fabs(product);
    if (raw)
        return twoDecimalText(product);

    const QStringList parts = shortestDecimalText(product).split(QLatin1Char('.'));
    const QString formatted = formatWithCommas(parts.at(0) + QLatin1Char('.') + parts.at(1).left(2));
    return product > 0.01 ? formatted : kBelowOneCent;
}

QString calculateFiatAmountRaw(std::optional<double> price, double amount) {
    if (!knownPrice(price))
        return unknownValueText();
    const double product = amount * *price;
    if (!std::isfinite(product))
        return std::isnan(amount) ? kZeroFiat : unknownValueText();
    if (product == 0)
        return kZeroFiat;
    return product > 0.01 ? formatWithCommas(twoDecimalText(product)) : kBelowOneCent;
}

} // namespace qv
