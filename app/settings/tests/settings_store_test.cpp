#include "settings_test_support.h"

#include "core/node_list.h"
#include "secrets/encrypt.h"
#include "secrets/key_service.h"
#include "secrets/secret_store_key.h"
#include "settings/preferences_key.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace qv;
using qv::test::runTask;
using qv::test::SettingsHarness;
using qv::test::TestFeePriorities;

namespace {

// ---- how the test shows a value ----

QString textOf(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
QString textOf(qint64 v) {
    return QString::number(v);
}
QString textOf(const QString& v) {
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}
QString textOf(const EnumerableItem* v) {
    return v ? v->title() : QStringLiteral("none");
}
QString textOf(const FiatCurrency* v) {
    return v ? v->raw() : QStringLiteral("none");
}
QString textOf(const Country* v) {
    return v ? v->raw() : QStringLiteral("none");
}
QString textOf(const SyncMode* v) {
    return v ? v->name() : QStringLiteral("none");
}
template <class E>
requires std::is_enum_v<E> QString textOf(E v) {
    return enumName(v);
}

// ---- the catalogue as this test knows it ----

enum class Place { prefs, secure };

struct Stored {
    Place place;
    qvprefs::Value prefValue;
    QString secureText;
};
Stored pref(qvprefs::Value value) {
    return Stored{Place::prefs, std::move(value), {}};
}
Stored secure(const QString& text) {
    return Stored{Place::secure, false, text};
}

struct Row {
    QString field;
    QString key;
    QString defaultText;
    QString changedText;
    Stored stored; // what changing the field writes
    std::function<QString(const SettingsStore&)> show;
    std::function<void(SettingsStore&)> change;
};

template <class T>
Row row(const char* field, reactive::Observable<T> SettingsStore::*member, const char* key, T fallback,
        T changed, Stored stored) {
    return Row{QString::fromLatin1(field),
               QString::fromLatin1(key),
               textOf(fallback),
               textOf(changed),
               std::move(stored),
               [member](const SettingsStore& s) { return textOf((s.*member).get()); },
               [member, changed](SettingsStore& s) { (s.*member).set(changed); }};
}

Row flag(const char* field, reactive::Observable<bool> SettingsStore::*member, const char* key,
         bool fallback) {
    return row<bool>(field, member, key, fallback, !fallback, pref(!fallback));
}

Row secureFlag(const char* field, reactive::Observable<bool> SettingsStore::*member, const char* key) {
    return row<bool>(field, member, key, false, true, secure(QStringLiteral("true")));
}

std::vector<Row> catalogue() {
    using S = SettingsStore;
    std::vector<Row> r;
    r.push_back(row<const FiatCurrency*>(
        "fiatCurrency", &S::fiatCurrency, "current_fiat_currency", &FiatCurrency::usd(),
        FiatCurrency::tryDeserialize(QStringLiteral("EUR")), pref(QStringLiteral("EUR"))));
    r.push_back(row<const Country*>(
        "selectedQovaPayCountry", &S::selectedQovaPayCountry, "current_qova_pay_country", nullptr,
        Country::deserialize(QStringLiteral("deu")), pref(QStringLiteral("deu"))));
    r.push_back(flag("shouldShowYatPopup", &S::shouldShowYatPopup, "should_show_yat_popup", true));
    r.push_back(flag("shouldShowDEuroDisclaimer", &S::shouldShowDEuroDisclaimer,
                     "should_show_deuro_disclaimer", true));
    r.push_back(flag("shouldShowRepWarning", &S::shouldShowRepWarning, "should_show_rep_warning", true));
    r.push_back(flag("shouldShowMarketPlaceInDashboard", &S::shouldShowMarketPlaceInDashboard,
                     "should_show_marketplace_in_dashboard", true));
    r.push_back(flag("showAddressBookPopupEnabled", &S::showAddressBookPopupEnabled,
                     "show_address_book_popup_enabled", true));
    r.push_back(flag("showCiBuildOverlay", &S::showCiBuildOverlay, "show_ci_build_overlay", true));
    r.push_back(row("syncStatusDisplayMode", &S::syncStatusDisplayMode, "sync_status_display_mode",
                    SyncStatusDisplayMode::blocksRemaining, SyncStatusDisplayMode::eta,
                    pref(QStringLiteral("eta"))));
    r.push_back(row<const BalanceDisplayMode*>(
        "balanceDisplayMode", &S::balanceDisplayMode, "current_balance_display_mode",
        &BalanceDisplayMode::availableBalance(), &BalanceDisplayMode::hiddenBalance(), pref(qint64(2))));
    r.push_back(row<qint64>("balanceHideCounter", &S::balanceHideCounter, "balance_hide_counter", 0, 5,
                            pref(qint64(5))));
    r.push_back(row<const BitcoinAmountDisplayMode*>(
        "displayAmountsInSatoshi", &S::displayAmountsInSatoshi, "display_amounts_in_satoshi",
        &BitcoinAmountDisplayMode::lightningSats(), &BitcoinAmountDisplayMode::sats(), pref(qint64(2))));
    r.push_back(row<const FiatApiMode*>("fiatApiMode", &S::fiatApiMode, "current_fiat_api_mode",
                                        &FiatApiMode::enabled(), &FiatApiMode::torOnly(), pref(qint64(1))));
    r.push_back(
        flag("shouldSaveRecipientAddress", &S::shouldSaveRecipientAddress, "save_recipient_address", false));
    r.push_back(row("autoGenerateSubaddressStatus", &S::autoGenerateSubaddressStatus,
                    "auto_generate_subaddress_status", AutoGenerateSubaddressStatus::initialized,
                    AutoGenerateSubaddressStatus::disabled, pref(qint64(3))));
    r.push_back(row<const MoneroSeedType*>("moneroSeedType", &S::moneroSeedType, "monero_seed_type",
                                           &MoneroSeedType::polyseed(), &MoneroSeedType::bip39(),
                                           pref(qint64(3))));
    r.push_back(row<const BitcoinSeedType*>("bitcoinSeedType", &S::bitcoinSeedType, "bitcoin_seed_type",
                                            &BitcoinSeedType::bip39(), &BitcoinSeedType::electrum(),
                                            pref(qint64(0))));
    r.push_back(row<const NanoSeedType*>("nanoSeedType", &S::nanoSeedType, "nano_seed_type",
                                         &NanoSeedType::bip39(), &NanoSeedType::nano(), pref(qint64(0))));
    r.push_back(flag("disableTradeOption", &S::disableTradeOption, "disable_buy", false));
    r.push_back(flag("disableAutomaticExchangeStatusUpdates", &S::disableAutomaticExchangeStatusUpdates,
                     "disable_automatic_exchange_status_updates", false));
    r.push_back(flag("useBlinkProtection", &S::useBlinkProtection, "use_blink_protection", true));
    r.push_back(row("contactListOrder", &S::contactListOrder, "contact_list_order",
                    FilterListOrderType::CreationDate, FilterListOrderType::Custom, pref(qint64(3))));
    r.push_back(flag("disableBulletin", &S::disableBulletin, "disable_bulletin", false));
    r.push_back(row("walletListOrder", &S::walletListOrder, "wallet_list_order",
                    FilterListOrderType::CreationDate, FilterListOrderType::GroupByType, pref(qint64(2))));
    r.push_back(flag("walletListAscending", &S::walletListAscending, "wallet_list_ascending", true));
    r.push_back(flag("contactListAscending", &S::contactListAscending, "contact_list_ascending", true));
    r.push_back(secureFlag("allowBiometricalAuthentication", &S::allowBiometricalAuthentication,
                           "allow_biometrical_authentication"));
    r.push_back(secureFlag("enableDuressPin", &S::enableDuressPin, "enable_duress_pin"));
    r.push_back(secureFlag("shouldRequireTOTP2FAForAccessingWallet",
                           &S::shouldRequireTOTP2FAForAccessingWallet,
                           "should_require_totp_2fa_for_accessing_wallets"));
    r.push_back(secureFlag("shouldRequireTOTP2FAForSendsToContact", &S::shouldRequireTOTP2FAForSendsToContact,
                           "should_require_totp_2fa_for_sends_to_contact"));
    r.push_back(secureFlag("shouldRequireTOTP2FAForSendsToNonContact",
                           &S::shouldRequireTOTP2FAForSendsToNonContact,
                           "should_require_totp_2fa_for_sends_to_non_contact"));
    r.push_back(secureFlag("shouldRequireTOTP2FAForSendsToInternalWallets",
                           &S::shouldRequireTOTP2FAForSendsToInternalWallets,
                           "should_require_totp_2fa_for_sends_to_internal_wallets"));
    r.push_back(secureFlag("shouldRequireTOTP2FAForExchangesToInternalWallets",
                           &S::shouldRequireTOTP2FAForExchangesToInternalWallets,
                           "should_require_totp_2fa_for_exchanges_to_internal_wallets"));
    r.push_back(secureFlag("shouldRequireTOTP2FAForExchangesToExternalWallets",
                           &S::shouldRequireTOTP2FAForExchangesToExternalWallets,
                           "should_require_totp_2fa_for_exchanges_to_external_wallets"));
    r.push_back(row<const Qova2FAPresetsOptions*>(
        "selectedQova2FAPreset", &S::selectedQova2FAPreset, "selected_qova_2fa_preset",
        &Qova2FAPresetsOptions::normal(), &Qova2FAPresetsOptions::aggressive(), secure(QStringLiteral("2"))));
    r.push_back(secureFlag("shouldRequireTOTP2FAForAddingContacts", &S::shouldRequireTOTP2FAForAddingContacts,
                           "should_require_totp_2fa_for_adding_contacts"));
    r.push_back(secureFlag("shouldRequireTOTP2FAForCreatingNewWallets",
                           &S::shouldRequireTOTP2FAForCreatingNewWallets,
                           "should_require_totp_2fa_for_creating_new_wallets"));
    r.push_back(secureFlag("shouldRequireTOTP2FAForAllSecurityAndBackupSettings",
                           &S::shouldRequireTOTP2FAForAllSecurityAndBackupSettings,
                           "should_require_totp_2fa_for_all_security_and_backup_settings"));
    r.push_back(secureFlag("useTOTP2FA", &S::useTOTP2FA, "use_totp_2fa"));
    r.push_back(row<QString>("totpSecretKey", &S::totpSecretKey, "totp_secret_key", QString(),
                             QStringLiteral("JBSWY3DPEHPK3PXP"), secure(QStringLiteral("JBSWY3DPEHPK3PXP"))));
    r.push_back(row<qint64>("numberOfFailedTokenTrials", &S::numberOfFailedTokenTrials, "failed_token_trials",
                            0, 3, pref(qint64(3))));
    r.push_back(row<const ExchangeApiMode*>("exchangeStatus", &S::exchangeStatus, "exchange_status",
                                            &ExchangeApiMode::enabled(), &ExchangeApiMode::disabled(),
                                            pref(qint64(2))));
    r.push_back(row<qint64>("pinCodeLength", &S::pinCodeLength, "current_pin_length", 4, 6, pref(qint64(6))));
    r.push_back(row("pinTimeOutDuration", &S::pinTimeOutDuration, "pin_timeout_duration",
                    PinCodeRequiredDuration::tenMinutes, PinCodeRequiredDuration::oneHour,
                    secure(QStringLiteral("60"))));
    r.push_back(row("seedPhraseLength", &S::seedPhraseLength, "current_seed_phrase_length",
                    SeedPhraseLength::twelveWords, SeedPhraseLength::twentyFourWords, pref(qint64(24))));
    // The harness's device locale is German.
    r.push_back(row<QString>("languageCode", &S::languageCode, "language_code", QStringLiteral("de"),
                             QStringLiteral("fr"), pref(QStringLiteral("fr"))));
    r.push_back(row("sortBalanceBy", &S::sortBalanceBy, "sort_balance_by", SortBalanceBy::FiatBalance,
                    SortBalanceBy::Alphabetical, pref(qint64(2))));
    r.push_back(flag("pinNativeTokenAtTop", &S::pinNativeTokenAtTop, "pin_native_token_at_top", true));
    r.push_back(flag("useEtherscan", &S::useEtherscan, "use_etherscan", true));
    r.push_back(flag("usePolygonScan", &S::usePolygonScan, "use_polygonscan", true));
    r.push_back(flag("useBaseScan", &S::useBaseScan, "use_base_scan", true));
    r.push_back(flag("useArbiScan", &S::useArbiScan, "use_arbitrum_scan", true));
    r.push_back(flag("useBscScan", &S::useBscScan, "use_bscscan", true));
    r.push_back(flag("useRobinhoodScan", &S::useRobinhoodScan, "use_robinhood_scan", true));
    r.push_back(flag("useTronGrid", &S::useTronGrid, "use_trongrid", true));
    r.push_back(flag("useMempoolFeeAPI", &S::useMempoolFeeAPI, "use_mempool_fee_api", true));
    r.push_back(row<QString>("defaultNanoRep", &S::defaultNanoRep, "default_nano_representative", QString(),
                             QStringLiteral("nano_1rep"), pref(QStringLiteral("nano_1rep"))));
    r.push_back(row<QString>("defaultBananoRep", &S::defaultBananoRep, "default_banano_representative",
                             QString(), QStringLiteral("ban_1rep"), pref(QStringLiteral("ban_1rep"))));
    r.push_back(flag("lookupsTwitter", &S::lookupsTwitter, "looks_up_twitter", true));
    r.push_back(flag("lookupsZanoAlias", &S::lookupsZanoAlias, "looks_up_zano_alias", true));
    r.push_back(flag("lookupsMastodon", &S::lookupsMastodon, "looks_up_mastodon", true));
    r.push_back(flag("lookupsYatService", &S::lookupsYatService, "looks_up_yat", true));
    r.push_back(flag("lookupsUnstoppableDomains", &S::lookupsUnstoppableDomains,
                     "looks_up_unstoppable_domain", true));
    r.push_back(flag("lookupsOpenAlias", &S::lookupsOpenAlias, "looks_up_open_alias", true));
    r.push_back(flag("lookupsENS", &S::lookupsENS, "looks_up_ens", true));
    r.push_back(flag("lookupsZcashNames", &S::lookupsZcashNames, "looks_up_zcash_names", true));
    r.push_back(flag("lookupsZcashAddress", &S::lookupsZcashAddress, "looks_up_zcash_address", true));
    r.push_back(flag("lookupsWellKnown", &S::lookupsWellKnown, "looks_up_well_known", true));
    r.push_back(flag("lookupsFio", &S::lookupsFio, "looks_up_fio", true));
    r.push_back(flag("lookupsNostr", &S::lookupsNostr, "looks_up_nostr", true));
    r.push_back(flag("lookupsThorChain", &S::lookupsThorChain, "looks_up_thor_chain", false));
    r.push_back(flag("lookupsBip353", &S::lookupsBip353, "looks_up_bip353", true));
    r.push_back(flag("lookupsLNUrl", &S::lookupsLNUrl, "looks_up_lnurl", true));
    r.push_back(flag("usePayjoin", &S::usePayjoin, "use_payjoin", false));
    r.push_back(flag("showPayjoinCard", &S::showPayjoinCard, "show_payjoin_card", true));
    r.push_back(row<const SyncMode*>("currentSyncMode", &S::currentSyncMode, "sync_mode",
                                     SyncMode::all().at(2), SyncMode::all().at(0), pref(qint64(0))));
    r.push_back(flag("currentSyncAll", &S::currentSyncAll, "sync_all", true));
    r.push_back(flag("currentBuiltinTor", &S::currentBuiltinTor, "builtin_tor", false));
    r.push_back(row<qint64>("customBitcoinFeeRate", &S::customBitcoinFeeRate, "custom_electrum_fee_rate", 1,
                            25, pref(qint64(25))));
    r.push_back(
        flag("silentPaymentsCardDisplay", &S::silentPaymentsCardDisplay, "silentPaymentsCardDisplay", true));
    r.push_back(flag("mwebAlwaysScan", &S::mwebAlwaysScan, "mwebAlwaysScan", false));
    r.push_back(flag("mwebCardDisplay", &S::mwebCardDisplay, "mwebCardDisplay", true));
    r.push_back(
        flag("showZcashMissingFundsCard", &S::showZcashMissingFundsCard, "showZcashMissingFundsCard", true));
    r.push_back(flag("mwebEnabled", &S::mwebEnabled, "mwebEnabled", false));
    r.push_back(flag("hasEnabledMwebBefore", &S::hasEnabledMwebBefore, "hasEnabledMwebBefore", false));
    r.push_back(row<QString>("mwebNodeUri", &S::mwebNodeUri, "mwebNodeUri",
                             QStringLiteral("mweb.corvanewallet.net:9333"), QStringLiteral("10.0.0.7:9333"),
                             pref(QStringLiteral("10.0.0.7:9333"))));
    r.push_back(flag("enableAutomaticNodeSwitching", &S::enableAutomaticNodeSwitching,
                     "enable_automatic_node_switching", true));
    r.push_back(row<QString>("backgroundImage", &S::backgroundImage, "background_image", QString(),
                             QStringLiteral("/pictures/bg.png"), pref(QStringLiteral("/pictures/bg.png"))));
    r.push_back(flag("forceDecentralizedExchanges", &S::forceDecentralizedExchanges,
                     "force_decentralized_exchanges", false));
    r.push_back(flag("decentralizedExchangesPromptDismissed", &S::decentralizedExchangesPromptDismissed,
                     "decentralized_exchanges_prompt_dismissed", false));
    r.push_back(flag("mwebAdDismissed", &S::mwebAdDismissed, "mweb_ad_dismissed", false));
    r.push_back(flag("accountsHomePromoDismissed", &S::accountsHomePromoDismissed,
                     "accounts_home_promo_dismissed", false));
    r.push_back(flag("zcashMigrationModalViewed", &S::zcashMigrationModalViewed,
                     "zcash_migration_modal_viewed", false));
    return r;
}

// ---- what the storage holds ----

struct Snapshot {
    std::map<QString, qvprefs::Value> prefs;
    QMap<QString, QString> secure;
};

Snapshot snapshot(const SettingsHarness& h) {
    QCoreApplication::processEvents();
    Snapshot s;
    for (const QString& key : h.prefs->keys())
        s.prefs.emplace(key, *h.prefs->get(key));
    s.secure = h.secureBackend->entries();
    return s;
}

// "prefs:<key>" and "secure:<key>" for every key that was added, removed or changed.
QStringList changedKeys(const Snapshot& before, const Snapshot& after) {
    QStringList out;
    std::map<QString, int> seen;
    for (const auto& [key, value] : before.prefs)
        seen[key] = 0;
    for (const auto& [key, value] : after.prefs)
        seen[key] = 0;
    for (const auto& [key, unused] : seen) {
        const auto a = before.prefs.find(key);
        const auto b = after.prefs.find(key);
        if ((a == before.prefs.end()) != (b == after.prefs.end()) ||
            (a != before.prefs.end() && !(a->second == b->second)))
            out.push_back(QStringLiteral("prefs:") + key);
    }
    QStringList secureKeys = before.secure.keys() + after.secure.keys();
    secureKeys.removeDuplicates();
    for (const QString& key : secureKeys) {
        if (before.secure.value(key, QStringLiteral("<none>")) !=
            after.secure.value(key, QStringLiteral("<none>")))
            out.push_back(QStringLiteral("secure:") + key);
    }
    return out;
}

// A row of the node table.
Node storedNode(const QString& uri, WalletType type, bool isPow = false, qint64 id = 0) {
    Node::Params p;
    p.id = id;
    p.uri = uri;
    p.type = type;
    p.isPow = isPow;
    Node node(std::move(p));
    node.save();
    return node;
}

// Sets every field of the catalogue to its changed value, and the collections to something of their own.
// The nodes are the first three rows of the harness's node table (ids 1, 2 and 3).
void changeEverything(SettingsStore& store) {
    for (const Row& r : catalogue())
        r.change(store);
    store.evmHiddenChainIds.add(56);
    store.evmHiddenChainIds.add(1);
    store.setPriority(WalletType::bitcoin, TestFeePriorities::bitcoin().members.at(3));
    store.setPriority(WalletType::monero, &MoneroTransactionPriority::fast());
    store.nodes.set(WalletType::monero, storedNode(QStringLiteral("xmr.example:18081"), WalletType::monero));
    store.nodes.set(WalletType::haven, storedNode(QStringLiteral("xhv.example:443"), WalletType::haven));
    store.powNodes.set(WalletType::nano, storedNode(QStringLiteral("pow.example"), WalletType::nano, true));
    store.setTrocadorProviderState(QStringLiteral("ChangeNow"), false);
}

QString prioritiesText(const SettingsStore& store) {
    QStringList out;
    store.priority.forEach([&](WalletType type, const TransactionPriority* p) {
        out.push_back(enumName(type) + QLatin1Char('=') + p->title() + QLatin1Char('/') +
                      QString::number(p->raw()));
    });
    return out.join(QLatin1Char(' '));
}

// "type=NodeId" for each current node, in map order.
QString mapText(const SettingsStore::NodeMap& map) {
    QStringList out;
    map.forEach([&](WalletType type, const Node& node) {
        out.push_back(enumName(type) + QLatin1Char('=') + QString::number(node.id));
    });
    return out.join(QLatin1Char(' '));
}

const char* const kDefaultPriorities =
    "monero=Automatic/0 bitcoin=Medium/1 haven=Automatic/0 litecoin=Medium/1 "
    "ethereum=Medium/1 polygon=Medium/1 base=Medium/1 bsc=Medium/1 "
    "bitcoinCash=Medium/1 zcash=Automatic/0 dogecoin=Medium/1";

} // namespace

// ---- the whole catalogue ----

TEST(SettingsCatalogue, AFreshStoreHoldsEveryDefaultAndWritesNothing) {
    SettingsHarness h;
    const auto store = h.load();
    for (const Row& r : catalogue())
        EXPECT_EQ(r.show(*store), r.defaultText) << qPrintable(r.field);
    EXPECT_FALSE(store->isAppSecure.get());
    EXPECT_EQ(store->actionlistDisplayMode.values(),
              (std::vector<ActionListDisplayMode>{ActionListDisplayMode::trades,
                                                  ActionListDisplayMode::transactions}));
    EXPECT_TRUE(store->evmHiddenChainIds.empty());
    EXPECT_EQ(prioritiesText(*store), QString::fromLatin1(kDefaultPriorities));
    EXPECT_TRUE(store->nodes.empty());
    EXPECT_TRUE(store->powNodes.empty());
    EXPECT_TRUE(store->trocadorProviderStates.empty());
    EXPECT_EQ(store->appVersion(), QStringLiteral("1.2.3"));
    EXPECT_EQ(store->deviceName(), QStringLiteral("test-machine"));
    EXPECT_FALSE(SettingsStore::walletPasswordDirectInput);
    EXPECT_TRUE(h.prefs->keys().isEmpty());
    EXPECT_TRUE(h.secureBackend->entries().isEmpty());
    EXPECT_TRUE(h.backgroundSyncMinutes.isEmpty());
}

TEST(SettingsCatalogue, EachFieldWritesExactlyItsOwnKeyWithItsEncoding) {
    for (const Row& r : catalogue()) {
        SCOPED_TRACE(qPrintable(r.field));
        SettingsHarness h;
        const auto store = h.load();
        const Snapshot before = snapshot(h);
        r.change(*store);
        EXPECT_EQ(r.show(*store), r.changedText);
        const Snapshot after = snapshot(h);
        const QString place =
            r.stored.place == Place::prefs ? QStringLiteral("prefs:") : QStringLiteral("secure:");
        EXPECT_EQ(changedKeys(before, after), QStringList{place + r.key});
        if (r.stored.place == Place::prefs)
            EXPECT_EQ(h.prefs->get(r.key), std::optional<qvprefs::Value>(r.stored.prefValue));
        else
            EXPECT_EQ(h.secureBackend->entries().value(r.key), r.stored.secureText);
        // The same value again writes nothing.
        r.change(*store);
        EXPECT_TRUE(changedKeys(after, snapshot(h)).isEmpty());
        EXPECT_TRUE(h.errors.isEmpty());
    }
}

TEST(SettingsCatalogue, ASecondLoadFromTheSameStorageGivesTheSameValues) {
    QTemporaryDir dir;
    SettingsHarness h(dir.filePath(QStringLiteral("preferences.json")));
    const auto first = h.load();
    changeEverything(*first);
    QCoreApplication::processEvents();

    h.reopenPreferences();
    const auto second = h.load();
    for (const Row& r : catalogue())
        EXPECT_EQ(r.show(*second), r.changedText) << qPrintable(r.field);
    EXPECT_EQ(second->toString(), first->toString());
    EXPECT_EQ(second->evmHiddenChainIds.values(), (std::vector<qint64>{56, 1}));
    EXPECT_EQ(prioritiesText(*second), prioritiesText(*first));
    EXPECT_TRUE(prioritiesText(*second).contains(QStringLiteral("bitcoin=Custom/3")));
    EXPECT_TRUE(prioritiesText(*second).contains(QStringLiteral("monero=Fast/3")));
    // Haven's current node is saved but no longer read.
    EXPECT_EQ(mapText(second->nodes), QStringLiteral("monero=1"));
    EXPECT_EQ(mapText(second->powNodes), QStringLiteral("nano=3"));
    EXPECT_EQ(second->trocadorProviderStates.get(QStringLiteral("ChangeNow")), false);
}

TEST(SettingsCatalogue, ReloadReadsEverySettingIntoTheSameStoreAndNotifiesEachChangeOnce) {
    SettingsHarness h;
    const auto store = h.load();
    changeEverything(*store);
    QCoreApplication::processEvents();

    // The restore brings a backup in which every other setting was never set (its key is absent) and
    // the rest keep the values set above; the node table now has other ids.
    const std::vector<Row> rows = catalogue();
    // (A restored language that is not stored keeps the current one; that rule has its own test.)
    const auto removed = [&](std::size_t i) {
        return i % 2 == 0 && rows[i].field != QLatin1String("languageCode");
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!removed(i))
            continue;
        h.prefs->remove(rows[i].key);
        runTask(h.secureBackend->remove(rows[i].key));
    }
    storedNode(QStringLiteral("restored.example:18081"), WalletType::monero, false, 70);
    h.prefs->setInt(QStringLiteral("current_node_id"), 70);
    h.prefs->setInt(QStringLiteral("current_fee_priority_zano"), 4);
    h.prefs->setStringList(QStringLiteral("evm_hidden_chain_ids"), {QStringLiteral("137")});

