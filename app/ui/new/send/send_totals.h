#pragma once
// The sums and recipient rules of the send confirmation's review: fiat texts as users and price feeds
// write them, totals with two fraction digits, and which recipients are paid over Lightning.

#include "core/money.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv::newui {

// A fiat text with its "," separators removed, read as a real; 0 when it does not read.
double readFiatAmount(const QString& text);
// The shortest decimal text of the sum, starting from 0.
QString sumStr(const std::vector<double>& values);
// `sumStr` with exactly two fraction digits (cut, not rounded), a blank and the unit.
QString sumWithUnit(const std::vector<double>& values, const QString& unit);
// The same over a list of outputs, each giving its value through `selector`.
template <class Outputs, class Selector> double sumBy(const Outputs& outputs, Selector selector) {
    double sum = 0.0;
    for (const auto& output : outputs)
        sum += selector(output);
    return sum;
}
template <class Outputs, class Selector> QString sumStr(const Outputs& outputs, Selector selector) {
    return sumStr(std::vector<double>{sumBy(outputs, selector)});
}
template <class Outputs, class Selector>
QString sumWithUnit(const Outputs& outputs, Selector selector, const QString& unit) {
    return sumWithUnit(std::vector<double>{sumBy(outputs, selector)}, unit);
}
// The amounts added from a zero of `currency` in output order; an amount of another currency throws.
template <class Outputs, class Selector>
Money sumByMoney(const Outputs& outputs, Selector selector, const CryptoCurrency::Ptr& currency) {
    Money sum = Money::zero(currency);
    for (const auto& output : outputs)
        sum = sum + selector(output);
    return sum;
}

// An invoice or LNURL typed as the address, or a name resolved to an LNURL for the selected currency.
bool isLightningRecipient(const QString& address, bool isParsedAddress,
                          const std::optional<QString>& parsedAddressForCurrency);
// An address of 20 characters or more as its first 8, "..." and its last 8; a shorter one whole.
QString middleTruncate(const QString& address);

} // namespace qv::newui
