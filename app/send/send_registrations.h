#pragma once
// What sending registers: the fee priorities' view model, and the universal pay service with the wallet
// switch under it (a new one for each send page).

#include "app_core/registry_setup.h"

#include <memory>

namespace qv {

class HardwareWalletViewModel;
class ServiceRegistry;

AppModule sendModule();

// The device view model of the current wallet's kind when that wallet is on a connected device (looked
// up by its kind); null for any other wallet, none current, or no device view models registered.
std::shared_ptr<HardwareWalletViewModel> currentWalletDeviceViewModel(ServiceRegistry& registry);

} // namespace qv
