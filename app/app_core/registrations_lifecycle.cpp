// Registrations of wallet lifecycle, authentication and app-wide services, in their fixed order.
#include "app_core/deep_link_view_model.h"
#include "app_core/registry_setup.h"
#include "auth/auth_registrations.h"
#include "auth/reset_service.h"
#include "auth/wallet_unlock_registrations.h"
#include "secrets/key_service.h"
#include "settings/advanced_privacy_settings_view_model.h"

namespace qv {

void registerLifecycleAndAuth(RegistrySetup& s) {
    s.row(18, "HardwareWalletViewModel", Lifetime::factory); // p1 HardwareWalletType
    s.row(19, "LedgerViewModel", Lifetime::lazy);
    s.row(20, "BitboxViewModel", Lifetime::lazy);
    s.row(21, "TrezorConnect", Lifetime::lazy);
    s.row(22, "TrezorConnectViewModel", Lifetime::lazy);
    s.registry().registerFactory<KeyService>([&registry = s.registry()] {
        std::shared_ptr<SecureStorage> secure = registry.get<SecureStorage>();
        return std::shared_ptr<KeyService>(new KeyService(*secure), [secure](KeyService* k) { delete k; });
    });
    s.made(23, "KeyService", Lifetime::factory);
    s.row(24, "WalletCreationService", Lifetime::factory); // p1 WalletType
    s.registry().registerFactoryParam<AdvancedPrivacySettingsViewModel, WalletType>(
        [&registry = s.registry()](std::optional<WalletType> type) {
            if (!type)
                throw ServiceRegistryException(QStringLiteral(
                    "AdvancedPrivacySettingsViewModel is looked up with its wallet type as p1"));
            std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
            return std::shared_ptr<AdvancedPrivacySettingsViewModel>(
                new AdvancedPrivacySettingsViewModel(*type, *settings),
                [settings](AdvancedPrivacySettingsViewModel* vm) { delete vm; });
        });
    s.made(25, "AdvancedPrivacySettingsViewModel", Lifetime::factory); // p1 WalletType
    s.row(26, "WalletLoadingService", Lifetime::factory);
    s.row(27, "WalletNewVM", Lifetime::factory); // p1 NewWalletArguments
    // The stored wallet records (WalletInfo.getAll) are read here, once, for AuthService (row 46).
    s.row(28, "WalletManager", Lifetime::factory);
    s.row(29, "WalletGroupsDisplayViewModel", Lifetime::factory); // p1 WalletType
    s.row(30, "WalletUnlockPage \"wallet_unlock_loadable\"",
          Lifetime::factory); // p1 WalletUnlockArguments; p2 closable flag
    s.row(31, "WalletUnlockPage \"wallet_password_login\"", Lifetime::factory);
    s.row(32, "WalletUnlockPage \"wallet_unlock_verifiable\"",
          Lifetime::factory);                      // p1 WalletUnlockArguments; p2 closable flag
    registerWalletUnlockLoadableViewModelRow(s);   // row 33; p1 WalletUnlockArguments (not used)
    registerWalletUnlockVerifiableViewModelRow(s); // row 34; p1 WalletUnlockArguments (not used)
    s.row(35, "WalletHardwareRestoreViewModel",
          Lifetime::factory); // p1 WalletType; p2 HardwareWalletViewModel
    s.row(36, "WalletAddressListViewModel", Lifetime::factory);
    s.row(37, "BalanceViewModel", Lifetime::factory);
    s.row(38, "ExchangeViewModel", Lifetime::factory);
    s.row(39, "TradeMonitor", Lifetime::single);
    s.row(40, "DashboardViewModel", Lifetime::factory);
    s.row(41, "CardCustomizerBloc", Lifetime::factory); // p1 CardCustomizerBlocParams
    s.row(42, "PriceStore", Lifetime::lazy);
    s.row(43, "ChartsBloc", Lifetime::factory);
    s.row(44, "ChartsPage", Lifetime::factory);
    s.row(45, "LightningUsernameBloc", Lifetime::factory);
    registerAuthServiceRow(s);
    s.made(46, "AuthService", Lifetime::factory);
    s.registry().registerFactory<ResetService>([&registry = s.registry()] {
        std::shared_ptr<SecureStorage> secure = registry.get<SecureStorage>();
        std::shared_ptr<AuthenticationStore> auth = registry.get<AuthenticationStore>();
        std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
        return std::shared_ptr<ResetService>(new ResetService(*secure, *auth, *settings),
                                             [secure, auth, settings](ResetService* r) { delete r; });
    });
    s.made(47, "ResetService", Lifetime::factory);
    s.row(48, "AuthViewModel", Lifetime::factory);
    s.row(49, "AuthPage",
          Lifetime::factory); // p1 completion callback (success flag, page state); p2 closable flag
    registerSetup2FAViewModelRow(s);
    s.made(50, "Setup2FAViewModel", Lifetime::lazy);
    s.row(51, "TotpAuthCodePage", Lifetime::factory); // p1 TotpAuthArgumentsModel
    s.registry().registerLazySingleton<LinkViewModel>(
        [&registry = s.registry(), navigatorKey = s.navigatorKey()] {
            return std::make_shared<LinkViewModel>(registry.get<AppStore>(),
                                                   registry.get<AuthenticationStore>(), navigatorKey);
        });
    s.made(52, "LinkViewModel", Lifetime::lazy);
    s.row(53, "LightningUsernamePage", Lifetime::factory); // p1 flag (absent means false)
    s.row(54, "AuthPage \"login\"", Lifetime::factory);
    s.row(55, "BottomSheetService", Lifetime::single);
    // AppStore is looked up here, once, and kept for rows 57, 205 and 206.
    s.row(56, "WalletConnectKeyService", Lifetime::lazy);
    s.row(57, "WalletKitService", Lifetime::lazy);
}

} // namespace qv
