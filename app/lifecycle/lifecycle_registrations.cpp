#include "lifecycle/lifecycle_registrations.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "lifecycle/proxy_access.h"
#include "lifecycle/rescan_view_model.h"
#include "lifecycle/wallet_creation_service.h"
#include "lifecycle/wallet_edit_view_models.h"
#include "lifecycle/wallet_keys_view_model.h"
#include "lifecycle/wallet_list_view_model.h"
#include "lifecycle/wallet_manager.h"
#include "lifecycle/wallet_new_vm.h"
#include "lifecycle/wallet_rename.h"
#include "lifecycle/wallet_seed_view_model.h"
#include "proxies/wallet_service_table.h"
#include "secrets/key_service.h"
#include "settings/seed_settings_store.h"
#include "settings/seed_settings_view_model.h"

namespace qv {

namespace {

std::shared_ptr<CorruptedSeedsPresenter>& presenterSlot() {
    static std::shared_ptr<CorruptedSeedsPresenter> presenter;
    return presenter;
}

std::shared_ptr<SeedSettingsViewModel> makeSeedSettings(ServiceRegistry& registry) {
    auto settings = registry.get<SettingsStore>();
    auto seeds = registry.get<SeedSettingsStore>();
    return std::shared_ptr<SeedSettingsViewModel>(
        new SeedSettingsViewModel(*settings, *seeds),
        [settings, seeds](SeedSettingsViewModel* vm) { delete vm; });
}

std::shared_ptr<WalletCreationService> makeCreationService(RegistrySetup& s, WalletType type) {
    // No service is bound to "none": asking for one is a programming error.
    if (type == WalletType::none)
        throwUnexpectedType(type);
    ServiceRegistry& registry = s.registry();
    return std::make_shared<WalletCreationService>(type, registry.get<qvprefs::Preferences>(),
                                                   registry.get<SettingsStore>(), registry.get<KeyService>(),
                                                   registryWalletServices(s));
}

void registerLifecycleServices(RegistrySetup& s) {
    ServiceRegistry& registry = s.registry();
    // A new loading service per lookup; the dialogs wait for the user to be let in.
    registry.registerFactory<WalletLoadingService>([&s] {
        ServiceRegistry& r = s.registry();
        WalletLoadingEnvironment environment;
        environment.preferences = r.get<qvprefs::Preferences>();
        environment.keyService = r.get<KeyService>();
        environment.walletServices = registryWalletServices(s);
        environment.authentication = r.get<AuthenticationStore>();
        environment.presenter = presenterSlot();
        return std::make_shared<WalletLoadingService>(std::move(environment));
    });
    // The seed options of the next wallet; every lookup is a view over the same two stores.
    registry.registerFactory<SeedSettingsViewModel>([&registry] { return makeSeedSettings(registry); });
    registry.registerFactory<WalletManager>(
        [&registry] { return std::make_shared<WalletManager>(registry.get<qvprefs::Preferences>()); });
    // p1 the wallet type the service is bound to.
    registry.registerFactoryParam<WalletCreationService, WalletType>([&s](std::optional<WalletType> type) {
        return makeCreationService(s, type.value_or(WalletType::none));
    });
    // p1 the arguments of "/new_wallet".
    registry.registerFactoryParam<WalletNewVM, NewWalletArguments>(
        [&s](std::optional<NewWalletArguments> args) {
            const NewWalletArguments arguments = args.value_or(NewWalletArguments{});
            ServiceRegistry& r = s.registry();
            auto vm = std::make_shared<WalletNewVM>(
                arguments, r.get<AppStore>(), makeCreationService(s, arguments.type), makeSeedSettings(r));
            return vm;
        });
    // p1 the wallet type; p2 a scanned record and the hardware wallet type (both may be absent).
    registry.registerFactoryParam<WalletRestoreViewModel, WalletType, WalletRestoreArguments>(
        [&s](std::optional<WalletType> type, std::optional<WalletRestoreArguments> args) {
            const WalletType walletType = type.value_or(WalletType::none);
            const WalletRestoreArguments arguments = args.value_or(WalletRestoreArguments{});
            ServiceRegistry& r = s.registry();
            return std::make_shared<WalletRestoreViewModel>(
                walletType, arguments.restoredWallet, arguments.hardwareWalletType, r.get<AppStore>(),
                makeCreationService(s, walletType), makeSeedSettings(r));
        });
    // One list for the application, made on first use with a loading service and manager of its own.
    registry.registerLazySingleton<WalletListViewModel>([&registry] {
        return std::make_shared<WalletListViewModel>(registry.get<AppStore>(), registry.get<SettingsStore>(),
                                                     registry.get<WalletLoadingService>(),
                                                     registry.get<WalletManager>());
    });
    registry.registerFactory<WalletSwitcherViewModel>([&registry] {
        return std::make_shared<WalletSwitcherViewModel>(registry.get<AppStore>(),
                                                         registry.get<WalletLoadingService>());
    });
    registry.registerFactory<WalletEditViewModel>([&s] {
        ServiceRegistry& r = s.registry();
        return std::make_shared<WalletEditViewModel>(r.get<WalletListViewModel>(),
                                                     r.get<WalletLoadingService>(), r.get<WalletManager>(),
                                                     registryWalletServices(s), r.get<KeyService>());
    });
    // The keys, seed and rescan pages work on the wallet current when they are opened.
    registry.registerFactory<WalletKeysViewModel>(
        [&registry] { return std::make_shared<WalletKeysViewModel>(registry.get<AppStore>()); });
    registry.registerFactory<WalletSeedViewModel>([&registry] {
        return std::make_shared<WalletSeedViewModel>(registry.get<AppStore>()->wallet.get());
    });
    registry.registerFactory<RescanViewModel>(
        [&registry] { return std::make_shared<RescanViewModel>(registry.get<AppStore>()->wallet.get()); });
    // p1 the type of the wallet being created.
    registry.registerFactoryParam<WalletGroupsDisplayViewModel, WalletType>(
        [&registry](std::optional<WalletType> type) {
            return std::make_shared<WalletGroupsDisplayViewModel>(
                registry.get<AppStore>(), registry.get<WalletLoadingService>(), registry.get<WalletManager>(),
                type.value_or(WalletType::none));
        });
    // p1 the candidate derivations.
    registry.registerFactoryParam<WalletRestoreChooseDerivationViewModel, QList<DerivationInfo>>(
        [](std::optional<QList<DerivationInfo>> infos) {
            return std::make_shared<WalletRestoreChooseDerivationViewModel>(
                infos.value_or(QList<DerivationInfo>{}));
        });
}

} // namespace

void setCorruptedSeedsPresenter(std::shared_ptr<CorruptedSeedsPresenter> presenter) {
    presenterSlot() = std::move(presenter);
}

WalletServiceFactory registryWalletServices(RegistrySetup& setup) {
    return [&setup](WalletType type) {
        const RegistryBoxes& boxes = setup.boxes();
        return createWalletServiceFor(type, WalletServiceInputs{boxes.unspentCoinsInfo, boxes.payjoinSessions,
                                                                SettingsStore::walletPasswordDirectInput});
    };
}

void setLifecycleReactions(AppReactionEnvironment& environment) {
    // The services in named locals: GCC 12 destroys temporaries inside a co_await expression twice.
    environment.loadCurrentWallet = []() -> QCoro::Task<> {
        ServiceRegistry& registry = serviceRegistry();
        const std::shared_ptr<qvprefs::Preferences> preferences = registry.get<qvprefs::Preferences>();
        const std::shared_ptr<WalletLoadingService> loading = registry.get<WalletLoadingService>();
        const std::shared_ptr<AppStore> store = registry.get<AppStore>();
        co_await loadCurrentWallet(preferences, loading, store);
    };
    environment.requireHardwareWalletConnection = []() -> QCoro::Task<bool> {
        ServiceRegistry& registry = serviceRegistry();
        const std::shared_ptr<qvprefs::Preferences> preferences = registry.get<qvprefs::Preferences>();
        const std::shared_ptr<WalletLoadingService> loading = registry.get<WalletLoadingService>();
        co_return co_await currentWalletRequiresHardwareConnection(preferences, loading);
    };
}

AppModule lifecycleModule() {
    AppModule module;
    module.name = "lifecycle";
    module.registerServices = registerLifecycleServices;
    module.finishInterruptedRename = [](const QDir& appDir, std::shared_ptr<qvprefs::Preferences> preferences,
                                        std::shared_ptr<SecureStorage> secure) -> QCoro::Task<> {
        KeyService keys(*secure);
        // Awaited apart from the condition: g++ 12 never frees a task awaited inside an if's condition.
        const bool settled = co_await finishInterruptedRename(appDir, keys, *preferences);
        if (settled)
            printV(QStringLiteral("A wallet rename cut short at the last run was settled"));
        co_await removeRenameLeftovers(keys);
    };
    return module;
}

} // namespace qv
