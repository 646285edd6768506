#include "app_core/registry_setup.h"

#include <stdexcept>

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
        m_rows.clear();
        registerPlatformStores(*this);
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
    loadedSettings =
        std::shared_ptr<SettingsStore>(raw, [preferences, secure](SettingsStore* s) { delete s; });

    // 4. Everything else, in order, once the theme store of row 3 is ready. Single instances are
    //    built here from those registered before them.
    co_await m_registry.waitForAsyncSingles();
    registerAppStores(*this);
    registerLifecycleAndAuth(*this);
    registerPagesAndSettings(*this);
    registerServicesAndDetails(*this);

    // 5. From now on a set-up only replaces the boxes and loads the settings.
    m_setupDone = true;
}

void RegistrySetup::advance(int number) {
    const int expected = m_rows.empty() ? 1 : m_rows.back().number + 1;
    if (number != expected)
        throw std::logic_error("registration rows out of order: row " + std::to_string(number) +
                               " where row " + std::to_string(expected) + " belongs");
}

void RegistrySetup::made(int number, const char* type, Lifetime lifetime) {
    advance(number);
    m_rows.push_back({number, QString::fromUtf8(type), lifetime, true});
}

void RegistrySetup::row(int number, const char* type, Lifetime lifetime) {
    advance(number);
    auto provider = m_providers.find(number);
    const bool provided = provider != m_providers.end();
    if (provided)
        provider->second(m_registry);
    m_rows.push_back({number, QString::fromUtf8(type), lifetime, provided});
}

RegistrySetup& registrySetup() {
    static RegistrySetup setup(serviceRegistry());
    return setup;
}

} // namespace qv
