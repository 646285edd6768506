#pragma once
// Where the creation flow goes once the new wallet's phrase was shown (or the showing was skipped).

#include "core/wallet_type.h"

class QWidget;

namespace qv {

// Pops the context's navigator down to its first route on the next turn of the event loop.
void popToFirstRoute(QWidget* context);

// Back to the first route (the wallet's home). A Bitcoin wallet would first offer its Lightning user
// name; while that page does not exist it goes back like every other type.
void openWalletAfterSeedFlow(QWidget* context, WalletType type);

} // namespace qv
