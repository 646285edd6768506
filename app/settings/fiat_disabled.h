#pragma once
// Whether fiat values are off: the fiat API mode is Disabled. Balances, fees and the send form all
// answer it the same way; read inside a computed value it follows the setting.

#include "settings/settings_store.h"

namespace qv {

inline bool isFiatDisabled(const SettingsStore& settingsStore) {
    return settingsStore.fiatApiMode.get() == &FiatApiMode::disabled();
}

} // namespace qv
