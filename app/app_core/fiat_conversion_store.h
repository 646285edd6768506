#pragma once
// The app-wide fiat price of each currency, in the settings' fiat currency. The app-wide reactions
// write it; balances and amounts read it.

#include "core/crypto_currency.h"

#include <qvreactive/observable_map.h>

namespace qv {

class FiatConversionStore {
public:
    using PriceMap =
        reactive::ObservableMap<CryptoCurrency::Ptr, double, CryptoCurrencyPtrHash, CryptoCurrencyPtrEqual>;

    PriceMap prices;
};

} // namespace qv
