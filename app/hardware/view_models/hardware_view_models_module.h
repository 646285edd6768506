#pragma once
// Registers the three device view models, each made at its first request and kept for the run, and
// the lookup of one by device kind; installs how the Ledger Ethereum client is made.

#include "app_core/registry_setup.h"
#include "core/wallet_enums.h"

#include <functional>
#include <memory>

namespace qv {

class BitboxViewModel;
class LedgerViewModel;
class ServiceRegistry;
class TrezorConnectViewModel;

// How each view model is made; called at most once per run, at the first request.
struct HardwareViewModelMakers {
    std::function<std::shared_ptr<LedgerViewModel>()> ledger;
    std::function<std::shared_ptr<BitboxViewModel>()> bitbox;
    std::function<std::shared_ptr<TrezorConnectViewModel>()> trezor;
};

// The app's makers: the Trezor one over the registered Trezor Connect and secure storage, the Ledger
// one following the registered app store's current wallet.
HardwareViewModelMakers hardwareViewModelMakers(ServiceRegistry& registry);

// Each view model under its own type, and `HardwareWalletViewModel` by `HardwareWalletType`: an
// air-gapped kind is an argument error; a lookup without a kind gets none.
void registerHardwareViewModels(ServiceRegistry& registry, HardwareViewModelMakers makers);

// The restore view model of (wallet type, device view model), made with the app store, the creation
// service of that type and the seed settings, in restore mode.
void registerHardwareRestoreViewModel(ServiceRegistry& registry);

AppModule hardwareViewModelsModule();

} // namespace qv
