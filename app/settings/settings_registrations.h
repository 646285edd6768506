#pragma once
// What the settings module registers: the theme store before the settings load, and the seed settings
// and the settings view models once the settings store is in.

#include "core_services/service_registry.h"

namespace qv {

// The theme store: an asynchronous single instance, ready once its saved theme is loaded from the
// registered preferences store. Start-up waits for it before the app store is built over it.
void registerThemeStore(ServiceRegistry& registry);

// The seed settings store (one instance) and AdvancedPrivacySettingsViewModel (a new one per lookup,
// with its wallet type as p1). Needs the SettingsStore registered before either is looked up.
void registerSettingsServices(ServiceRegistry& registry);

} // namespace qv
