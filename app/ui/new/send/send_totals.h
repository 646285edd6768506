#pragma once
// The sums and recipient rules of the send confirmation's review: fiat texts as users and price feeds
// write them, totals with two fraction digits, and which recipients are paid over Lightning.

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
// An invoice or LNURL typed as the address, or a name resolved to an LNURL for the selected currency.
bool isLightningRecipient(const QString& address, bool isParsedAddress,
                          const std::optional<QString>& parsedAddressForCurrency);
// An address of 20 characters or more as its first 8, "..." and its last 8; a shorter one whole.
QString middleTruncate(const QString& address);

} // namespace qv::newui
