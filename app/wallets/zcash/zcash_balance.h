#pragma once
// The balance of a Zcash wallet: what is spendable (shielded funds of the newest pool), what is on its way
// to becoming spendable (shieldable transparent and Sapling funds, Orchard funds awaiting the move to
// Ironwood), and a frozen amount that is always zero.

#include "core/balance.h"

namespace qv::zcashwallet {

class ZcashBalance final : public Balance {
public:
    ZcashBalance(Money available, Money additional) : Balance(std::move(available), std::move(additional)) {}
    static ZcashBalance zero(CryptoCurrency::Ptr currency) {
        return ZcashBalance(Money::zero(currency), Money::zero(currency));
    }
};

} // namespace qv::zcashwallet
