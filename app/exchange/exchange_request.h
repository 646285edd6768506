#pragma once
// What the swap page asks of a provider (a trade attempt) and the amounts a provider answers it may
// ask for; apart from the provider interface so that the readers of the services' answers need no
// coroutine or network header.

#include "core/crypto_currency.h"

#include <QString>

#include <optional>

namespace qv {

// The amounts a provider accepts for a pair, in units of the pair's first currency; no maximum means
// no upper limit.
struct Limits {
    std::optional<double> min;
    std::optional<double> max;
};

// One trade attempt as the swap page offers it to a provider; amounts are decimal texts in whole coins.
struct TradeRequest {
    CryptoCurrency::Ptr fromCurrency;
    CryptoCurrency::Ptr toCurrency;
    QString toAddress;
    QString refundAddress;
    QString fromAmount;
    QString toAmount;
    QString toAddressExtraId; // trimmed; empty when the address needs none
};

} // namespace qv
