#include "hardware/view_models/hardware_view_models_module.h"

#include "app_core/app_store.h"
#include "core_services/hardware/trezor_connect.h"
#include "core_services/service_registry.h"
#include "hardware/ledger_ethereum/ethereum_ledger_app.h"
#include "hardware/view_models/bitbox_view_model.h"
#include "hardware/view_models/ledger_view_model.h"
#include "hardware/view_models/trezor_connect_view_model.h"
#include "proxies/proxy_globals.h"
#include "hardware/view_models/wallet_hardware_restore_view_model.h"
#include "lifecycle/wallet_creation_service.h"
#include "settings/seed_settings_view_model.h"
#include "secrets/secure_storage.h"

#include <stdexcept>

namespace qv {

HardwareViewModelMakers hardwareViewModelMakers(ServiceRegistry& registry) {
    ServiceRegistry* where = &registry;
    HardwareViewModelMakers makers;
    // The device services and their installation come from the coin proxies of this build.
    makers.ledger = [where]() -> std::shared_ptr<LedgerViewModel> {
        LedgerViewModel::Options options;
        options.bitcoin = bitcoin();
        options.monero = monero();
        if (!where->isRegistered<AppStore>())
            return std::make_shared<LedgerViewModel>(std::move(options));
        // The view model reacts to the store's wallet, so it keeps the store alive.
        std::shared_ptr<AppStore> store = where->get<AppStore>();
        options.currentWallet = &store->wallet;
        return keepingAlive(new LedgerViewModel(std::move(options)), store);
    };
    makers.bitbox = [] {
        BitboxViewModel::Options options;
        options.bitcoin = bitcoin();
        return std::make_shared<BitboxViewModel>(std::move(options));
    };
    makers.trezor = [where] {
        TrezorConnectViewModel::Options options;
        options.trezorConnect = where->get<TrezorConnect>();
        options.secureStorage = where->get<SecureStorage>();
        if (where->isRegistered<TrezorSheetPresenter>()) {
            const std::shared_ptr<TrezorSheetPresenter> presenter = where->get<TrezorSheetPresenter>();
            options.presentSheet = [presenter](std::shared_ptr<HardwareWalletDevice> device, WalletType type) {
                if (presenter->present)
                    presenter->present(std::move(device), type);
            };
        }
        options.bitcoin = bitcoin();
        options.monero = monero();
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

void registerHardwareRestoreViewModel(ServiceRegistry& registry) {
    ServiceRegistry* where = &registry;
    // p1 the wallet type to restore; p2 the connection view model of the chosen device.
    registry.registerFactoryParam<WalletHardwareRestoreViewModel, WalletType, std::shared_ptr<HardwareWalletViewModel>>(
        [where](std::optional<WalletType> type, std::optional<std::shared_ptr<HardwareWalletViewModel>> device) {
            const WalletType walletType = type.value_or(WalletType::none);
            return std::make_shared<WalletHardwareRestoreViewModel>(
                walletType, device.value_or(nullptr), where->get<AppStore>(),
                where->get<WalletCreationService>(walletType), where->get<SeedSettingsViewModel>());
        });
}

AppModule hardwareViewModelsModule() {
    AppModule module;
    module.name = "hardware/view_models";
    module.registerServices = [](RegistrySetup& setup) {
        ledger_ethereum::EthereumLedgerApp::installMaker();
        ServiceRegistry& registry = setup.registry();
        registerHardwareViewModels(registry, hardwareViewModelMakers(registry));
        registerHardwareRestoreViewModel(registry);
    };
    return module;
}

} // namespace qv
