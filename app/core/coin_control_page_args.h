#pragma once
// The argument of the coin-control route ("/unspent_coins_list").

#include "core/wallet_enums.h"

#include <optional>

namespace qv {

struct CoinControlPageArgs {
    // None: every kind of coin.
    std::optional<UnspentCoinType> coinType;
    // False opens the page in its persistent mode (outputs frozen for every transaction); none or true in
    // its per-transaction selection mode.
    std::optional<bool> selectionMode;
};

} // namespace qv