    std::vector<int> notified(rows.size(), 0);
    std::vector<reactive::Disposer> watchers;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        watchers.push_back(reactive::reaction([&, i] { return rows[i].show(*store); },
                                              [&, i](const QString&) { ++notified[i]; }));
    }
    int chainNotifications = 0;
    watchers.push_back(reactive::reaction([&] { return store->evmHiddenChainIds.values(); },
                                          [&](const std::vector<qint64>&) { ++chainNotifications; }));

    runTask(store->reload());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(qPrintable(rows[i].field));
        EXPECT_EQ(rows[i].show(*store), removed(i) ? rows[i].defaultText : rows[i].changedText);
        EXPECT_EQ(notified[i], removed(i) ? 1 : 0);
    }
    EXPECT_EQ(store->evmHiddenChainIds.values(), std::vector<qint64>{137});
    EXPECT_EQ(chainNotifications, 1);
    EXPECT_EQ(mapText(store->nodes), QStringLiteral("monero=70 haven=2"));
    EXPECT_EQ(store->priority.get(WalletType::zano),
              std::optional<const TransactionPriority*>(&MoneroTransactionPriority::fastest()));
    EXPECT_TRUE(h.errors.isEmpty());
}

TEST(SettingsCatalogue, ValuesOfTheWrongTypeTakeTheDefaultsWithoutStoppingTheLoad) {
    SettingsHarness h;
    // Every key holds a value of another type than its own: texts where numbers or flags belong, a
    // flag where a text belongs. Secure settings have nothing in the secure store, so the preferences
    // fallback is read, and it is of the wrong type too.
    for (const Row& r : catalogue()) {
        const bool textual =
            (r.stored.place == Place::prefs && std::holds_alternative<QString>(r.stored.prefValue)) ||
            r.key == QLatin1String("totp_secret_key");
        if (textual)
            h.prefs->setBool(r.key, true);
        else
            h.prefs->setString(r.key, QStringLiteral("garbage"));
    }
    for (const char* key : {"display_list_mode", "is_app_secure", "current_fee_priority_bitcoin",
                            "current_node_id", "current_node_id_nano_pow", "trocador_provider_states"})
        h.prefs->setDouble(QString::fromLatin1(key), 1.5);
    h.prefs->setString(QStringLiteral("evm_hidden_chain_ids"), QStringLiteral("1"));

    const auto store = h.load();
    for (const Row& r : catalogue())
        EXPECT_EQ(r.show(*store), r.defaultText) << qPrintable(r.field);
    EXPECT_FALSE(store->isAppSecure.get());
    EXPECT_EQ(store->actionlistDisplayMode.size(), 2u);
    EXPECT_TRUE(store->evmHiddenChainIds.empty());
    EXPECT_EQ(prioritiesText(*store), QString::fromLatin1(kDefaultPriorities));
    EXPECT_TRUE(store->nodes.empty());
    EXPECT_TRUE(store->trocadorProviderStates.empty());
}

