#pragma once
// The seed options for the next created or restored wallet: the seed types, kept as app-wide settings,
// and the passphrase, kept in memory by the shared seed settings store.

#include "settings/seed_settings_store.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

namespace qv {

class SeedSettingsViewModel {
public:
    SeedSettingsViewModel(SettingsStore& settingsStore, SeedSettingsStore& seedSettingsStore);

    reactive::Computed<const MoneroSeedType*> moneroSeedType;
    reactive::Computed<const BitcoinSeedType*> bitcoinSeedType;
    reactive::Computed<const NanoSeedType*> nanoSeedType;
    reactive::Computed<std::optional<QString>> passphrase;

    const MoneroSeedType* setMoneroSeedType(const MoneroSeedType* value);
    const BitcoinSeedType* setBitcoinSeedType(const BitcoinSeedType* value);
    const NanoSeedType* setNanoSeedType(const NanoSeedType* value);
    // None clears it.
    std::optional<QString> setPassphrase(std::optional<QString> value);

private:
    SettingsStore& m_settingsStore;
    SeedSettingsStore& m_seedSettingsStore;
};

} // namespace qv
