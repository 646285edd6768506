#pragma once
// Checks of an amount field: its characters, its number of decimals, and its place between a minimum
// and a maximum. Limits are compared exactly, as decimal texts, after the field's text is made the
// currency's canonical coin amount (so a field in satoshi is compared in coins).

#include "core/crypto_currency.h"
#include "forms/canonical_amount.h"
#include "forms/validators.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

// Digits with at most one "." or "," between digits, or a separator followed by digits.
class SymbolsAmountValidator : public TextValidator {
public:
    explicit SymbolsAmountValidator(bool isAutovalidate = false);
};

// At most the currency's decimals after the separator; a currency without decimals takes whole
// numbers only.
class DecimalAmountValidator : public TextValidator {
public:
    explicit DecimalAmountValidator(const CryptoCurrency& currency, bool isAutovalidate = false);
    // For a field that shows other units than the currency's own (base units: 0 decimals).
    DecimalAmountValidator(int decimals, bool isAutovalidate);
};

// A limit that is none or the text "null" (an absent number turned into text) is no limit.
class AmountLimitValidator : public Validator<QString> {
public:
    bool isValid(const QString& value) const override;

protected:
    enum class Bound { minimum, maximum };
    AmountLimitValidator(QString errorMessage, Bound bound,
                         std::shared_ptr<const CanonicalAmountSource> proxy, CryptoCurrency::Ptr currency,
                         bool isAutovalidate, std::optional<QString> limit);

private:
    Bound m_bound;
    std::shared_ptr<const CanonicalAmountSource> m_proxy;
    CryptoCurrency::Ptr m_currency;
    bool m_isAutovalidate;
    std::optional<QString> m_limit;
};

class AmountMinValidator : public AmountLimitValidator {
public:
    AmountMinValidator(std::shared_ptr<const CanonicalAmountSource> proxy, CryptoCurrency::Ptr currency,
                       bool isAutovalidate, std::optional<QString> minValue);
};

class AmountMaxValidator : public AmountLimitValidator {
public:
    AmountMaxValidator(std::shared_ptr<const CanonicalAmountSource> proxy, CryptoCurrency::Ptr currency,
                       bool isAutovalidate, std::optional<QString> maxValue);
};

// The send-all keyword ("ALL"), found anywhere in the text, case-sensitively.
class AllAmountValidator : public TextValidator {
public:
    AllAmountValidator();
};

// The send form's and the swap page's amount check. An empty field is always an error; a format error
// wins over a limit error.
class AmountValidator : public TextValidator {
public:
    AmountValidator(std::shared_ptr<const CanonicalAmountSource> proxy, CryptoCurrency::Ptr currency,
                    std::optional<QString> minValue, bool isAutovalidate = false,
                    std::optional<QString> maxValue = std::nullopt);

    std::optional<QString> operator()(const QString& value) const override;
    bool isValid(const QString& value) const override { return !(*this)(value); }

    const SymbolsAmountValidator symbolsAmountValidator;
    const DecimalAmountValidator decimalAmountValidator;
    const AmountMinValidator amountMinValidator;
    const AmountMaxValidator amountMaxValidator;
};

// The format error of an amount written in whole coins with `decimals` places (a payment request's):
// the symbols message, else the decimals message, else none. An empty text is no error here.
std::optional<QString> writtenAmountError(const QString& text, int decimals);

// The texts these checks answer.
namespace amount_error {
const QString& onlyNumbers();     // "Amount can only contain numbers"
const QString& tooManyDecimals(); // "Too many decimal places"
const QString& belowMinimum();    // "Amount is less than the minimum"
const QString& aboveMaximum();    // "Amount is more than the maximum"
} // namespace amount_error

} // namespace qv
