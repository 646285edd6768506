// Registrations of wallet services, restore, details, backup, commerce and developer pages, in their
// fixed order.
#include "app_core/registry_setup.h"

namespace qv {

void registerServicesAndDetails(RegistrySetup& s) {
    s.row(134, "BackgroundSyncPage", Lifetime::factory);
    s.row(135, "SwapDetailsBottomSheet", Lifetime::factory);
    s.row(136, "PaymentViewModel", Lifetime::factory);
    s.row(137, "WalletSwitchService", Lifetime::factory);
    s.row(138, "AnyPayService", Lifetime::factory);
    s.row(139, "WalletSwitcherViewModel", Lifetime::factory);
    s.row(140, "WalletService", Lifetime::factory);         // p1 WalletType
    s.row(141, "SetupPinCodeViewModel", Lifetime::factory); // p1 flag (absent means false)
    s.row(142, "SetupPinCodePage",
          Lifetime::factory); // p1 completion callback (page state, PIN text); p2 flag (may be absent)
    s.row(143, "WelcomePage", Lifetime::factory);
    s.row(144, "RescanViewModel", Lifetime::factory);
    s.row(145, "RescanPage", Lifetime::factory);
    s.row(146, "WalletRestoreViewModel",
          Lifetime::factory); // p1 WalletType; p2 map of text to any value (may be absent)
    s.row(147, "WalletRestorePage",
          Lifetime::factory); // p1 WalletType; p2 map of text to any value (may be absent)
    s.row(148, "WalletRestoreChooseDerivationViewModel", Lifetime::factory); // p1 list of DerivationInfo
    s.row(149, "WalletRestoreChooseDerivationPage", Lifetime::factory);      // p1 list of DerivationInfo
    s.row(150, "CsvExportService", Lifetime::factory);
    s.row(151, "TransactionDetailsViewModel", Lifetime::factory); // p1 list [TransactionInfo, flag]
    s.row(152, "TransactionDetailsModal",
          Lifetime::factory); // p1 TransactionInfo; p2 flag (absent means false)
    s.row(153, "TransactionDetailsPage", Lifetime::factory); // p1 TransactionInfo
    s.row(154, "RBFDetailsPage", Lifetime::factory);         // p1 list [TransactionInfo, text]
    s.row(155, "NewWalletTypePage", Lifetime::factory);      // p1 NewWalletTypeArguments
    s.row(156, "PreSeedPage", Lifetime::factory);
    s.row(157, "TradeDetailsViewModel", Lifetime::factory); // p1 Trade
    s.row(158, "QovaFeaturesPage", Lifetime::factory);
    s.row(159, "BackupServiceV3", Lifetime::factory);
    s.row(160, "BackupPage", Lifetime::factory);
    s.row(161, "EditBackupPasswordViewModel", Lifetime::lazy);
    s.row(162, "BackupViewModel", Lifetime::factory);
    s.row(163, "EditBackupPasswordPage", Lifetime::factory);
    s.row(164, "RestoreOptionsPage", Lifetime::factory); // p1 flag
    s.row(165, "RestoreFromBackupViewModel", Lifetime::factory);
    s.row(166, "RestoreFromBackupPage", Lifetime::factory);
    s.row(167, "TradeDetailsPage", Lifetime::factory); // p1 Trade
    s.row(168, "BuyAmountViewModel", Lifetime::factory);
    s.row(169, "BuySellViewModel", Lifetime::factory);      // p1 NewBuySellParams
    s.row(170, "NewBuySellAmountPage", Lifetime::factory);  // p1 NewBuySellParams
    s.row(171, "OrderDetailsViewModel", Lifetime::factory); // p1 Order
    s.row(172, "OrderDetailsPage", Lifetime::factory);      // p1 Order
    s.row(173, "SupportViewModel", Lifetime::factory);
    s.row(174, "SupportPage", Lifetime::factory);
    s.row(175, "SupportChatPage", Lifetime::factory);
    s.row(176, "SupportOtherLinksPage", Lifetime::factory);
    s.row(177, "UnspentCoinsListViewModel", Lifetime::factory); // p1 UnspentCoinType (may be absent)
    s.row(178, "NewCoinControlPage",
          Lifetime::factory); // p1 UnspentCoinType (may be absent); p2 flag (absent means true)
    s.row(179, "UnspentCoinsDetailsViewModel",
          Lifetime::factory); // p1 UnspentCoinsItem; p2 UnspentCoinsListViewModel
    s.row(180, "UnspentCoinsDetailsPage",
          Lifetime::factory); // p1 list [UnspentCoinsItem, UnspentCoinsListViewModel]
    s.row(181, "YatService", Lifetime::factory);
    s.row(182, "AddressResolverService", Lifetime::factory);
    s.row(183, "FullscreenQRPage", Lifetime::factory); // p1 QrViewData
    s.row(184, "QovaPayApi", Lifetime::factory);
    s.row(185, "QovaPayService", Lifetime::factory);
    s.row(186, "QovaPayCardsListViewModel", Lifetime::factory);
    s.row(187, "QovaPayAuthViewModel", Lifetime::factory);
    s.row(188, "QovaPayBuyCardViewModel", Lifetime::factory); // p1 QovaPayVendor
    s.row(189, "QovaPayAccountViewModel", Lifetime::factory);
    s.row(190, "QovaPayWelcomePage", Lifetime::factory);
    s.row(191, "QovaPayVerifyOtpPage", Lifetime::factory); // p1 list [e-mail text, flag]
    s.row(192, "QovaPayBuyCardPage", Lifetime::factory);   // p1 list [QovaPayVendor]
    s.row(193, "QovaPayCardsPage", Lifetime::factory);
    s.row(194, "QovaPayAccountPage", Lifetime::factory);
    s.row(195, "AnonPayApi", Lifetime::factory);
    s.row(196, "AnonpayDetailsViewModel", Lifetime::factory); // p1 AnonpayInvoiceInfo
    s.row(197, "PayjoinDetailsViewModel", Lifetime::factory); // p1 text (the payjoin session's key in its
                                                              // box); p2 TransactionInfo (may be absent)
    s.row(198, "AnonpayDetailsPage", Lifetime::factory);      // p1 AnonpayInvoiceInfo
    s.row(199, "PayjoinDetailsPage", Lifetime::factory);      // p1 text; p2 TransactionInfo (may be absent)
    s.row(200, "HomeSettingsPage", Lifetime::factory);        // p1 BalanceViewModel
    s.row(201, "HomeSettingsViewModel", Lifetime::factory);   // p1 BalanceViewModel
    s.row(202, "EditTokenPage",
          Lifetime::factory);                         // p1 HomeSettingsViewModel; p2 map of text to any value
    s.row(203, "ManageNodesPage", Lifetime::factory); // p1 flag
    s.row(204, "WalletConnectConnectionsView", Lifetime::factory);
    s.row(205, "NFTViewModel", Lifetime::factory);
    s.row(206, "NFTSendViewModel", Lifetime::factory);
    s.row(207, "SignViewModel", Lifetime::factory);
    s.row(208, "SeedVerificationPage", Lifetime::factory); // p1 flag
    s.row(209, "DevMoneroBackgroundSyncPage", Lifetime::factory);
    s.row(210, "DevMoneroCallProfilerPage", Lifetime::factory);
    s.row(211, "DevMoneroWalletCacheDebugPage", Lifetime::factory);
    s.row(212, "DevSharedPreferencesPage", Lifetime::factory);
    s.row(213, "DevSecurePreferencesPage", Lifetime::factory);
    s.row(214, "BackgroundSyncLogsViewModel", Lifetime::factory);
    s.row(215, "DevBackgroundSyncLogsPage", Lifetime::factory);
    s.row(216, "SocketHealthLogsViewModel", Lifetime::factory);
    s.row(217, "DevSocketHealthLogsPage", Lifetime::factory);
    s.row(218, "DevNetworkRequests", Lifetime::factory);
    s.row(219, "DevQRToolsPage", Lifetime::factory);
    s.row(220, "ExchangeProviderLogsViewModel", Lifetime::factory);
    s.row(221, "DevExchangeProviderLogsPage", Lifetime::factory);
    s.row(222, "StartTorPage", Lifetime::factory);
    s.row(223, "DEuroViewModel", Lifetime::factory);
    s.row(224, "DEuroSavingsPage", Lifetime::factory);
    s.row(225, "BridgeViewModel", Lifetime::factory);
    s.row(226, "BridgeHistoryViewModel", Lifetime::factory);
    s.row(227, "BridgeDetailsViewModel", Lifetime::factory); // p1 BridgeTransfer
    s.row(228, "BridgeDetailPage", Lifetime::factory);       // p1 BridgeTransfer
    s.row(229, "NodeSwitchingService", Lifetime::lazy);
    s.row(230, "BridgeAmountPage", Lifetime::factory); // p1 CryptoCurrency
}

} // namespace qv
