#pragma once
// Names of every preference key the application stores, and the keys built from a wallet name. Stored
// installs and backups carry these texts: a name here never changes.

#include "core/wallet_type.h"

#include <QString>

namespace qv::PreferencesKey {

// ---- the application ----

// The settings migration last run; absent on a new install.
inline const QString currentDefaultSettingsMigrationVersion =
    QStringLiteral("current_default_settings_migration_version");
// Set at the first start of an install (and by a duress wipe): old key-store entries are reset.
inline const QString isNewInstall = QStringLiteral("is_new_install");
// The wallet opened at the last start: its name and its type.
inline const QString currentWalletName = QStringLiteral("current_wallet_name");
inline const QString currentWalletType = QStringLiteral("current_wallet_type");
// Dates of the last error-report prompt and of the last app-review request.
inline const QString lastPopupDate = QStringLiteral("last_popup_date");
inline const QString lastAppReviewDate = QStringLiteral("last_app_review_date");

// ---- the PIN ban ----

// The end of the running ban in milliseconds since the epoch; its length, so that a clock turned back
// cannot stretch it; wrong PINs in a row, across pages and restarts.
inline const QString banTimeout = QStringLiteral("ban_timeout");
inline const QString banDuration = QStringLiteral("ban_duration");
inline const QString pinFailedAttempts = QStringLiteral("pin_failed_attempts");

// ---- themes ----

inline const QString currentTheme = QStringLiteral("current_theme");
inline const QString blackThemeOledEnabled = QStringLiteral("black_theme_oled_enabled");
inline const QString savedDarkTheme = QStringLiteral("saved_dark_theme");
inline const QString savedLightTheme = QStringLiteral("saved_light_theme");
inline const QString themeMode = QStringLiteral("theme_mode");

// ---- settings ----

inline const QString currentQovaPayCountry = QStringLiteral("current_qova_pay_country");
inline const QString displayListMode = QStringLiteral("display_list_mode");
inline const QString currentPinLength = QStringLiteral("current_pin_length");
inline const QString languageCode = QStringLiteral("language_code");
inline const QString evmHiddenChainIds = QStringLiteral("evm_hidden_chain_ids");
inline const QString syncMode = QStringLiteral("sync_mode");
inline const QString currentFiatCurrency = QStringLiteral("current_fiat_currency");
inline const QString shouldShowYatPopup = QStringLiteral("should_show_yat_popup");
inline const QString shouldShowDeuroDisclaimer = QStringLiteral("should_show_deuro_disclaimer");
inline const QString shouldShowRepWarning = QStringLiteral("should_show_rep_warning");
inline const QString shouldShowMarketplaceInDashboard =
    QStringLiteral("should_show_marketplace_in_dashboard");
inline const QString showAddressBookPopupEnabled = QStringLiteral("show_address_book_popup_enabled");
inline const QString showCiBuildOverlay = QStringLiteral("show_ci_build_overlay");
inline const QString syncStatusDisplayMode = QStringLiteral("sync_status_display_mode");
inline const QString currentBalanceDisplayMode = QStringLiteral("current_balance_display_mode");
inline const QString balanceHideCounter = QStringLiteral("balance_hide_counter");
inline const QString displayAmountsInSatoshi = QStringLiteral("display_amounts_in_satoshi");
inline const QString currentFiatApiMode = QStringLiteral("current_fiat_api_mode");
inline const QString saveRecipientAddress = QStringLiteral("save_recipient_address");
inline const QString autoGenerateSubaddressStatus = QStringLiteral("auto_generate_subaddress_status");
inline const QString moneroSeedType = QStringLiteral("monero_seed_type");
inline const QString bitcoinSeedType = QStringLiteral("bitcoin_seed_type");
inline const QString nanoSeedType = QStringLiteral("nano_seed_type");
inline const QString isAppSecure = QStringLiteral("is_app_secure");
inline const QString disableBuy = QStringLiteral("disable_buy");
inline const QString disableAutomaticExchangeStatusUpdates =
    QStringLiteral("disable_automatic_exchange_status_updates");
inline const QString useBlinkProtection = QStringLiteral("use_blink_protection");
inline const QString contactListOrder = QStringLiteral("contact_list_order");
inline const QString disableBulletin = QStringLiteral("disable_bulletin");
inline const QString walletListOrder = QStringLiteral("wallet_list_order");
inline const QString walletListAscending = QStringLiteral("wallet_list_ascending");
inline const QString contactListAscending = QStringLiteral("contact_list_ascending");
inline const QString failedTokenTrials = QStringLiteral("failed_token_trials");
inline const QString exchangeStatus = QStringLiteral("exchange_status");
inline const QString currentSeedPhraseLength = QStringLiteral("current_seed_phrase_length");
inline const QString sortBalanceBy = QStringLiteral("sort_balance_by");
inline const QString pinNativeTokenAtTop = QStringLiteral("pin_native_token_at_top");
inline const QString useEtherscan = QStringLiteral("use_etherscan");
inline const QString usePolygonscan = QStringLiteral("use_polygonscan");
inline const QString useBaseScan = QStringLiteral("use_base_scan");
inline const QString useArbitrumScan = QStringLiteral("use_arbitrum_scan");
inline const QString useBscscan = QStringLiteral("use_bscscan");
inline const QString useRobinhoodScan = QStringLiteral("use_robinhood_scan");
inline const QString useTrongrid = QStringLiteral("use_trongrid");
inline const QString useMempoolFeeApi = QStringLiteral("use_mempool_fee_api");
inline const QString defaultNanoRepresentative = QStringLiteral("default_nano_representative");
inline const QString defaultBananoRepresentative = QStringLiteral("default_banano_representative");
inline const QString looksUpTwitter = QStringLiteral("looks_up_twitter");
inline const QString looksUpZanoAlias = QStringLiteral("looks_up_zano_alias");
inline const QString looksUpMastodon = QStringLiteral("looks_up_mastodon");
inline const QString looksUpYat = QStringLiteral("looks_up_yat");
inline const QString looksUpUnstoppableDomain = QStringLiteral("looks_up_unstoppable_domain");
inline const QString looksUpOpenAlias = QStringLiteral("looks_up_open_alias");
inline const QString looksUpEns = QStringLiteral("looks_up_ens");
inline const QString looksUpZcashNames = QStringLiteral("looks_up_zcash_names");
inline const QString looksUpZcashAddress = QStringLiteral("looks_up_zcash_address");
inline const QString looksUpWellKnown = QStringLiteral("looks_up_well_known");
inline const QString looksUpFio = QStringLiteral("looks_up_fio");
inline const QString looksUpNostr = QStringLiteral("looks_up_nostr");
inline const QString looksUpThorChain = QStringLiteral("looks_up_thor_chain");
inline const QString looksUpBip353 = QStringLiteral("looks_up_bip353");
inline const QString looksUpLnurl = QStringLiteral("looks_up_lnurl");
// The anonymous-payment service's base address ("https://host"); its own web host when absent.
inline const QString anonPayHost = QStringLiteral("anonpay_host");
// The Lightning address service's domain, as in "name@domain".
inline const QString lightningAddressDomain = QStringLiteral("lightning_address_domain");
// The price service: its HTTPS host (with ":port" when not the default), its onion-service host, and
// the key it is asked with. All empty until configured: no price is asked then.
inline const QString priceServiceHost = QStringLiteral("price_service_host");
inline const QString priceServiceOnionHost = QStringLiteral("price_service_onion_host");
inline const QString priceServiceApiKey = QStringLiteral("price_service_api_key");
// Satoshis per virtual byte that a fee bump must add over the replaced payment's fee; 1 when absent.
inline const QString incrementalRelayFeeRate = QStringLiteral("incremental_relay_fee_rate");
inline const QString usePayjoin = QStringLiteral("use_payjoin");
inline const QString showPayjoinCard = QStringLiteral("show_payjoin_card");
inline const QString syncAll = QStringLiteral("sync_all");
inline const QString builtinTor = QStringLiteral("builtin_tor");
inline const QString customElectrumFeeRate = QStringLiteral("custom_electrum_fee_rate");
inline const QString silentPaymentsCardDisplay = QStringLiteral("silentPaymentsCardDisplay");
inline const QString mwebAlwaysScan = QStringLiteral("mwebAlwaysScan");
inline const QString mwebCardDisplay = QStringLiteral("mwebCardDisplay");
inline const QString showZcashMissingFundsCard = QStringLiteral("showZcashMissingFundsCard");
inline const QString mwebEnabled = QStringLiteral("mwebEnabled");
inline const QString hasEnabledMwebBefore = QStringLiteral("hasEnabledMwebBefore");
inline const QString mwebNodeUri = QStringLiteral("mwebNodeUri");
inline const QString enableAutomaticNodeSwitching = QStringLiteral("enable_automatic_node_switching");
inline const QString backgroundImage = QStringLiteral("background_image");
inline const QString forceDecentralizedExchanges = QStringLiteral("force_decentralized_exchanges");
inline const QString decentralizedExchangesPromptDismissed =
    QStringLiteral("decentralized_exchanges_prompt_dismissed");
inline const QString mwebAdDismissed = QStringLiteral("mweb_ad_dismissed");
inline const QString accountsHomePromoDismissed = QStringLiteral("accounts_home_promo_dismissed");
inline const QString zcashMigrationModalViewed = QStringLiteral("zcash_migration_modal_viewed");

// ---- current nodes: the id of each wallet type's current node ----

// Monero's, from before there were others.
inline const QString currentNodeId = QStringLiteral("current_node_id");
inline const QString currentNodeIdBtc = QStringLiteral("current_node_id_btc");
inline const QString currentNodeIdLtc = QStringLiteral("current_node_id_ltc");
inline const QString currentNodeIdXhv = QStringLiteral("current_node_id_xhv");
inline const QString currentNodeIdEth = QStringLiteral("current_node_id_eth");
inline const QString currentNodeIdNano = QStringLiteral("current_node_id_nano");
inline const QString currentNodeIdBch = QStringLiteral("current_node_id_bch");
inline const QString currentNodeIdMatic = QStringLiteral("current_node_id_matic");
inline const QString currentNodeIdSol = QStringLiteral("current_node_id_sol");
inline const QString currentNodeIdTrx = QStringLiteral("current_node_id_trx");
inline const QString currentNodeIdWow = QStringLiteral("current_node_id_wow");
inline const QString currentNodeIdZano = QStringLiteral("current_node_id_zano");
inline const QString currentNodeIdDecred = QStringLiteral("current_node_id_decred");
inline const QString currentNodeIdDoge = QStringLiteral("current_node_id_doge");
inline const QString currentNodeIdBase = QStringLiteral("current_node_id_base");
inline const QString currentNodeIdArbitrum = QStringLiteral("current_node_id_arbitrum");
inline const QString currentNodeIdZec = QStringLiteral("current_node_id_zec");
inline const QString currentNodeIdBsc = QStringLiteral("current_node_id_bsc");
inline const QString currentNodeIdRobinhood = QStringLiteral("current_node_id_robinhood");

// ---- fee priorities: the raw value of each wallet type's priority ----

// The one priority of older installs, before there was one per wallet type.
inline const QString currentFeePriority = QStringLiteral("current_fee_priority");
inline const QString currentFeePriorityMonero = QStringLiteral("current_fee_priority_monero");
inline const QString currentFeePriorityBitcoin = QStringLiteral("current_fee_priority_bitcoin");
inline const QString currentFeePriorityLitecoin = QStringLiteral("current_fee_priority_litecoin");
inline const QString currentFeePriorityHaven = QStringLiteral("current_fee_priority_haven");
inline const QString currentFeePriorityEthereum = QStringLiteral("current_fee_priority_ethereum");
inline const QString currentFeePriorityBitcoinCash = QStringLiteral("current_fee_priority_bitcoin_cash");
inline const QString currentFeePriorityPolygon = QStringLiteral("current_fee_priority_polygon");
inline const QString currentFeePriorityBase = QStringLiteral("current_fee_priority_base");
inline const QString currentFeePriorityBsc = QStringLiteral("current_fee_priority_bsc");
inline const QString currentFeePriorityZano = QStringLiteral("current_fee_priority_zano");
inline const QString currentFeePriorityDecred = QStringLiteral("current_fee_priority_decred");
inline const QString currentFeePriorityZcash = QStringLiteral("current_fee_priority_zcash");
inline const QString currentFeePriorityDogecoin = QStringLiteral("current_fee_priority_dogecoin");

// ---- read only by the migrations, from older installs ----

inline const QString disableExchange = QStringLiteral("disable_exchange");
inline const QString exchangeProvidersSelection = QStringLiteral("exchange-providers-selection");

// ---- other ----

// Swap partners and their switches, one JSON object of name to boolean.
inline const QString trocadorProviderStates = QStringLiteral("trocador_provider_states");
// A duress wipe has begun and is not finished yet: a start finishes it before reading anything.
inline const QString duressWipePending = QStringLiteral("duress_wipe_pending");
// The accounts education carousel was dismissed.
inline const QString educationDismissedAccounts = QStringLiteral("education_dismissed_accounts");
// The id of Nano's current proof-of-work node.
inline const QString currentNanoPowNodeId = QStringLiteral("current_node_id_nano_pow");
// The main window's place at its last change: the normal (not maximised) geometry in logical pixels
// and whether it was maximised.
inline const QString windowX = QStringLiteral("window_x");
inline const QString windowY = QStringLiteral("window_y");
inline const QString windowWidth = QStringLiteral("window_width");
inline const QString windowHeight = QStringLiteral("window_height");
inline const QString windowMaximized = QStringLiteral("window_maximized");

// "background_sync_last_trigger_" + the wallet name: the last background sync of that wallet, a local
// date-time in ISO 8601.
inline QString backgroundSyncLastTrigger(const QString& walletName) {
    return QStringLiteral("background_sync_last_trigger_") + walletName;
}
// "monero_wallet_update_v1_" + the wallet name: set when a Monero wallet is created or restored.
inline QString moneroWalletUpdateV1Key(const QString& walletName) {
    return QStringLiteral("monero_wallet_update_v1_") + walletName;
}
// "wallet_group_name_" + a wallet group's key: the name the user gave the group.
inline QString walletGroupName(const QString& groupKey) {
    return QStringLiteral("wallet_group_name_") + groupKey;
}
// "deprecation_popup_viewed_" + the type's display name (empty for none).
inline QString deprecationPopupViewed(WalletType type) {
    return QStringLiteral("deprecation_popup_viewed_") + walletTypeToDisplayName(type);
}

} // namespace qv::PreferencesKey
