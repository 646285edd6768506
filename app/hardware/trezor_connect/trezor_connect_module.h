#pragma once
// Registers the app's one Trezor Connect over the registered browser and the incoming-link dispatcher
// that hands it the callback links the shell passes on.

#include "app_core/registry_setup.h"

namespace qv::trezorconnect {

AppModule trezorConnectModule();

} // namespace qv::trezorconnect
