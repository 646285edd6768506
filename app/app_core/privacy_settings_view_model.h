#pragma once
// The privacy settings page of the current wallet: automatic new receive addresses, saving recipient
// addresses, payjoin and Lightning. The wallet is fixed at construction.

#include "app_core/bitcoin_settings_proxy.h"
#include "app_core/settings_store.h"
#include "core/wallet_base.h"

#include <qvreactive/reactive.h>

#include <memory>

namespace qv {

class PrivacySettingsViewModel {
public:
    // bitcoin may be null (no Electrum engine in the build).
    PrivacySettingsViewModel(SettingsStore& settingsStore, std::shared_ptr<WalletBase> wallet,
                             BitcoinSettingsProxy* bitcoin);

    reactive::Computed<bool> isAutoGenerateSubaddressesEnabled;
    reactive::Computed<bool> shouldSaveRecipientAddress;
    reactive::Computed<bool> usePayjoin;
    reactive::Computed<bool> canUsePayjoin;
    reactive::Computed<bool> canUseLightning;
    reactive::Computed<bool> useLightning;

    bool isMoneroWallet() const { return m_wallet->type() == WalletType::monero; }
    bool isAutoGenerateSubaddressesVisible() const;

    void setUseLightning(bool value);
    void setUsePayjoin(bool value);
    bool setShouldSaveRecipientAddress(bool value);
    void setAutoGenerateSubaddresses(bool value);

private:
    SettingsStore& m_settingsStore;
    std::shared_ptr<WalletBase> m_wallet;
    BitcoinSettingsProxy* m_bitcoin;
};

} // namespace qv