struct UndecodableCase {
    const char* field;
    const char* key;
    qvprefs::Value stored;
};

TEST(SettingsCatalogue, UnknownCodesAndPositionsOutOfRangeTakeTheDefaults) {
    const UndecodableCase cases[] = {
        {"fiatCurrency", "current_fiat_currency", QStringLiteral("XYZ")},
        {"fiatCurrency", "current_fiat_currency", QStringLiteral("eur")},
        {"selectedQovaPayCountry", "current_qova_pay_country", QStringLiteral("zzz")},
        {"balanceDisplayMode", "current_balance_display_mode", qint64(9)},
        {"balanceDisplayMode", "current_balance_display_mode", qint64(1) << 40},
        {"displayAmountsInSatoshi", "display_amounts_in_satoshi", qint64(3)},
        {"fiatApiMode", "current_fiat_api_mode", qint64(-1)},
        {"exchangeStatus", "exchange_status", qint64(7)},
        {"autoGenerateSubaddressStatus", "auto_generate_subaddress_status", qint64(0)},
        {"moneroSeedType", "monero_seed_type", qint64(5)},
        {"bitcoinSeedType", "bitcoin_seed_type", qint64(2)},
        {"nanoSeedType", "nano_seed_type", qint64(2)},
        {"walletListOrder", "wallet_list_order", qint64(4)},
        {"contactListOrder", "contact_list_order", qint64(-1)},
        {"sortBalanceBy", "sort_balance_by", qint64(3)},
        {"seedPhraseLength", "current_seed_phrase_length", qint64(18)},
        {"currentSyncMode", "sync_mode", qint64(3)},
        {"pinCodeLength", "current_pin_length", qint64(-6)},
        {"languageCode", "language_code", QStringLiteral("xx")},
        {"pinTimeOutDuration", "pin_timeout_duration", qint64(17)},
        {"selectedQova2FAPreset", "selected_qova_2fa_preset", qint64(9)},
    };
    const std::vector<Row> rows = catalogue();
    for (const UndecodableCase& c : cases) {
        SCOPED_TRACE(c.key);
        SettingsHarness h;
        h.prefs->set(QString::fromLatin1(c.key), c.stored);
        const auto store = h.load();
        const auto r = std::find_if(rows.begin(), rows.end(),
                                    [&](const Row& x) { return x.field == QLatin1String(c.field); });
        ASSERT_NE(r, rows.end());
        EXPECT_EQ(r->show(*store), r->defaultText);
    }
}

