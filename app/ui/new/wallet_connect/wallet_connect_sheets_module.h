#pragma once
// Registers WalletConnect's sheet queue, whose sheets this folder builds.

#include "app_core/registry_setup.h"

namespace qv {

// Runs after the web3 module (the key service) and the new home (the one queue of sheets).
AppModule newWalletConnectSheetsModule();

} // namespace qv
