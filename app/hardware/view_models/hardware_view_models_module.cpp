#include "hardware/view_models/hardware_view_models_module.h"

#include "app_core/app_store.h"
#include "core_services/hardware/trezor_connect.h"
#include "core_services/service_registry.h"
#include "hardware/ledger_ethereum/ethereum_ledger_app.h"
#include "hardware/view_models/bitbox_view_model.h"
#include "hardware/view_models/ledger_view_model.h"
#include "hardware/view_models/trezor_connect_view_model.h"
#include "secrets/secure_storage.h"

#include <stdexcept>

namespace qv {

HardwareViewModelMakers hardwareViewModelMakers(ServiceRegistry& registry) {
    ServiceRegistry* where = &registry;
    HardwareViewModelMakers makers;
    makers.ledger = [where]() -> std::shared_ptr<LedgerViewModel> {
        if (!where->isRegistered<AppStore>())
            return std::make_shared<LedgerViewModel>();
        // The view model reacts to the store's wallet, so it keeps the store alive.
        std::shared_ptr<AppStore> store = where->get<AppStore>();
        LedgerViewModel::Options options;
        options.currentWallet = &store->wallet;
        return keepingAlive(new LedgerViewModel(std::move(options)), store);
    };
    makers.bitbox = [] { return std::make_shared<BitboxViewModel>(); };
    makers.trezor = [where] {
        TrezorConnectViewModel::Options options;
        options.trezorConnect = where->get<TrezorConnect>();
        options.secureStorage = where->get<SecureStorage>();
        return std::make_shared<TrezorConnectViewModel>(std::move(options));
    };
    return makers;
}

void registerHardwareViewModels(ServiceRegistry& registry, HardwareViewModelMakers makers) {
    registry.registerLazySingleton<LedgerViewModel>(std::move(makers.ledger));
    registry.registerLazySingleton<BitboxViewModel>(std::move(makers.bitbox));
    registry.registerLazySingleton<TrezorConnectViewModel>(std::move(makers.trezor));
    ServiceRegistry* where = &registry;
    registry.registerFactoryParam<HardwareWalletViewModel, HardwareWalletType>(
        [where](std::optional<HardwareWalletType> kind) -> std::shared_ptr<HardwareWalletViewModel> {
            if (!kind)
                return nullptr;
            switch (*kind) {
            case HardwareWalletType::ledger:
                return where->get<LedgerViewModel>();
            case HardwareWalletType::bitbox:
                return where->get<BitboxViewModel>();
            case HardwareWalletType::trezor:
                return where->get<TrezorConnectViewModel>();
            case HardwareWalletType::pastelle:
            case HardwareWalletType::coldcard:
            case HardwareWalletType::seedsigner:
            case HardwareWalletType::keystone:
                break;
            }
            throw std::invalid_argument("This should not have happened, because airgapped Wallets don't need View Models");
        });
}

AppModule hardwareViewModelsModule() {
    AppModule module;
    module.name = "hardware/view_models";
    module.registerServices = [](RegistrySetup& setup) {
        ledger_ethereum::EthereumLedgerApp::installMaker();
        ServiceRegistry& registry = setup.registry();
        registerHardwareViewModels(registry, hardwareViewModelMakers(registry));
    };
    return module;
}

} // namespace qv
