#pragma once
// What the bridge and WalletConnect side registers: the store of its transfers and the key service.

#include "app_core/registry_setup.h"

namespace qv {

AppModule web3Module();

} // namespace qv
