#pragma once

#include "app_core/registry_setup.h"

namespace qv {

// WalletService, looked up with its WalletType as p1: a new service of that type's proxy on every
// lookup, over the boxes of the latest set-up. A type no built-in proxy serves fails with an error
// that names it.
void registerWalletServices(RegistrySetup& setup);

} // namespace qv
