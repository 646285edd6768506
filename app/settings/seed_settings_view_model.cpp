#include "settings/seed_settings_view_model.h"

namespace qv {

SeedSettingsViewModel::SeedSettingsViewModel(SettingsStore& settingsStore,
                                             SeedSettingsStore& seedSettingsStore)
    : moneroSeedType([&settingsStore] { return settingsStore.moneroSeedType.get(); }),
      bitcoinSeedType([&settingsStore] { return settingsStore.bitcoinSeedType.get(); }),
      nanoSeedType([&settingsStore] { return settingsStore.nanoSeedType.get(); }),
      passphrase([&seedSettingsStore] { return seedSettingsStore.passphrase.get(); }),
      m_settingsStore(settingsStore), m_seedSettingsStore(seedSettingsStore) {}

const MoneroSeedType* SeedSettingsViewModel::setMoneroSeedType(const MoneroSeedType* value) {
    reactive::runInAction([&] { m_settingsStore.moneroSeedType.set(value); });
    return value;
}

const BitcoinSeedType* SeedSettingsViewModel::setBitcoinSeedType(const BitcoinSeedType* value) {
    reactive::runInAction([&] { m_settingsStore.bitcoinSeedType.set(value); });
    return value;
}

const NanoSeedType* SeedSettingsViewModel::setNanoSeedType(const NanoSeedType* value) {
    reactive::runInAction([&] { m_settingsStore.nanoSeedType.set(value); });
    return value;
}

std::optional<QString> SeedSettingsViewModel::setPassphrase(std::optional<QString> value) {
    reactive::runInAction([&] { m_seedSettingsStore.passphrase.set(value); });
    return value;
}

} // namespace qv
