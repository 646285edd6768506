// Registrations of the application's stores, in their fixed order.
#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "app_core/fiat_conversion_store.h"
#include "app_core/registry_setup.h"
#include "auth/auth_registrations.h"
#include "settings/seed_settings_store.h"

namespace qv {

// The preferences store, the secure store and the theme store.
void registerPlatformStores(RegistrySetup& s) {
    s.registry().registerSingletonAsync<qvprefs::Preferences>(s.firstArgs().openPreferences);
    s.made(1, "the preferences store", Lifetime::asyncSingle);
    s.registry().registerSingleton<SecureStorage>(s.firstArgs().secureStorage);
    s.made(2, "SecureStorage", Lifetime::single);
    // Ready once its saved theme is loaded; the set-up waits for it before the next block.
    registerThemeStoreRow(s);
    s.made(3, "ThemeStore", Lifetime::asyncSingle);
}

// The settings store (loaded just before) and the app-wide stores and filters.
void registerAppStores(RegistrySetup& s) {
    s.registry().registerSingleton(std::make_shared<AuthenticationStore>());
    s.made(4, "AuthenticationStore", Lifetime::single);
    s.row(5, "WalletListStore", Lifetime::single);
    s.registry().registerSingleton<SettingsStore>(s.loadedSettings);
    s.made(6, "SettingsStore", Lifetime::single);
    s.registry().registerSingleton(std::make_shared<AppStore>(s.registry().get<AuthenticationStore>(),
                                                              s.registry().get<SettingsStore>(),
                                                              s.registry().get<ThemeStore>()));
    s.made(7, "AppStore", Lifetime::single);
    s.row(8, "TradesStore", Lifetime::single);
    // Built over ordersSource(); rebinds through followBoxes when a restore reopens the box.
    s.row(9, "OrdersStore", Lifetime::single);
    s.row(10, "BridgeTransfersStore", Lifetime::single);
    s.row(11, "PayjoinTransactionsStore", Lifetime::factory);
    s.row(12, "TradeFilterStore", Lifetime::single);
    s.row(13, "OrderFilterStore", Lifetime::single);
    s.row(14, "TransactionFilterStore", Lifetime::single);
    s.registry().registerSingleton(std::make_shared<FiatConversionStore>());
    s.made(15, "FiatConversionStore", Lifetime::single);
    // Built over anonpayInvoiceInfoSource(); rebinds through followBoxes like row 9.
    s.row(16, "AnonpayTransactionsStore", Lifetime::single);
    s.registry().registerSingleton(std::make_shared<SeedSettingsStore>());
    s.made(17, "SeedSettingsStore", Lifetime::single);
}

} // namespace qv
