#include "lifecycle/backup/backup_registrations.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "app_core/exception_handler.h"
#include "app_core/start_up.h"
#include "core/app_database.h"
#include "core/app_directory.h"
#include "core/legacy_token_boxes.h"
#include "core/legacy_wallet_records.h"
#include "lifecycle/backup/backup_view_models.h"
#include "lifecycle/wallet_new_vm.h"
#include "settings/preferences_key.h"
#include "settings/theme_store.h"

namespace qv::backup {

namespace {

QCoro::Task<> runRecordMigrations() {
    const std::shared_ptr<qvbox::BoxStore> store = appBoxStore();
    if (!store)
        co_return;
    co_await performBoxMigration(*store);
    co_await performErc20TokenBoxMigration(*store);
    co_await performSplTokenBoxMigration(*store);
    co_await performTronTokenBoxMigration(*store);
}

std::shared_ptr<BackupServiceV3> makeBackupService(ServiceRegistry& registry) {
    auto secure = registry.get<SecureStorage>();
    auto preferences = registry.get<qvprefs::Preferences>();
    auto keys = registry.get<KeyService>();
    BackupServiceEnvironment environment;
    environment.availableWalletTypes = [] { return availableWalletTypes(); };
    environment.runRecordMigrations = runRecordMigrations;
    const PackageInfo package = PackageInfo::fromPlatform();
    return std::shared_ptr<BackupServiceV3>(
        new BackupServiceV3(
            *secure, *preferences, [] { return registrySetup().boxes().transactionDescriptions; }, *keys,
            std::move(environment), getAppDir().absolutePath(), {package.appName, package.appVersion},
            runningApplication(registry, registrySetup().navigatorKey())),
        [secure, preferences, keys](BackupServiceV3* s) { delete s; });
}

} // namespace

LiveApplication runningApplication(ServiceRegistry& registry, QPointer<QObject> navigatorKey) {
    LiveApplication live;
    live.closeCurrentWallet = [&registry]() -> QCoro::Task<> {
        const std::shared_ptr<AppStore> appStore = registry.get<AppStore>();
        const std::shared_ptr<WalletBase> wallet = appStore->wallet.get();
        if (!wallet)
            co_return;
        co_await wallet->close(false);
        reactive::runInAction([&] { appStore->wallet.set(nullptr); });
    };
    live.closeStorage = [] {
        if (const std::shared_ptr<qvbox::BoxStore> store = appBoxStore())
            store->closeAll();
        closeAppDatabase();
    };
    live.reopenStorage = [&registry, navigatorKey]() -> QCoro::Task<> {
        StartUpEnvironment environment;
        environment.secureStorage = registry.get<SecureStorage>();
        environment.modules = registrySetup().firstArgs().modules;
        environment.navigatorKey = navigatorKey;
        environment.setWindowSize = false;
        environment.preferences = registry.get<qvprefs::Preferences>();
        environment.goOnline = false;
        (void)co_await startUp(std::move(environment));
    };
    return live;
}

QCoro::Task<> bringRestoredAppOnline(ServiceRegistry& registry, QPointer<QObject> navigatorKey) {
    const std::shared_ptr<qvprefs::Preferences> preferences = registry.get<qvprefs::Preferences>();
    if (preferences->getString(PreferencesKey::currentWalletName).has_value())
        registry.get<AuthenticationStore>()->installed();
    if (registry.get<SettingsStore>()->currentBuiltinTor.get())
        co_return;
    co_await bootstrapOnline(navigatorKey, true);
}

AppModule backupModule() {
    AppModule module;
    module.name = "backup";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        registry.registerFactory<BackupServiceV3>([&registry] { return makeBackupService(registry); });
        registry.registerLazySingleton<EditBackupPasswordViewModel>([&registry] {
            return std::make_shared<EditBackupPasswordViewModel>(registry.get<SecureStorage>());
        });
        registry.registerFactory<BackupViewModel>([&registry] {
            std::shared_ptr<BackupServiceV3> service = registry.get<BackupServiceV3>();
            return std::make_shared<BackupViewModel>(
                registry.get<SecureStorage>(),
                [service](QString password) { return service->exportBackupFileV3(std::move(password)); },
                registry.get<EditBackupPasswordViewModel>());
        });
        registry.registerFactory<RestoreFromBackupViewModel>([&registry, &setup] {
            std::shared_ptr<BackupServiceV3> service = registry.get<BackupServiceV3>();
            RestoreEnvironment environment;
            environment.importBackupFile = [service](QString file, QString password, bool check) {
                return service->importBackupFile(std::move(file), std::move(password), check);
            };
            environment.reinitialize = [&registry, &setup] {
                return bringRestoredAppOnline(registry, setup.navigatorKey());
            };
            environment.reloadSettings = [&registry] { return registry.get<SettingsStore>()->reload(); };
            environment.loadSavedThemeFromBackup = [&registry] {
                registry.get<ThemeStore>()->loadSavedTheme(true);
            };
            environment.appStore = registry.get<AppStore>();
            environment.authenticationStore = registry.get<AuthenticationStore>();
            return std::make_shared<RestoreFromBackupViewModel>(std::move(environment));
        });
    };
    return module;
}

} // namespace qv::backup
