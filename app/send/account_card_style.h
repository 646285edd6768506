#pragma once
// The balance-card style a new account starts with: the currency's special design over a palette
// gradient that no other card of the wallet uses yet (any gradient once all are taken).

#include "core/wallet_base.h"

namespace qv {

// Stores the row for the account (replacing one with the same key); database errors pass on.
void storeNewAccountCardStyle(const WalletBase& wallet, int accountIndex, int cardOrder);

} // namespace qv
