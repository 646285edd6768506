#include "app_core/registry_setup.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "app_core/deep_link_view_model.h"
#include "app_core/fiat_conversion_store.h"
#include "app_core/wallet_service_registration.h"
#include "secrets/secrets_registrations.h"
#include "settings/settings_registrations.h"
#include "settings/theme_store.h"

namespace qv {

QCoro::Task<> RegistrySetup::setup(RegistrySetupArgs args) {
    // 1. The boxes are replaced at every call; single instances over a box follow them.
    m_boxes = args.boxes;
    if (m_setupDone) {
        for (const auto& rebind : m_rebinders)
            rebind(m_boxes);
    }

    // 2. The preferences store, the secure store and the theme store come first: loading the
    //    settings needs the first two.
    if (!m_setupDone) {
        m_navigatorKey = args.navigatorKey;
        m_firstArgs = args;
        // Factories read the boxes of the latest set-up, never these.
        m_firstArgs.boxes = {};
        registerPlatformStores();
    }

    // 3. The settings are loaded at every call; after a restore the registered store stays and the
    //    restore flow reloads it in place.
    std::shared_ptr<qvprefs::Preferences> preferences = co_await m_registry.getAsync<qvprefs::Preferences>();
    std::shared_ptr<SecureStorage> secure = m_registry.get<SecureStorage>();
    SettingsEnvironment environment = args.settings;
    environment.preferences = preferences.get();
    environment.secureStorage = secure.get();
    std::unique_ptr<SettingsStore> loaded = co_await SettingsStore::load(std::move(environment));
    if (m_setupDone)
        co_return;
    // The store reads the preferences and the secure store through plain pointers: keep both alive.
    SettingsStore* raw = loaded.release();
    std::shared_ptr<SettingsStore> settings(raw, [preferences, secure](SettingsStore* s) { delete s; });

    // 4. Everything else once the theme store is ready: the app-wide stores, which single instances
    //    are built from, then the services of the modules below this one, then the modules above it
    //    in their order. A module's single instances are built from what is registered before it.
    co_await m_registry.waitForAsyncSingles();
    registerAppStores(std::move(settings));
    registerSecretsServices(m_registry);
    registerSettingsServices(m_registry);
    registerWalletServices(*this);
    // Deep links navigate by themselves through the root navigator; made at their first use.
    m_registry.registerLazySingleton<LinkViewModel>([&registry = m_registry, navigatorKey = m_navigatorKey] {
        return std::make_shared<LinkViewModel>(registry.get<AppStore>(), registry.get<AuthenticationStore>(),
                                               navigatorKey);
    });
    for (const AppModule& module : m_firstArgs.modules) {
        if (module.registerServices)
            module.registerServices(*this);
    }

    // 5. From now on a set-up only replaces the boxes and loads the settings.
    m_setupDone = true;
}

void RegistrySetup::registerPlatformStores() {
    m_registry.registerSingletonAsync<qvprefs::Preferences>(m_firstArgs.openPreferences);
    m_registry.registerSingleton<SecureStorage>(m_firstArgs.secureStorage);
    registerThemeStore(m_registry);
}

void RegistrySetup::registerAppStores(std::shared_ptr<SettingsStore> settings) {
    m_registry.registerSingleton(std::make_shared<AuthenticationStore>());
    m_registry.registerSingleton<SettingsStore>(std::move(settings));
    m_registry.registerSingleton(std::make_shared<AppStore>(m_registry.get<AuthenticationStore>(),
                                                            m_registry.get<SettingsStore>(),
                                                            m_registry.get<ThemeStore>()));
    m_registry.registerSingleton(std::make_shared<FiatConversionStore>());
}

RegistrySetup& registrySetup() {
    static RegistrySetup setup(serviceRegistry());
    return setup;
}

} // namespace qv