TEST(SettingsCatalogue, UndecodableSecureTextsFallBackToThePreferencesAndThenTheDefault) {
    SettingsHarness h;
    runTask(h.secure->write(QStringLiteral("pin_timeout_duration"), QStringLiteral("17")));
    runTask(h.secure->write(QStringLiteral("selected_qova_2fa_preset"), QStringLiteral("two")));
    h.prefs->setInt(QStringLiteral("selected_qova_2fa_preset"), 0);
    runTask(h.secure->write(QStringLiteral("use_totp_2fa"), QStringLiteral("maybe")));
    const auto store = h.load();
    EXPECT_EQ(store->pinTimeOutDuration.get(), PinCodeRequiredDuration::tenMinutes);
    EXPECT_EQ(store->selectedQova2FAPreset.get(), &Qova2FAPresetsOptions::narrow());
    EXPECT_FALSE(store->useTOTP2FA.get());
}

// ---- security settings: secure store first, the preferences key of the same name before it ----

TEST(SecuritySettings, SecureTextsWinOverTheOlderPreferences) {
    SettingsHarness h;
    runTask(h.secure->write(QStringLiteral("allow_biometrical_authentication"), QStringLiteral("TRUE")));
    runTask(h.secure->write(QStringLiteral("use_totp_2fa"), QStringLiteral("False")));
    h.prefs->setBool(QStringLiteral("use_totp_2fa"), true);
    runTask(h.secure->write(QStringLiteral("enable_duress_pin"), QStringLiteral("yes")));
    h.prefs->setBool(QStringLiteral("enable_duress_pin"), true);
    h.prefs->setBool(QStringLiteral("should_require_totp_2fa_for_adding_contacts"), true);
    runTask(h.secure->write(QStringLiteral("pin_timeout_duration"), QStringLiteral("abc")));
    h.prefs->setInt(QStringLiteral("pin_timeout_duration"), 45);
    h.prefs->setString(QStringLiteral("totp_secret_key"), QStringLiteral("OLDSECRET"));
    runTask(h.secure->write(QStringLiteral("selected_qova_2fa_preset"), QStringLiteral("3")));

    const auto store = h.load();
    EXPECT_TRUE(store->allowBiometricalAuthentication.get());
    EXPECT_FALSE(store->useTOTP2FA.get());
    EXPECT_TRUE(store->enableDuressPin.get());
    EXPECT_TRUE(store->shouldRequireTOTP2FAForAddingContacts.get());
    EXPECT_EQ(store->pinTimeOutDuration.get(), PinCodeRequiredDuration::fortyFiveMinutes);
    EXPECT_EQ(store->totpSecretKey.get(), QStringLiteral("OLDSECRET"));
    EXPECT_EQ(store->selectedQova2FAPreset.get(), &Qova2FAPresetsOptions::none());

    EXPECT_EQ(runTask(SecureKey::getBool(QStringLiteral("use_totp_2fa"), *h.secure, *h.prefs)), false);
    EXPECT_EQ(runTask(SecureKey::getInt(QStringLiteral("pin_timeout_duration"), *h.secure, *h.prefs)), 45);
    EXPECT_EQ(runTask(SecureKey::getString(*h.secure, *h.prefs)), QStringLiteral("OLDSECRET"));
    EXPECT_EQ(runTask(SecureKey::getBool(QStringLiteral("missing"), *h.secure, *h.prefs)), std::nullopt);
}

