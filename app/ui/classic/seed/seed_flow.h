#pragma once
// Where the creation flow goes once the new wallet's phrase was shown (or the showing was skipped).

#include "core/wallet_type.h"

class QWidget;

namespace qv {

// Pops the context's navigator down to its first route on the next turn of the event loop.
void popToFirstRoute(QWidget* context);

// A new wallet of this type gets the set-up step of its Lightning user name: a Bitcoin wallet, where the
// build has the payments SDK.
bool offersLightningSetUp(WalletType type);

// Back to the first route (the wallet's home); a wallet that offersLightningSetUp first gets that step in
// place of every route above the first.
void openWalletAfterSeedFlow(QWidget* context, WalletType type);

} // namespace qv
