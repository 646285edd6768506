#include "settings/display_settings_view_model.h"

namespace qv {

DisplaySettingsViewModel::DisplaySettingsViewModel(
    SettingsStore& s, std::function<std::optional<WalletType>()> currentWalletType)
    : languageCode([&s] { return s.languageCode.get(); }),
      fiatCurrency([&s] { return s.fiatCurrency.get(); }),
      disabledFiatApiMode([&s] { return s.fiatApiMode.get() == &FiatApiMode::disabled(); }),
      displayAmountsInSatoshi([&s] { return s.displayAmountsInSatoshi.get(); }),
      showDisplayAmountsInSatoshiSetting(
          [type = std::move(currentWalletType)] { return type && type() == WalletType::bitcoin; }),
      syncStatusDisplayMode([&s] { return s.syncStatusDisplayMode.get(); }),
      disableTradeOption([&s] { return s.disableTradeOption.get(); }),
      showAddressBookPopup([&s] { return s.showAddressBookPopupEnabled.get(); }),
      shouldShowMarketPlaceInDashboard([&s] { return s.shouldShowMarketPlaceInDashboard.get(); }),
      m_settingsStore(s) {}

void DisplaySettingsViewModel::onLanguageSelected(const QString& code) {
    reactive::runInAction([&] { m_settingsStore.languageCode.set(code); });
}

const FiatCurrency* DisplaySettingsViewModel::setFiatCurrency(const FiatCurrency* value) {
    reactive::runInAction([&] { m_settingsStore.fiatCurrency.set(value); });
    return value;
}

const BitcoinAmountDisplayMode*
DisplaySettingsViewModel::setDisplayAmountsInSatoshi(const BitcoinAmountDisplayMode* value) {
    reactive::runInAction([&] { m_settingsStore.displayAmountsInSatoshi.set(value); });
    return value;
}

SyncStatusDisplayMode DisplaySettingsViewModel::setSyncStatusDisplayMode(SyncStatusDisplayMode value) {
    reactive::runInAction([&] { m_settingsStore.syncStatusDisplayMode.set(value); });
    return value;
}

bool DisplaySettingsViewModel::setDisableTradeOption(bool value) {
    reactive::runInAction([&] { m_settingsStore.disableTradeOption.set(value); });
    return value;
}

bool DisplaySettingsViewModel::setShowAddressBookPopup(bool value) {
    reactive::runInAction([&] { m_settingsStore.showAddressBookPopupEnabled.set(value); });
    return value;
}

void DisplaySettingsViewModel::setShouldShowMarketPlaceInDashbaord(bool value) {
    reactive::runInAction([&] { m_settingsStore.shouldShowMarketPlaceInDashboard.set(value); });
}

} // namespace qv
