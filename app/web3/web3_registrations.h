#pragma once
// What the bridge side registers: the store of its transfers.

#include "app_core/registry_setup.h"

namespace qv {

AppModule web3Module();

} // namespace qv
