#pragma once
// Payjoin of the current wallet as start-up, the sync reaction and the access gate drive it, through
// the Bitcoin proxy. Each does nothing for a wallet that is not a Bitcoin wallet and when the Bitcoin
// family is out of the build; a failure is logged, never passed on to the reaction that called it.

#include "core/wallet_base.h"

namespace qv {

// On: the receiver is set up and open sessions resume (not awaited); off: every session stops.
void updatePayjoinStateOf(WalletBase& wallet, bool usePayjoin);
void resumePayjoinSessionsOf(WalletBase& wallet);
void stopPayjoinSessionsOf(WalletBase& wallet);

} // namespace qv
