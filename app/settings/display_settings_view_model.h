#pragma once
// The display settings page: language, fiat currency, Bitcoin amount unit, sync progress form, the
// trade button, the address-book popup and the marketplace card. Every value comes from the settings
// store and every action writes one of its fields, which the store persists.

#include "core/wallet_type.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <functional>
#include <optional>

namespace qv {

class DisplaySettingsViewModel {
public:
    // currentWalletType reads the app-wide store's current wallet (none without one); it is read inside
    // a computed value, so an observable it reads re-evaluates the values that depend on it.
    DisplaySettingsViewModel(SettingsStore& settingsStore,
                             std::function<std::optional<WalletType>()> currentWalletType);

    reactive::Computed<QString> languageCode;
    reactive::Computed<const FiatCurrency*> fiatCurrency;
    reactive::Computed<bool> disabledFiatApiMode;
    reactive::Computed<const BitcoinAmountDisplayMode*> displayAmountsInSatoshi;
    reactive::Computed<bool> showDisplayAmountsInSatoshiSetting;
    reactive::Computed<SyncStatusDisplayMode> syncStatusDisplayMode;
    reactive::Computed<bool> disableTradeOption;
    reactive::Computed<bool> showAddressBookPopup;
    reactive::Computed<bool> shouldShowMarketPlaceInDashboard;

    void onLanguageSelected(const QString& code);
    const FiatCurrency* setFiatCurrency(const FiatCurrency* value);
    const BitcoinAmountDisplayMode* setDisplayAmountsInSatoshi(const BitcoinAmountDisplayMode* value);
    SyncStatusDisplayMode setSyncStatusDisplayMode(SyncStatusDisplayMode value);
    bool setDisableTradeOption(bool value);
    bool setShowAddressBookPopup(bool value);
    void setShouldShowMarketPlaceInDashbaord(bool value);

private:
    SettingsStore& m_settingsStore;
};

} // namespace qv
