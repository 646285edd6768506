#include "settings/settings_registrations.h"

#include "settings/advanced_privacy_settings_view_model.h"
#include "settings/seed_settings_store.h"
#include "settings/settings_store.h"
#include "settings/theme_store.h"

#include <prefs/preferences.h>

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

} // namespace

void registerThemeStore(ServiceRegistry& registry) {
    registry.registerSingletonAsync<ThemeStore>([&registry] { return loadThemeStore(&registry); });
}

void registerSettingsServices(ServiceRegistry& registry) {
    registry.registerSingleton(std::make_shared<SeedSettingsStore>());
    registry.registerFactoryParam<AdvancedPrivacySettingsViewModel, WalletType>(
        [&registry](std::optional<WalletType> type) {
            if (!type)
                throw ServiceRegistryException(QStringLiteral(
                    "AdvancedPrivacySettingsViewModel is looked up with its wallet type as p1"));
            std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
            return std::shared_ptr<AdvancedPrivacySettingsViewModel>(
                new AdvancedPrivacySettingsViewModel(*type, *settings),
                [settings](AdvancedPrivacySettingsViewModel* vm) { delete vm; });
        });
}

} // namespace qv