TEST(SecuritySettings, AnUnreachableSecureStoreFailsLoadAndReloadWithoutChangingAnything) {
    SettingsHarness h;
    h.secureBackend->setUnavailable(true);
    EXPECT_THROW(h.load(), qvsecure::SecureStoreError);

    h.secureBackend->setUnavailable(false);
    const auto store = h.load();
    h.prefs->setBool(QStringLiteral("use_payjoin"), true);
    h.secureBackend->setUnavailable(true);
    EXPECT_THROW(runTask(store->reload()), qvsecure::SecureStoreError);
    EXPECT_FALSE(store->usePayjoin.get());
}

TEST(SecuritySettings, AFailedSecureWriteReachesTheErrorHandlerAndTheFieldKeepsItsValue) {
    SettingsHarness h;
    const auto store = h.load();
    h.secureBackend->setUnavailable(true);
    store->useTOTP2FA.set(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(store->useTOTP2FA.get());
    EXPECT_EQ(h.errors.size(), 1);
}

// ---- single settings with rules of their own ----

TEST(SettingsRules, StoredFormsWithSpecialReadings) {
    SettingsHarness h;
    h.prefs->setInt(QStringLiteral("current_pin_length"), 0);
    h.prefs->setString(QStringLiteral("sync_status_display_mode"), QStringLiteral("ETA"));
    h.prefs->setStringList(
        QStringLiteral("evm_hidden_chain_ids"),
        {QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("56"), QStringLiteral("1.5")});
    h.prefs->setInt(QStringLiteral("display_list_mode"), 10);
    h.prefs->setBool(QStringLiteral("is_app_secure"), true);
    h.prefs->setString(QStringLiteral("language_code"), QStringLiteral("fr"));
    const auto store = h.load();
    EXPECT_EQ(store->pinCodeLength.get(), 4);
    EXPECT_EQ(store->syncStatusDisplayMode.get(), SyncStatusDisplayMode::eta);
    EXPECT_EQ(store->evmHiddenChainIds.values(), (std::vector<qint64>{1, 56}));
    EXPECT_EQ(store->actionlistDisplayMode.values(),
              std::vector<ActionListDisplayMode>{ActionListDisplayMode::transactions});
    EXPECT_TRUE(store->isAppSecure.get());
    EXPECT_EQ(store->languageCode.get(), QStringLiteral("fr"));
}

TEST(SettingsRules, TheTwoReadOnlySettingsAreNeverWritten) {
    SettingsHarness h;
    const auto store = h.load();
    store->isAppSecure.set(true);
    store->actionlistDisplayMode.replace({ActionListDisplayMode::trades});
    EXPECT_TRUE(snapshot(h).prefs.empty());
}

TEST(SettingsRules, ClearingTheGiftCardCountryClearsItsKey) {
    SettingsHarness h;
    const auto store = h.load();
    store->selectedQovaPayCountry.set(Country::deserialize(QStringLiteral("fra")));
    EXPECT_EQ(h.prefs->getString(QStringLiteral("current_qova_pay_country")), QStringLiteral("fra"));
    store->selectedQovaPayCountry.set(nullptr);
    EXPECT_FALSE(h.prefs->containsKey(QStringLiteral("current_qova_pay_country")));
}

TEST(SettingsRules, ASyncModeChangeAlsoRestartsTheBackgroundSync) {
    SettingsHarness h;
    const auto store = h.load();
    store->currentSyncMode.set(SyncMode::all().at(0));
    store->currentSyncMode.set(SyncMode::all().at(1));
    EXPECT_EQ(h.backgroundSyncMinutes, (QList<int>{15, 60}));
    EXPECT_EQ(h.prefs->getInt(QStringLiteral("sync_mode")), 1);
}

TEST(SettingsRules, ReloadKeepsTheCurrentLanguageWhenTheRestoredOneIsNotOffered) {
    SettingsHarness h;
    const auto store = h.load();
    store->languageCode.set(QStringLiteral("fr"));
    h.prefs->setString(QStringLiteral("language_code"), QStringLiteral("tlh"));
    runTask(store->reload());
    EXPECT_EQ(store->languageCode.get(), QStringLiteral("fr"));
    EXPECT_EQ(h.prefs->getString(QStringLiteral("language_code")), QStringLiteral("fr"));

    // At start an unoffered language gives the device's language instead.
    h.prefs->setString(QStringLiteral("language_code"), QStringLiteral("tlh"));
    EXPECT_EQ(h.load()->languageCode.get(), QStringLiteral("de"));
}

TEST(SettingsRules, AFailedPreferencesWriteReachesTheErrorHandler) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preferences.json"));
    SettingsHarness h(file);
    const auto store = h.load();
    ASSERT_TRUE(QDir().mkpath(file)); // a directory where the file must go
    store->usePayjoin.set(true);
    EXPECT_TRUE(store->usePayjoin.get());
    EXPECT_EQ(h.errors.size(), 1);
}

