#pragma once
// The most coins a currency's rules let exist, for the currencies whose rules fix one. An amount above
// it is no amount of that coin: a field refuses it, and a balance above it is a server's bad answer.

#include "crypto_currency.h"
#include "money.h"

#include <optional>

namespace qv {

// None for a currency without a cap (tail emission, issuance without a limit, tokens).
std::optional<Money> fixedSupply(const CryptoCurrency::Ptr& currency);
// The cap in whole coins as text, for the amount checks' maximum; none without a cap.
std::optional<QString> fixedSupplyText(const CryptoCurrency::Ptr& currency);

} // namespace qv
