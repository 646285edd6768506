#pragma once
// The advanced-settings step of creating or restoring a wallet: which options the wallet type offers
// (passphrase, seed types, seed length, Blink protection) and the app-wide privacy choices offered
// there too. The choices are written to the settings store at once, whether or not the wallet is made.

#include "core/wallet_type.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

namespace qv {

class AdvancedPrivacySettingsViewModel {
public:
    AdvancedPrivacySettingsViewModel(WalletType walletType, SettingsStore& settingsStore);

    const WalletType walletType;

    reactive::Computed<const ExchangeApiMode*> exchangeStatus;
    reactive::Computed<const FiatApiMode*> fiatApiMode;
    reactive::Computed<bool> disableBulletin;
    reactive::Computed<bool> useBlinkProtection;
    reactive::Computed<SeedPhraseLength> seedPhraseLength;
    reactive::Computed<bool> addCustomNode;
    reactive::Computed<bool> hasSeedPhraseLengthOption;

    bool hasPassphraseOption() const;
    bool isNanoSeedTypeOptionsEnabled() const { return walletType == WalletType::nano; }
    bool isBitcoinSeedTypeOptionsEnabled() const {
        return walletType == WalletType::bitcoin || walletType == WalletType::litecoin;
    }
    bool isMoneroSeedTypeOptionsEnabled() const {
        return walletType == WalletType::monero || walletType == WalletType::wownero;
    }
    // Only EVM chains whose transactions Blink protects: Ethereum and Base.
    bool canUseBlinkProtection() const;

    bool setUseBlinkProtection(bool value);
    bool setDisableBulletin(bool value);
    SeedPhraseLength setSeedPhraseLength(SeedPhraseLength value);
    const ExchangeApiMode* setExchangeApiMode(const ExchangeApiMode* value);
    const FiatApiMode* setFiatApiMode(const FiatApiMode* value);
    bool toggleAddCustomNode();

private:
    SettingsStore& m_settingsStore;
    reactive::Observable<bool> m_addCustomNode{false};
};

} // namespace qv