// ---- fee priorities ----

TEST(FeePriorities, StoredCodesDecodeByFamilyAndMissingFamiliesGetNone) {
    SettingsHarness h;
    h.priorities.absent = {WalletType::monero, WalletType::haven, WalletType::zano};
    h.prefs->setInt(QStringLiteral("current_fee_priority_monero"), 3);
    h.prefs->setInt(QStringLiteral("current_fee_priority_bitcoin"), 2);
    h.prefs->setInt(QStringLiteral("current_fee_priority_litecoin"), 9);
    h.prefs->setInt(QStringLiteral("current_fee_priority_zano"), 1);
    const auto store = h.load();
    EXPECT_EQ(prioritiesText(*store),
              QStringLiteral("bitcoin=Fast/2 litecoin=Medium/1 ethereum=Medium/1 "
                             "polygon=Medium/1 base=Medium/1 bsc=Medium/1 bitcoinCash=Medium/1 "
                             "zcash=Automatic/0 dogecoin=Medium/1"));
}

TEST(FeePriorities, WritesGoToTheTypesKeyAndWowneroSharesMoneros) {
    SettingsHarness h;
    const auto store = h.load();
    const Snapshot before = snapshot(h);
    store->setPriority(WalletType::wownero, &MoneroTransactionPriority::slow());
    EXPECT_EQ(changedKeys(before, snapshot(h)),
              QStringList{QStringLiteral("prefs:current_fee_priority_monero")});
    EXPECT_EQ(h.prefs->getInt(QStringLiteral("current_fee_priority_monero")), 1);
    for (const WalletType type : {WalletType::solana, WalletType::tron, WalletType::nano,
                                  WalletType::arbitrum, WalletType::robinhood}) {
        const Snapshot s = snapshot(h);
        store->setPriority(type, TestFeePriorities::evm().members.at(2));
        EXPECT_TRUE(changedKeys(s, snapshot(h)).isEmpty()) << qPrintable(enumName(type));
    }
    store->setPriority(WalletType::bitcoinCash, TestFeePriorities::smallUtxo().members.at(0));
    EXPECT_EQ(h.prefs->getInt(QStringLiteral("current_fee_priority_bitcoin_cash")), 0);
}

TEST(FeePriorities, EvmChainsWithoutPriorities) {
    SettingsHarness h;
    const auto store = h.load();
    store->setPriority(WalletType::arbitrum, TestFeePriorities::evm().members.at(2));
    EXPECT_EQ(store->getPriority(WalletType::arbitrum, 42161), nullptr);
    EXPECT_EQ(store->getPriority(WalletType::arbitrum), TestFeePriorities::evm().members.at(2));
    EXPECT_EQ(store->getPriority(WalletType::bsc, 56), nullptr);
    EXPECT_EQ(store->getPriority(WalletType::robinhood, 4663), nullptr);
    EXPECT_EQ(store->getPriority(WalletType::ethereum, 1), TestFeePriorities::evm().medium);
    EXPECT_EQ(store->getPriority(WalletType::solana), nullptr);
}

// ---- current nodes ----

Node node(const QString& uri, WalletType type, qint64 id) {
    Node::Params p;
    p.id = id;
    p.uri = uri;
    p.type = type;
    return Node(std::move(p));
}

QString lookupFailure(const std::function<void()>& lookup) {
    try {
        lookup();
    } catch (const NodeLookupException& e) {
        return e.message();
    }
    return QStringLiteral("<no NodeLookupException>");
}

TEST(CurrentNodes, LoadPicksTheStoredIdElseTheBuiltinDefaultAddress) {
    SettingsHarness h;
    validateBuiltinNodes();
    const Node mine = storedNode(QStringLiteral("my.own.node:18081"), WalletType::monero);
    const Node myPow = storedNode(QStringLiteral("my.pow.example"), WalletType::nano, true);
    storedNode(QStringLiteral("rpc.nano.to"), WalletType::nano, true);
    const Node haven = storedNode(QStringLiteral("xhv.example:443"), WalletType::haven);
    h.prefs->setInt(QStringLiteral("current_node_id"), mine.id);
    h.prefs->setInt(QStringLiteral("current_node_id_btc"), 9999); // names no row
    h.prefs->setInt(QStringLiteral("current_node_id_xhv"), haven.id);
    h.prefs->setInt(QStringLiteral("current_node_id_nano_pow"), myPow.id);
    const auto store = h.load();

    EXPECT_EQ(store->getCurrentNode(WalletType::monero).id, mine.id);
    EXPECT_EQ(store->getCurrentPowNode(WalletType::nano).id, myPow.id);
    for (const WalletType type : {WalletType::bitcoin, WalletType::litecoin, WalletType::ethereum,
                                  WalletType::bsc, WalletType::decred, WalletType::zano}) {
        SCOPED_TRACE(qPrintable(enumName(type)));
        const Node current = store->getCurrentNode(type);
        EXPECT_EQ(current.uri(), getDefaultNodeFromFiles(type).uri());
        EXPECT_TRUE(current.isBuiltin);
        EXPECT_NE(current.id, 0);
    }
    EXPECT_FALSE(store->nodes.contains(WalletType::haven)) << "haven gets no current node";
    // Wownero's list is not among those the node table keeps, so it has no default row to fall back to.
    const std::vector<WalletType> order = store->nodes.keys();
    const std::vector<WalletType> expected = {
        WalletType::monero,    WalletType::bitcoin,     WalletType::litecoin, WalletType::ethereum,
        WalletType::polygon,   WalletType::base,        WalletType::arbitrum, WalletType::bsc,
        WalletType::robinhood, WalletType::bitcoinCash, WalletType::nano,     WalletType::solana,
        WalletType::tron,      WalletType::zano,        WalletType::zcash,    WalletType::decred,
        WalletType::dogecoin};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(h.prefs->getInt(QStringLiteral("current_node_id_btc")), 9999) << "loading writes nothing";
}

