#include "settings/advanced_privacy_settings_view_model.h"

#include "core/crypto_currency.h"
#include "core/wallet_type.h"

namespace qv {

AdvancedPrivacySettingsViewModel::AdvancedPrivacySettingsViewModel(WalletType type, SettingsStore& s)
    : walletType(type), exchangeStatus([&s] { return s.exchangeStatus.get(); }),
      fiatApiMode([&s] { return s.fiatApiMode.get(); }),
      disableBulletin([&s] { return s.disableBulletin.get(); }),
      useBlinkProtection([&s] { return s.useBlinkProtection.get(); }),
      seedPhraseLength([&s] { return s.seedPhraseLength.get(); }),
      addCustomNode([this] { return m_addCustomNode.get(); }), hasSeedPhraseLengthOption([type, &s] {
          switch (type) {
          case WalletType::monero:
          case WalletType::none:
          case WalletType::haven:
          case WalletType::wownero:
              return false;
          case WalletType::bitcoin:
          case WalletType::litecoin:
              return s.bitcoinSeedType.get() == &BitcoinSeedType::bip39();
          case WalletType::nano:
          case WalletType::banano:
              return s.nanoSeedType.get() == &NanoSeedType::bip39();
          default:
              return true;
          }
      }),
      m_settingsStore(s) {}

bool AdvancedPrivacySettingsViewModel::hasPassphraseOption() const {
    switch (walletType) {
    case WalletType::nano:
    case WalletType::banano:
    case WalletType::haven:
    case WalletType::none:
        return false;
    default:
        return true;
    }
}

// The send path puts the same bytes on the wire whatever the flag says, so offering it would promise a
// protection the wallet does not give.
bool AdvancedPrivacySettingsViewModel::canUseBlinkProtection() const { return false; }

bool AdvancedPrivacySettingsViewModel::setUseBlinkProtection(bool value) {
    reactive::runInAction([&] { m_settingsStore.useBlinkProtection.set(value); });
    return value;
}

bool AdvancedPrivacySettingsViewModel::setDisableBulletin(bool value) {
    reactive::runInAction([&] { m_settingsStore.disableBulletin.set(value); });
    return value;
}

SeedPhraseLength AdvancedPrivacySettingsViewModel::setSeedPhraseLength(SeedPhraseLength value) {
    reactive::runInAction([&] { m_settingsStore.seedPhraseLength.set(value); });
    return value;
}

const ExchangeApiMode* AdvancedPrivacySettingsViewModel::setExchangeApiMode(const ExchangeApiMode* value) {
    reactive::runInAction([&] { m_settingsStore.exchangeStatus.set(value); });
    return value;
}

const FiatApiMode* AdvancedPrivacySettingsViewModel::setFiatApiMode(const FiatApiMode* value) {
    reactive::runInAction([&] { m_settingsStore.fiatApiMode.set(value); });
    return value;
}

bool AdvancedPrivacySettingsViewModel::toggleAddCustomNode() {
    return reactive::runInAction([&] {
        m_addCustomNode.set(!m_addCustomNode.get());
        return m_addCustomNode.get();
    });
}

} // namespace qv
