#include "app_core/privacy_settings_view_model.h"

namespace qv {

PrivacySettingsViewModel::PrivacySettingsViewModel(SettingsStore& s, std::shared_ptr<WalletBase> wallet,
                                                   BitcoinSettingsProxy* bitcoin)
    : isAutoGenerateSubaddressesEnabled(
          [&s] { return s.autoGenerateSubaddressStatus.get() != AutoGenerateSubaddressStatus::disabled; }),
      shouldSaveRecipientAddress([&s] { return s.shouldSaveRecipientAddress.get(); }),
      usePayjoin([&s] { return s.usePayjoin.get(); }), canUsePayjoin([] { return false; }),
      canUseLightning([w = wallet.get(), bitcoin] { return bitcoin && bitcoin->hasLightningSupport(*w); }),
      useLightning([w = wallet.get(), bitcoin] {
          return bitcoin && w->type() == WalletType::bitcoin && bitcoin->useLightning(*w);
      }),
      m_settingsStore(s), m_wallet(std::move(wallet)), m_bitcoin(bitcoin) {}

bool PrivacySettingsViewModel::isAutoGenerateSubaddressesVisible() const {
    switch (m_wallet->type()) {
    case WalletType::monero:
    case WalletType::wownero:
    case WalletType::bitcoin:
    case WalletType::litecoin:
    case WalletType::bitcoinCash:
    case WalletType::dogecoin:
    case WalletType::decred:
        return true;
    default:
        return false;
    }
}

void PrivacySettingsViewModel::setUseLightning(bool value) {
    // Only wallets of the Electrum engine have the flag; the proxy leaves all but Bitcoin unchanged.
    const WalletType type = m_wallet->type();
    const bool electrum = type == WalletType::bitcoin || type == WalletType::litecoin ||
                          type == WalletType::bitcoinCash || type == WalletType::dogecoin;
    if (m_bitcoin && electrum)
        reactive::runInAction([&] { m_bitcoin->updateUseLightning(*m_wallet, value); });
}

void PrivacySettingsViewModel::setUsePayjoin(bool value) {
    reactive::runInAction([&] { m_settingsStore.usePayjoin.set(value); });
    // Payjoin exists for Bitcoin wallets only; the start-up runs on by itself.
    if (m_bitcoin && m_wallet->type() == WalletType::bitcoin) {
        [[maybe_unused]] auto started = m_bitcoin->updatePayjoinState(*m_wallet, value);
    }
}

bool PrivacySettingsViewModel::setShouldSaveRecipientAddress(bool value) {
    reactive::runInAction([&] { m_settingsStore.shouldSaveRecipientAddress.set(value); });
    return value;
}

void PrivacySettingsViewModel::setAutoGenerateSubaddresses(bool value) {
    reactive::runInAction([&] {
        m_wallet->setEnabledAutoGenerateSubaddress(value);
        m_settingsStore.autoGenerateSubaddressStatus.set(value ? AutoGenerateSubaddressStatus::enabled
                                                               : AutoGenerateSubaddressStatus::disabled);
    });
}

} // namespace qv
