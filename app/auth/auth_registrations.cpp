#include "auth/auth_registrations.h"

#include "app_core/app_store.h"
#include "app_core/start_up.h"
#include "auth/auth_service.h"
#include "auth/auth_view_model.h"
#include "auth/biometric_auth.h"
#include "auth/reset_service.h"
#include "auth/security_settings_view_model.h"
#include "auth/setup_2fa_view_model.h"
#include "auth/setup_pin_code_view_model.h"
#include "auth/start_tor_view_model.h"
#include "auth/wallet_unlock_view_model.h"
#include "core/app_directory.h"
#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "settings/preferences_key.h"

namespace qv {

namespace {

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
    return keepingAlive(
        new AuthService(*secure, *preferences, *settings, *authentication, *reset, std::move(environment)),
        secure, preferences, settings, authentication, reset);
}

// Finishes the wipe over throw-away stores: nothing of the registry exists yet, and nothing may read
// the installation before the wipe is through.
QCoro::Task<bool> finishInterruptedWipe(const QDir& appDir, std::shared_ptr<qvprefs::Preferences> preferences,
                                        std::shared_ptr<SecureStorage> secure) {
    if (preferences->getBool(PreferencesKey::duressWipePending) != true)
        co_return false;
    SettingsEnvironment settingsEnvironment;
    settingsEnvironment.preferences = preferences.get();
    settingsEnvironment.secureStorage = secure.get();
    std::unique_ptr<SettingsStore> settings = co_await SettingsStore::load(std::move(settingsEnvironment));
    AuthenticationStore authentication;
    ResetService reset(*secure, authentication, *settings);
    AuthServiceEnvironment environment;
    environment.wipe = applicationWipeTargets(appDir, preferences->filePath());
    AuthService service(*secure, *preferences, *settings, authentication, reset, std::move(environment));
    co_return co_await service.finishInterruptedWipe();
}

QCoro::Task<> resetOnNewInstall(qvprefs::Preferences& preferences) {
    std::shared_ptr<ResetService> reset = serviceRegistry().get<ResetService>();
    co_await reset->resetAuthDataOnNewInstall(preferences);
}

// The start-Tor page's way on: the online part of start-up, over the root navigator.
QCoro::Task<> startOnline(QPointer<QObject> navigatorKey) {
    try {
        co_await bootstrapOnline(navigatorKey, true);
    } catch (...) {
        printV(QStringLiteral("The online start-up failed: ") + describeError(std::current_exception()), {},
               LogLevel::error);
    }
}

void registerAuthServices(RegistrySetup& s) {
    ServiceRegistry& registry = s.registry();
    // The wallet-unlock view models: a new one per lookup, over the preferences, the app store and (for
    // the loadable kind) the wallet-loading service, each looked up then.
    registry.registerFactory<WalletUnlockLoadableViewModel>([&registry] {
        std::shared_ptr<qvprefs::Preferences> preferences = registry.get<qvprefs::Preferences>();
        return keepingAlive(new WalletUnlockLoadableViewModel(*preferences, registry.get<AppStore>(),
                                                              registry.get<WalletLoadingService>()),
                            preferences);
    });
    registry.registerFactory<WalletUnlockVerifiableViewModel>([&registry] {
        std::shared_ptr<qvprefs::Preferences> preferences = registry.get<qvprefs::Preferences>();
        return keepingAlive(new WalletUnlockVerifiableViewModel(*preferences, registry.get<AppStore>()),
                            preferences);
    });
    // A new AuthService per lookup. Its wipe closes the current wallet of the app-wide store and reaches
    // the application directory (as an absolute path, read at lookup), the preferences file and the
    // application database, and it navigates through the root navigator of the first set-up.
    registry.registerFactory<AuthService>([&s] { return makeAuthService(s.registry(), s.navigatorKey()); });
    registry.registerFactory<ResetService>([&registry] {
        std::shared_ptr<SecureStorage> secure = registry.get<SecureStorage>();
        std::shared_ptr<AuthenticationStore> auth = registry.get<AuthenticationStore>();
        std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
        return keepingAlive(new ResetService(*secure, *auth, *settings), secure, auth, settings);
    });
    // One two-factor set-up, made at its first lookup.
    registry.registerLazySingleton<Setup2FAViewModel>([&registry] {
        auto settings = registry.get<SettingsStore>();
        auto preferences = registry.get<qvprefs::Preferences>();
        auto auth = registry.get<AuthService>();
        return keepingAlive(new Setup2FAViewModel(*settings, *preferences, *auth), settings, preferences,
                            auth);
    });
    // A new SecuritySettingsViewModel per lookup, over a new biometric check.
    registry.registerFactory<SecuritySettingsViewModel>([&registry] {
        auto settings = registry.get<SettingsStore>();
        auto auth = registry.get<AuthService>();
        BiometricAuth biometrics(
            std::shared_ptr<qvbio::LocalAuthentication>(qvbio::systemLocalAuthentication()));
        return keepingAlive(new SecuritySettingsViewModel(*settings, *auth, std::move(biometrics)), settings,
                            auth);
    });
    // The PIN page's view model: a new one per lookup, over a new biometric check.
    registry.registerFactory<AuthViewModel>([&registry] {
        return std::make_shared<AuthViewModel>(
            registry.get<AuthService>(), std::make_shared<BiometricAuth>(qvbio::systemLocalAuthentication()),
            registry.get<SettingsStore>());
    });
    // The PIN set-up's view model; p1 whether it sets the duress PIN (absent: not).
    registry.registerFactoryParam<SetupPinCodeViewModel, bool>([&registry](std::optional<bool> duress) {
        return std::make_shared<SetupPinCodeViewModel>(registry.get<SettingsStore>(),
                                                       registry.get<AuthService>(),
                                                       registry.get<SecureStorage>(), duress.value_or(false));
    });
    // The start-Tor page's view model; leaving the page runs the online start-up.
    registry.registerFactory<StartTorViewModel>([&s] {
        std::shared_ptr<SettingsStore> settings = s.registry().get<SettingsStore>();
        std::shared_ptr<AppStore> appStore =
            s.registry().isRegistered<AppStore>() ? s.registry().get<AppStore>() : nullptr;
        StartTorEnvironment env;
        env.bootstrapOnline = [navigatorKey = s.navigatorKey()] {
            [[maybe_unused]] QCoro::Task<> starting = startOnline(navigatorKey);
        };
        return keepingAlive(new StartTorViewModel(*settings, appStore, env), settings);
    });
}

} // namespace

AppModule authModule() {
    AppModule module;
    module.name = "auth";
    module.registerServices = registerAuthServices;
    module.finishInterruptedWipe = finishInterruptedWipe;
    module.resetOnNewInstall = resetOnNewInstall;
    return module;
}

} // namespace qv
