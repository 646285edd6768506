#pragma once
// The registry rows of the two wallet-unlock view models: a new one per lookup, over the preferences,
// the app store and (for the loadable kind) the wallet-loading service, each looked up then.

#include "app_core/registry_setup.h"

namespace qv {

// Row 33.
void registerWalletUnlockLoadableViewModelRow(RegistrySetup& setup);
// Row 34.
void registerWalletUnlockVerifiableViewModelRow(RegistrySetup& setup);

} // namespace qv
