#pragma once
// Amounts of the product's chain features are integers of base units with 18 decimals (wei, tokens, and
// the programme's dollars scaled by 10^18): reading a user's decimal text, printing for people, the
// rounded-up division of the fee and slippage rules, and address checks.

#include "core/big_int.h"

#include <QString>

namespace qv {

// One dollar in the programme contract's dollar amounts.
extern const BigInt usdUnit;

// CorvaneException "Enter a positive decimal amount.", "Use at most 18 decimal places." or "Amount is
// out of range." (0, or not below 2^256).
BigInt parseAmount(const QString& text);
// Truncated, never rounded; trailing fraction zeros dropped; "-" before a negative amount.
QString units(const BigInt& amount, int decimals = 18, int places = 4);
QString usd(const BigInt& amount);
// a / b rounded up, for positive operands.
BigInt ceilDiv(const BigInt& a, const BigInt& b);
bool validAddress(const QString& text);
// First 6, "…", last 4; texts shorter than 14 characters unchanged.
QString shortAddress(const QString& text);

} // namespace qv
