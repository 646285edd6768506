// Registrations of pages, receive, send, wallet list, accounts and settings, in their fixed order.
#include "app_core/registry_setup.h"
#include "auth/auth_registrations.h"

namespace qv {

void registerPagesAndSettings(RegistrySetup& s) {
    s.row(58, "NewDashboard", Lifetime::factory);
    s.row(59, "NewHomePage", Lifetime::factory);
    s.row(60, "Setup2FAInfoPage", Lifetime::factory);
    s.row(61, "Setup2FAPage", Lifetime::factory);
    s.row(62, "Setup2FAQRPage", Lifetime::factory);
    s.row(63, "Modify2FAPage", Lifetime::factory);
    s.row(64, "ReceiveOptionViewModel", Lifetime::factory); // p1 ReceivePageOption (may be absent)
    s.row(65, "NewReceivePage",
          Lifetime::factory); // p1 flag (absent means false); p2 CryptoCurrency (may be absent)
    s.row(66, "WalletAddressEditOrCreateViewModel",
          Lifetime::factory);                               // p1 WalletAddressListItem (may be absent)
    s.row(67, "AddressLabelInputPopup", Lifetime::factory); // p1 any value
    s.row(68, "AddressInfoPopup", Lifetime::factory);       // p1 any value
    s.row(69, "ReceiveLabelModal", Lifetime::factory);      // p1 any value
    s.row(70, "SendViewModel", Lifetime::factory);          // p1 UnspentCoinType (may be absent)
    s.row(71, "NewSendPage",
          Lifetime::factory); // p1 SendPageParams (absent means a new SendPageParams with its defaults)
    s.row(72, "WalletListViewModel", Lifetime::lazy);
    s.row(73, "WalletListPage",
          Lifetime::factory); // p1 optional asynchronous callback that receives the page's context
    s.row(74, "WalletEditViewModel", Lifetime::factory); // p1 WalletListViewModel
    s.row(75, "WalletEditPage", Lifetime::factory);      // p1 WalletEditPageArguments
    s.row(76, "MoneroAccountListViewModel", Lifetime::factory);
    s.row(77, "BitcoinAccountListViewModel", Lifetime::factory);
    s.row(78, "WalletAccountListViewModel", Lifetime::factory);
    s.row(79, "MoneroAccountEditOrCreateViewModel",
          Lifetime::factory); // p1 AccountListItem (may be absent)
    s.row(80, "BitcoinAccountEditOrCreateViewModel", Lifetime::factory);
    s.row(81, "DisplaySettingsViewModel", Lifetime::factory);
    s.row(82, "SilentPaymentsSettingsViewModel", Lifetime::factory);
    s.row(83, "MwebSettingsViewModel", Lifetime::factory);
    s.row(84, "PrivacySettingsViewModel", Lifetime::factory);
    s.row(85, "TrocadorExchangeProvider", Lifetime::factory);
    s.row(86, "TrocadorProvidersViewModel", Lifetime::factory);
    s.row(87, "OtherSettingsViewModel", Lifetime::factory);
    registerSecuritySettingsViewModelRow(s);
    s.made(88, "SecuritySettingsViewModel", Lifetime::factory);
    s.row(89, "WalletSeedViewModel", Lifetime::factory);
    s.row(90, "SeedSettingsViewModel", Lifetime::factory);
    s.row(91, "DevMoneroBackgroundSync", Lifetime::factory);
    s.row(92, "DevSharedPreferences", Lifetime::factory);
    s.row(93, "DevSecurePreferences", Lifetime::factory);
    s.row(94, "WalletSeedPage", Lifetime::factory); // p1 flag
    s.row(95, "WalletKeysViewModel", Lifetime::factory);
    s.row(96, "WalletKeysPage", Lifetime::factory);
    s.row(97, "ShowKeysDisclaimerPage", Lifetime::factory);
    s.row(98, "AnimatedURModel", Lifetime::factory);
    s.row(99, "AnimatedURPage", Lifetime::factory);        // p1 map of text to text
    s.row(100, "ContactViewModel", Lifetime::factory);     // p1 ContactRecord (may be absent)
    s.row(101, "ContactListViewModel", Lifetime::factory); // p1 CryptoCurrency (may be absent)
    s.row(102, "ContactListPage",
          Lifetime::factory); // p1 CryptoCurrency (may be absent); p2 flag (absent means true)
    s.row(103, "ContactPage", Lifetime::factory);       // p1 ContactRecord (may be absent)
    s.row(104, "NodeListViewModel", Lifetime::factory); // p1 flag
    s.row(105, "NewAddressesPage", Lifetime::factory);  // p1 AddressesPageArgs
    s.row(106, "ConnectionSyncViewModel", Lifetime::factory);
    s.row(107, "ConnectionSyncPage", Lifetime::factory);
    s.row(108, "SecurityBackupPage", Lifetime::factory);
    s.row(109, "WalletAccountEditOrCreateViewModel", Lifetime::factory);
    s.row(110, "WalletAccountsPage", Lifetime::factory); // p1 DashboardViewModel
    s.row(111, "PrivacyPage", Lifetime::factory);
    s.row(112, "DomainLookupsPage", Lifetime::factory);
    s.row(113, "DisplaySettingsPage", Lifetime::factory);
    s.row(114, "SilentPaymentsSettingsPage", Lifetime::factory);
    s.row(115, "SilentPaymentsLogPage", Lifetime::factory);
    s.row(116, "MwebSettingsPage", Lifetime::factory);
    s.row(117, "MwebLogsPage", Lifetime::factory);
    s.row(118, "MwebNodePage", Lifetime::factory);
    s.row(119, "OtherSettingsPage", Lifetime::factory);
    s.row(120, "AboutPage", Lifetime::factory);
    s.row(121, "NanoChangeRepPage", Lifetime::factory);
    s.row(122, "NodeCreateOrEditViewModel", Lifetime::factory); // p1 map of text to any value
    s.row(123, "NodeCreateOrEditPage",
          Lifetime::factory); // p1 Node (may be absent); p2 flag (may be absent)
    s.row(124, "PowNodeCreateOrEditPage",
          Lifetime::factory); // p1 Node (may be absent); p2 flag (may be absent)
    s.row(125, "RobinhoodBuyProvider", Lifetime::factory);
    s.row(126, "DFXBuyProvider", Lifetime::factory);
    s.row(127, "MoonPayProvider", Lifetime::factory);
    s.row(128, "OnRamperBuyProvider", Lifetime::factory);
    s.row(129, "MeldBuyProvider", Lifetime::factory);
    s.row(130, "KryptonimBuyProvider", Lifetime::factory);
    s.row(131, "FeesViewModel", Lifetime::factory);
    s.row(132, "ExchangeTradeViewModel", Lifetime::factory);
    s.row(133, "NewSwapPage",
          Lifetime::factory); // p1 PaymentRequest (may be absent); p2 CryptoCurrency (may be absent)
}

} // namespace qv
