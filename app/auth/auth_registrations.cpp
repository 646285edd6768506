#include "auth/auth_registrations.h"

#include "app_core/app_store.h"
#include "app_core/start_up.h"
#include "auth/auth_service.h"
#include "auth/biometric_auth.h"
#include "auth/reset_service.h"
#include "auth/security_settings_view_model.h"
#include "auth/setup_2fa_view_model.h"
#include "core/app_directory.h"
#include "settings/theme_store.h"

namespace qv {

namespace {

QCoro::Task<std::shared_ptr<ThemeStore>> loadThemeStore(ServiceRegistry* registry) {
    std::shared_ptr<qvprefs::Preferences> preferences = co_await registry->getAsync<qvprefs::Preferences>();
    // The store reads the preferences through a plain pointer: keep them alive with it.
    std::shared_ptr<ThemeStore> store(new ThemeStore(&platformBrightness),
                                      [preferences](ThemeStore* s) { delete s; });
    store->loadThemePreferences(*preferences);
    co_return store;
}

// A close that fails leaves the wallet current and reaches the wipe, which is then finished at the next
// start.
QCoro::Task<> closeCurrentWallet(std::shared_ptr<AppStore> appStore) {
    const std::shared_ptr<WalletBase> wallet = appStore->wallet.get();
    if (!wallet)
        co_return;
    co_await wallet->close(false);
    reactive::runInAction([&] { appStore->wallet.set(nullptr); });
}

std::shared_ptr<AuthService> makeAuthService(ServiceRegistry& registry,
                                             const QPointer<QObject>& navigatorKey) {
    auto secure = registry.get<SecureStorage>();
    auto preferences = registry.get<qvprefs::Preferences>();
    auto settings = registry.get<SettingsStore>();
    auto authentication = registry.get<AuthenticationStore>();
    auto reset = registry.get<ResetService>();
    AuthServiceEnvironment environment;
    environment.wipe = applicationWipeTargets(getAppDir(), preferences->filePath());
    // An open wallet left current would go on syncing and saving its files into the wiped directory.
    environment.wipe.closeCurrentWallet = [appStore = registry.get<AppStore>()] {
        return closeCurrentWallet(appStore);
    };
    // The root navigator offers the navigation the service drives; none before the window exists.
    environment.navigator = dynamic_cast<AuthNavigator*>(navigatorKey.data());
    return std::shared_ptr<AuthService>(
        new AuthService(*secure, *preferences, *settings, *authentication, *reset, std::move(environment)),
        [secure, preferences, settings, authentication, reset](AuthService* s) { delete s; });
}

} // namespace

void registerThemeStoreRow(RegistrySetup& s) {
    s.registry().registerSingletonAsync<ThemeStore>(
        [registry = &s.registry()] { return loadThemeStore(registry); });
}

void registerAuthServiceRow(RegistrySetup& s) {
    s.registry().registerFactory<AuthService>(
        [&s] { return makeAuthService(s.registry(), s.navigatorKey()); });
}

void registerSetup2FAViewModelRow(RegistrySetup& s) {
    s.registry().registerLazySingleton<Setup2FAViewModel>([&registry = s.registry()] {
        auto settings = registry.get<SettingsStore>();
        auto preferences = registry.get<qvprefs::Preferences>();
        auto auth = registry.get<AuthService>();
        return std::shared_ptr<Setup2FAViewModel>(
            new Setup2FAViewModel(*settings, *preferences, *auth),
            [settings, preferences, auth](Setup2FAViewModel* vm) { delete vm; });
    });
}

void registerSecuritySettingsViewModelRow(RegistrySetup& s) {
    s.registry().registerFactory<SecuritySettingsViewModel>([&registry = s.registry()] {
        auto settings = registry.get<SettingsStore>();
        auto auth = registry.get<AuthService>();
        BiometricAuth biometrics(
            std::shared_ptr<qvbio::LocalAuthentication>(qvbio::systemLocalAuthentication()));
        return std::shared_ptr<SecuritySettingsViewModel>(
            new SecuritySettingsViewModel(*settings, *auth, std::move(biometrics)),
            [settings, auth](SecuritySettingsViewModel* vm) { delete vm; });
    });
}

} // namespace qv