TEST(CurrentNodes, AStoredIdWithoutItsRowOrADefaultLeavesTheTypeWithoutANode) {
    SettingsHarness h;
    h.prefs->setInt(QStringLiteral("current_node_id"), 5);
    const auto store = h.load();
    EXPECT_TRUE(store->nodes.empty());
    EXPECT_EQ(lookupFailure([&] { store->getCurrentNode(WalletType::monero); }),
              QStringLiteral("No node found for wallet type: WalletType.monero"));
    EXPECT_EQ(lookupFailure([&] { store->getCurrentPowNode(WalletType::nano); }),
              QStringLiteral("No pow node found for wallet type: WalletType.nano"));
}

TEST(CurrentNodes, LookupsByTypeAndByEvmChain) {
    SettingsHarness h;
    const auto store = h.load();
    store->nodes.set(WalletType::bitcoin, node(QStringLiteral("ltc.example:50002"), WalletType::litecoin, 4));
    store->nodes.set(WalletType::bsc, node(QStringLiteral("bsc.example"), WalletType::bsc, 5));
    store->nodes.set(WalletType::polygon, node(QStringLiteral("matic.example"), WalletType::polygon, 6));
    h.prefs->remove(QStringLiteral("current_node_id_bsc"));

    EXPECT_EQ(lookupFailure([&] { store->getCurrentNode(WalletType::bitcoin); }),
              QStringLiteral("Node is not valid for WalletType.bitcoin (found: WalletType.litecoin)"));
    // Without an id under the chain's key there is no node, whatever the map holds.
    EXPECT_EQ(store->getCurrentNode(WalletType::bsc).id, 5);
    EXPECT_EQ(lookupFailure([&] { store->getCurrentNode(WalletType::bsc, 56); }),
              QStringLiteral("No node found for EVM wallet type with chainId: 56"));
    // The chain decides the node, not the wallet type asked with it.
    EXPECT_EQ(store->getCurrentNode(WalletType::ethereum, 137).id, 6);
    // Chain 10 is looked up under Ethereum's key; with nothing there it has no node.
    EXPECT_EQ(lookupFailure([&] { store->getCurrentNode(WalletType::ethereum, 10); }),
              QStringLiteral("No node found for EVM wallet type with chainId: 10"));
    // A chain id means nothing to a type outside EVM.
    EXPECT_EQ(lookupFailure([&] { store->getCurrentNode(WalletType::bitcoin, 137); }),
              QStringLiteral("Node is not valid for WalletType.bitcoin (found: WalletType.litecoin)"));
}

TEST(CurrentNodes, WithoutEvmChainsAChainLookupFailsOtherwise) {
    SettingsHarness h;
    h.withEvmChains = false;
    h.prefs->setInt(QStringLiteral("current_node_id_matic"), 6);
    const auto store = h.load();
    EXPECT_THROW(store->getCurrentNode(WalletType::polygon, 137), UnimplementedError);
    EXPECT_EQ(lookupFailure([&] { store->getCurrentNode(WalletType::polygon, 8453); }),
              QStringLiteral("No node found for EVM wallet type with chainId: 8453"));

    // Saving an EVM node fails before anything is written; the map keeps it.
    const Snapshot before = snapshot(h);
    store->nodes.set(WalletType::polygon, node(QStringLiteral("matic.example"), WalletType::polygon, 7));
    EXPECT_TRUE(changedKeys(before, snapshot(h)).isEmpty());
    EXPECT_EQ(h.errors.size(), 1);
    EXPECT_EQ(store->nodes.get(WalletType::polygon)->id, 7);
}

TEST(CurrentNodes, EachChangeIsSavedUnderItsTypesKey) {
    SettingsHarness h;
    const auto store = h.load();
    const struct {
        WalletType type;
        const char* key;
    } keys[] = {{WalletType::monero, "current_node_id"},
                {WalletType::bitcoin, "current_node_id_btc"},
                {WalletType::litecoin, "current_node_id_ltc"},
                {WalletType::haven, "current_node_id_xhv"},
                {WalletType::nano, "current_node_id_nano"},
                {WalletType::bitcoinCash, "current_node_id_bch"},
                {WalletType::solana, "current_node_id_sol"},
                {WalletType::tron, "current_node_id_trx"},
                {WalletType::wownero, "current_node_id_wow"},
                {WalletType::zano, "current_node_id_zano"},
                {WalletType::decred, "current_node_id_decred"},
                {WalletType::dogecoin, "current_node_id_doge"},
                {WalletType::zcash, "current_node_id_zec"},
                {WalletType::ethereum, "current_node_id_eth"},
                {WalletType::polygon, "current_node_id_matic"},
                {WalletType::base, "current_node_id_base"},
                {WalletType::arbitrum, "current_node_id_arbitrum"},
                {WalletType::bsc, "current_node_id_bsc"},
                {WalletType::robinhood, "current_node_id_robinhood"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        const Snapshot before = snapshot(h);
        store->nodes.set(k.type, node(QStringLiteral("n.example:1"), k.type, 42));
        EXPECT_EQ(changedKeys(before, snapshot(h)),
                  QStringList{QStringLiteral("prefs:") + QLatin1String(k.key)});
        EXPECT_EQ(h.prefs->getInt(QString::fromLatin1(k.key)), 42);
    }
    // The same node again is no change; a twin under another id is.
    Snapshot before = snapshot(h);
    store->nodes.set(WalletType::monero, node(QStringLiteral("n.example:1"), WalletType::monero, 42));
    EXPECT_TRUE(changedKeys(before, snapshot(h)).isEmpty());
    store->nodes.set(WalletType::monero, node(QStringLiteral("n.example:1"), WalletType::monero, 43));
    EXPECT_EQ(h.prefs->getInt(QStringLiteral("current_node_id")), 43);

    // Types that keep no current node: nothing is written, the failure is reported, the map keeps it.
    before = snapshot(h);
    store->nodes.set(WalletType::banano, node(QStringLiteral("ban.example"), WalletType::banano, 1));
    store->powNodes.set(WalletType::bitcoin, node(QStringLiteral("pow.example"), WalletType::bitcoin, 1));
    EXPECT_TRUE(changedKeys(before, snapshot(h)).isEmpty());
    EXPECT_EQ(h.errors.size(), 1);
    EXPECT_TRUE(store->nodes.contains(WalletType::banano));
    EXPECT_EQ(store->getCurrentPowNode(WalletType::bitcoin).id, 1);
    store->powNodes.set(WalletType::nano, node(QStringLiteral("pow.example"), WalletType::nano, 6));
    EXPECT_EQ(h.prefs->getInt(QStringLiteral("current_node_id_nano_pow")), 6);
}

TEST(CurrentNodes, AnEvmNodeIsKeptUnderItsOwnChainAndBecomesItsTypesNodeToo) {
    SettingsHarness h;
    const auto store = h.load();
    const Snapshot before = snapshot(h);
    store->nodes.set(WalletType::ethereum, node(QStringLiteral("matic.example"), WalletType::polygon, 9));
    EXPECT_EQ(changedKeys(before, snapshot(h)), QStringList{QStringLiteral("prefs:current_node_id_matic")});
    EXPECT_EQ(h.prefs->getInt(QStringLiteral("current_node_id_matic")), 9);
    EXPECT_EQ(store->nodes.get(WalletType::polygon)->id, 9);
    EXPECT_EQ(store->nodes.get(WalletType::ethereum)->id, 9);
    EXPECT_TRUE(h.errors.isEmpty());

    // Called directly it does the same.
    store->saveCurrentNode(node(QStringLiteral("base.example"), WalletType::base, 11), WalletType::arbitrum);
    EXPECT_EQ(h.prefs->getInt(QStringLiteral("current_node_id_base")), 11);
    EXPECT_FALSE(h.prefs->getInt(QStringLiteral("current_node_id_arbitrum")).has_value());
    EXPECT_EQ(store->nodes.get(WalletType::arbitrum)->id, 11);
    EXPECT_EQ(store->nodes.get(WalletType::base)->id, 11);

    // A node without a type cannot be placed: nothing is written.
    Node untyped;
    untyped.id = 12;
    untyped.setUriRaw(QStringLiteral("x.example"));
    EXPECT_THROW(store->saveCurrentNode(untyped, WalletType::ethereum), std::logic_error);
    EXPECT_NE(h.prefs->getInt(QStringLiteral("current_node_id_eth")), 12);
}

TEST(CurrentNodes, EvmKeysByChainId) {
    const struct {
        int chainId;
        const char* key;
    } cases[] = {{56, "current_node_id_bsc"},         {137, "current_node_id_matic"},
                 {4663, "current_node_id_robinhood"}, {8453, "current_node_id_base"},
                 {42161, "current_node_id_arbitrum"}, {1, "current_node_id_eth"},
                 {10, "current_node_id_eth"}};
    for (const auto& c : cases)
        EXPECT_EQ(SettingsStore::nodeIdKeyForChainId(c.chainId), QString::fromLatin1(c.key)) << c.chainId;
}

// ---- swap partners ----

TEST(SwapPartners, WithoutStoredSwitchesTheFixedListTakesTheOlderPerPartnerKeys) {
    SettingsHarness h;
    h.prefs->setBool(QStringLiteral("Exolix"), false);
    const auto store = h.load();
    store->updateAllTrocadorProviderStates({QStringLiteral("Ignored")});
    EXPECT_EQ(store->trocadorProviderStates.size(), 22u);
    EXPECT_EQ(store->trocadorProviderStates.keys().front(), QStringLiteral("Swapter"));
    EXPECT_EQ(store->trocadorProviderStates.get(QStringLiteral("Exolix")), false);
    EXPECT_EQ(store->trocadorProviderStates.get(QStringLiteral("SwapSpace")), true);
    EXPECT_FALSE(store->trocadorProviderStates.contains(QStringLiteral("Ignored")));
    const QString saved = *h.prefs->getString(QStringLiteral("trocador_provider_states"));
    EXPECT_TRUE(saved.startsWith(QStringLiteral("{\"Swapter\":true,\"StealthEx\":true,")))
        << qPrintable(saved);
    EXPECT_TRUE(saved.contains(QStringLiteral("\"Exolix\":false")));
}

TEST(SwapPartners, StoredSwitchesFollowTheOfferedNames) {
    SettingsHarness h;
    h.prefs->setString(QStringLiteral("trocador_provider_states"),
                       QStringLiteral(R"({"ChangeNow": false, "Old": true})"));
    const auto store = h.load();
    store->updateAllTrocadorProviderStates({QStringLiteral("ChangeNow"), QStringLiteral("Exolix")});
    EXPECT_EQ(h.prefs->getString(QStringLiteral("trocador_provider_states")),
              QStringLiteral(R"({"ChangeNow":false,"Exolix":true})"));
    EXPECT_EQ(store->trocadorProviderStates.keys(), (std::vector<QString>{"ChangeNow", "Exolix"}));
}

TEST(SwapPartners, OneSwitchOnAnEmptyMapAndUnreadableStoredSwitches) {
    SettingsHarness h;
    const auto store = h.load();
    store->setTrocadorProviderState(QStringLiteral("ChangeNow"), false);
    EXPECT_EQ(h.prefs->getString(QStringLiteral("trocador_provider_states")),
              QStringLiteral(R"({"ChangeNow":false})"));

    h.prefs->setString(QStringLiteral("trocador_provider_states"), QStringLiteral("[not an object"));
    store->updateAllTrocadorProviderStates({QStringLiteral("A \"quoted\" name"), QStringLiteral("B")});
    EXPECT_EQ(h.prefs->getString(QStringLiteral("trocador_provider_states")),
              QStringLiteral(R"({"A \"quoted\" name":true,"B":true})"));
}

// ---- small operations ----

TEST(SettingsStoreMisc, EducationFlagAndDebugText) {
    SettingsHarness h;
    const auto store = h.load();
    EXPECT_FALSE(store->isEducationDismissed());
    store->dismissEducation();
    EXPECT_TRUE(store->isEducationDismissed());
    EXPECT_EQ(h.prefs->getBool(QStringLiteral("education_dismissed_accounts")), true);

    store->totpSecretKey.set(QStringLiteral("JBSWY3DPEHPK3PXP"));
    const QString debug = store->toString();
    EXPECT_TRUE(debug.startsWith(QStringLiteral("fiatCurrency: USD,\nselectedQovaPayCountry: null,\n")));
    EXPECT_TRUE(debug.contains(QStringLiteral(",\ntotpSecretKey: ,\n")));
    EXPECT_FALSE(debug.contains(QStringLiteral("JBSWY3DPEHPK3PXP")));
    EXPECT_TRUE(debug.endsWith(QStringLiteral("zcashMigrationModalViewed: false\n    ")));
    EXPECT_EQ(debug.count(QStringLiteral(",\n")), 97);
}

TEST(PreferencesKeys, KeysBuiltFromAWalletNameOrType) {
    EXPECT_EQ(PreferencesKey::backgroundSyncLastTrigger(QStringLiteral("My Wallet")),
              QStringLiteral("background_sync_last_trigger_My Wallet"));
    EXPECT_EQ(PreferencesKey::moneroWalletUpdateV1Key(QStringLiteral("w")),
              QStringLiteral("monero_wallet_update_v1_w"));
    EXPECT_EQ(PreferencesKey::deprecationPopupViewed(WalletType::bitcoinCash),
              QStringLiteral("deprecation_popup_viewed_Bitcoin Cash"));
    EXPECT_EQ(PreferencesKey::deprecationPopupViewed(WalletType::none),
              QStringLiteral("deprecation_popup_viewed_"));
}

// ---- no secret in the preferences ----

TEST(NoSecretInPreferences, PinsPasswordsAndTheTotpSecretStayOutOfThePreferencesFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preferences.json"));
    SettingsHarness h(file);
    const auto store = h.load();
    changeEverything(*store);

    const QString pin = QStringLiteral("482916");
    const QString duressPin = QStringLiteral("735102");
    const QString walletPassword = QStringLiteral("wallet-pass-7Gq2");
    const QString backupPassword = QStringLiteral("backup-pass-Zr81");
    const QString totp = QStringLiteral("KRSXG5CTMVRXEZLU");
    const QString pinHash = runTask(hashPinCode(pin));
    runTask(h.secure->write(generateStoreKeyFor(SecretStoreKey::pinCodePassword), pinHash));
    runTask(h.secure->write(generateStoreKeyFor(SecretStoreKey::duressPinCodePassword),
                            runTask(hashPinCode(duressPin))));
    runTask(h.secure->write(generateStoreKeyFor(SecretStoreKey::backupCodePassword), backupPassword));
    KeyService keys(*h.secure);
    runTask(keys.saveWalletPassword(walletPassword, QStringLiteral("Main")));
    store->totpSecretKey.set(totp);
    store->pinCodeLength.set(6);
    runTask(getEncryptionKey(*h.secure));
    QCoreApplication::processEvents();

    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(saved.readAll());
    ASSERT_TRUE(content.contains(QStringLiteral("current_pin_length"))); // the file is the one written
    for (const QString& secret :
         {pin, duressPin, walletPassword, backupPassword, totp, pinHash, encodeWalletPassword(walletPassword),
          h.secureBackend->entries().value(QStringLiteral("transactionDescriptionsBoxKey"))}) {
        ASSERT_FALSE(secret.isEmpty());
        EXPECT_FALSE(content.contains(secret)) << qPrintable(secret);
    }
    EXPECT_EQ(h.secureBackend->entries().value(QStringLiteral("totp_secret_key")), totp);
    EXPECT_TRUE(
        runTask(verifyPinCode(pin, h.secureBackend->entries().value(QStringLiteral("PIN_CODE_PASSWORD")))));
}
