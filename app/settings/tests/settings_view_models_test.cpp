#include "settings_test_support.h"

#include "settings/advanced_privacy_settings_view_model.h"
#include "settings/choices_list_item.h"
#include "settings/display_settings_view_model.h"
#include "settings/fiat_disabled.h"
#include "settings/preferences_key.h"
#include "settings/seed_settings_view_model.h"
#include "settings/trocador_providers_view_model.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::SettingsHarness;

// ---- display ----

TEST(FiatDisabled, FollowsTheFiatApiModeInsideComputedValues) {
    SettingsHarness harness;
    auto store = harness.load();
    reactive::Computed<bool> disabled{[&] { return isFiatDisabled(*store); }};
    const std::pair<const FiatApiMode*, bool> modes[] = {
        {&FiatApiMode::disabled(), true}, {&FiatApiMode::torOnly(), false}, {&FiatApiMode::enabled(), false}};
    for (const auto& [mode, expected] : modes) {
        store->fiatApiMode.set(mode);
        EXPECT_EQ(disabled.get(), expected) << mode->title().toStdString();
    }
}

TEST(DisplaySettingsViewModel, ReadsAndWritesTheSettingsStore) {
    SettingsHarness harness;
    auto store = harness.load();
    reactive::Observable<std::optional<WalletType>> wallet;
    DisplaySettingsViewModel vm(*store, [&] { return wallet.get(); });

    EXPECT_FALSE(vm.showDisplayAmountsInSatoshiSetting()) << "no current wallet";
    wallet.set(WalletType::bitcoin);
    EXPECT_TRUE(vm.showDisplayAmountsInSatoshiSetting());
    wallet.set(WalletType::litecoin);
    EXPECT_FALSE(vm.showDisplayAmountsInSatoshiSetting());

    const std::pair<const FiatApiMode*, bool> modes[] = {
        {&FiatApiMode::enabled(), false}, {&FiatApiMode::torOnly(), false}, {&FiatApiMode::disabled(), true}};
    for (const auto& [mode, disabled] : modes) {
        store->fiatApiMode.set(mode);
        EXPECT_EQ(vm.disabledFiatApiMode(), disabled) << mode->title().toStdString();
    }

    vm.onLanguageSelected("fr");
    EXPECT_EQ(vm.languageCode(), "fr");
    EXPECT_EQ(vm.setSyncStatusDisplayMode(SyncStatusDisplayMode::eta), SyncStatusDisplayMode::eta);
    EXPECT_EQ(vm.syncStatusDisplayMode(), SyncStatusDisplayMode::eta);
    EXPECT_EQ(vm.setDisplayAmountsInSatoshi(&BitcoinAmountDisplayMode::sats()),
              &BitcoinAmountDisplayMode::sats());
    EXPECT_EQ(vm.displayAmountsInSatoshi(), &BitcoinAmountDisplayMode::sats());
    const bool trade = !vm.disableTradeOption();
    EXPECT_EQ(vm.setDisableTradeOption(trade), trade);
    EXPECT_EQ(store->disableTradeOption.get(), trade);
    const bool popup = !vm.showAddressBookPopup();
    vm.setShowAddressBookPopup(popup);
    EXPECT_EQ(store->showAddressBookPopupEnabled.get(), popup);
    const bool market = !vm.shouldShowMarketPlaceInDashboard();
    vm.setShouldShowMarketPlaceInDashbaord(market);
    EXPECT_EQ(vm.shouldShowMarketPlaceInDashboard(), market);
    const FiatCurrency* other = FiatCurrency::all().back();
    EXPECT_EQ(vm.setFiatCurrency(other), other);
    EXPECT_EQ(vm.fiatCurrency(), other);

    // Persisted by the store's write-backs.
    EXPECT_EQ(harness.prefs->getString("language_code"), QString("fr"));
}

// ---- seed ----

TEST(SeedSettingsViewModel, PassphraseIsSharedAndSeedTypesArePersisted) {
    SettingsHarness harness;
    auto store = harness.load();
    SeedSettingsStore seedStore;
    {
        SeedSettingsViewModel first(*store, seedStore);
        EXPECT_FALSE(first.passphrase().has_value());
        EXPECT_EQ(first.setPassphrase(QString("words")), QString("words"));
    }
    SeedSettingsViewModel second(*store, seedStore);
    EXPECT_EQ(second.passphrase(), QString("words")) << "the passphrase lives in the shared store";
    second.setPassphrase(std::nullopt);
    EXPECT_FALSE(seedStore.passphrase.get().has_value());

    SeedSettingsViewModel third(*store, seedStore);
    second.setBitcoinSeedType(&BitcoinSeedType::bip39());
    EXPECT_EQ(third.bitcoinSeedType(), &BitcoinSeedType::bip39()) << "visible through every live instance";
    third.setMoneroSeedType(&MoneroSeedType::polyseed());
    third.setNanoSeedType(&NanoSeedType::bip39());
    EXPECT_EQ(second.moneroSeedType(), &MoneroSeedType::polyseed());
    EXPECT_EQ(second.nanoSeedType(), &NanoSeedType::bip39());
    for (const QString& key : harness.prefs->keys())
        EXPECT_FALSE(harness.prefs->get(key) == qvprefs::Value(QString("words")))
            << "never stored: " << key.toStdString();
}

// ---- wallet-creation privacy ----

TEST(AdvancedPrivacySettingsViewModel, OptionsFollowTheWalletType) {
    SettingsHarness harness;
    auto store = harness.load();
    const std::pair<WalletType, bool> blink[] = {
        {WalletType::ethereum, false}, {WalletType::base, false},    {WalletType::bsc, false},
        {WalletType::polygon, false}, {WalletType::arbitrum, false}, {WalletType::robinhood, false},
        {WalletType::bitcoin, false}, {WalletType::solana, false}};
    for (const auto& [type, expected] : blink)
        EXPECT_EQ(AdvancedPrivacySettingsViewModel(type, *store).canUseBlinkProtection(), expected)
            << enumToString(type).toStdString();

    for (const WalletType type : {WalletType::nano, WalletType::banano, WalletType::haven, WalletType::none})
        EXPECT_FALSE(AdvancedPrivacySettingsViewModel(type, *store).hasPassphraseOption());
    EXPECT_TRUE(AdvancedPrivacySettingsViewModel(WalletType::zcash, *store).hasPassphraseOption());
    EXPECT_TRUE(
        AdvancedPrivacySettingsViewModel(WalletType::wownero, *store).isMoneroSeedTypeOptionsEnabled());
    EXPECT_TRUE(
        AdvancedPrivacySettingsViewModel(WalletType::litecoin, *store).isBitcoinSeedTypeOptionsEnabled());
    EXPECT_FALSE(AdvancedPrivacySettingsViewModel(WalletType::banano, *store).isNanoSeedTypeOptionsEnabled());
}

TEST(AdvancedPrivacySettingsViewModel, SeedLengthOptionFollowsTheSeedTypes) {
    SettingsHarness harness;
    auto store = harness.load();
    for (const WalletType type : {WalletType::solana, WalletType::tron, WalletType::zcash})
        EXPECT_TRUE(AdvancedPrivacySettingsViewModel(type, *store).hasSeedPhraseLengthOption());
    for (const WalletType type : {WalletType::monero, WalletType::wownero, WalletType::haven})
        EXPECT_FALSE(AdvancedPrivacySettingsViewModel(type, *store).hasSeedPhraseLengthOption());

    store->bitcoinSeedType.set(&BitcoinSeedType::electrum());
    store->nanoSeedType.set(&NanoSeedType::nano());
    AdvancedPrivacySettingsViewModel bitcoin(WalletType::bitcoin, *store);
    AdvancedPrivacySettingsViewModel nano(WalletType::nano, *store);
    EXPECT_FALSE(bitcoin.hasSeedPhraseLengthOption());
    EXPECT_FALSE(nano.hasSeedPhraseLengthOption());
    store->bitcoinSeedType.set(&BitcoinSeedType::bip39());
    EXPECT_TRUE(bitcoin.hasSeedPhraseLengthOption()) << "computed over the store";
    EXPECT_FALSE(nano.hasSeedPhraseLengthOption());
    store->nanoSeedType.set(&NanoSeedType::bip39());
    EXPECT_TRUE(nano.hasSeedPhraseLengthOption());
}

TEST(AdvancedPrivacySettingsViewModel, ActionsWriteTheAppWideSettings) {
    SettingsHarness harness;
    auto store = harness.load();
    AdvancedPrivacySettingsViewModel vm(WalletType::ethereum, *store);
    EXPECT_EQ(vm.setExchangeApiMode(&ExchangeApiMode::torOnly()), &ExchangeApiMode::torOnly());
    EXPECT_EQ(store->exchangeStatus.get(), &ExchangeApiMode::torOnly());
    vm.setFiatApiMode(&FiatApiMode::disabled());
    EXPECT_EQ(vm.fiatApiMode(), &FiatApiMode::disabled());
    const bool bulletin = !vm.disableBulletin();
    EXPECT_EQ(vm.setDisableBulletin(bulletin), bulletin);
    EXPECT_EQ(store->disableBulletin.get(), bulletin);
    const bool blink = !vm.useBlinkProtection();
    vm.setUseBlinkProtection(blink);
    EXPECT_EQ(store->useBlinkProtection.get(), blink);
    vm.setSeedPhraseLength(SeedPhraseLength::twentyFourWords);
    EXPECT_EQ(vm.seedPhraseLength(), SeedPhraseLength::twentyFourWords);

    EXPECT_FALSE(vm.addCustomNode());
    EXPECT_TRUE(vm.toggleAddCustomNode());
    EXPECT_FALSE(vm.toggleAddCustomNode());
    EXPECT_FALSE(vm.addCustomNode());
}

TEST(ChoicesListItem, DisplaysWithTheLabelFunctionOrTheItemsTextAndPassesTheChoice) {
    QList<const FiatApiMode*> chosen;
    ChoicesListItem<const FiatApiMode*> plain("Fiat", &FiatApiMode::enabled(), FiatApiMode::all(),
                                              [&](const FiatApiMode* m) { chosen << m; });
    EXPECT_EQ(plain.displayItem(&FiatApiMode::torOnly()), FiatApiMode::torOnly().toString());
    plain.onItemSelected(&FiatApiMode::disabled());
    EXPECT_EQ(chosen, QList<const FiatApiMode*>{&FiatApiMode::disabled()});

    ChoicesListItem<SeedPhraseLength> labelled(
        "", SeedPhraseLength::twelveWords, {SeedPhraseLength::twelveWords, SeedPhraseLength::twentyFourWords},
        [](const SeedPhraseLength&) {},
        [](const SeedPhraseLength& l) {
            return l == SeedPhraseLength::twelveWords ? QString("12") : QString("24");
        });
    EXPECT_EQ(labelled.displayItem(SeedPhraseLength::twentyFourWords), "24");
}

// ---- swap partners ----

class FakePartners : public TrocadorPartnerSource {
public:
    struct Answer {
        QList<TrocadorPartner> partners;
        bool fail = false;
        int delayMs = 10;
    };
    QList<Answer> answers;
    int calls = 0;

    QCoro::Task<QList<TrocadorPartner>> fetchProviders() override {
        const Answer answer = answers.value(calls++);
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(answer.delayMs);
        co_await timer;
        if (answer.fail)
            throw QovaException("Unexpected http status: 500");
        co_return answer.partners;
    }
};

void waitUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(done());
}

using Ratings = std::vector<std::pair<QString, QString>>;
using States = std::vector<std::pair<QString, bool>>;

TEST(TrocadorProvidersViewModel, MergesTheLoadedPartnersWithTheStoredSwitches) {
    SettingsHarness harness;
    harness.prefs->setString(PreferencesKey::trocadorProviderStates, R"({"Beta":false})");
    auto store = harness.load();
    auto source = std::make_shared<FakePartners>();
    source->answers = {{{{"Alpha", "A"}, {"Beta", "B"}, {"Gamma", "C"}}}};
    TrocadorProvidersViewModel vm(*store, source);
    EXPECT_TRUE(vm.isLoading()) << "the load starts at construction";
    EXPECT_TRUE(vm.providerRatings.get().empty());

    waitUntil([&] { return !vm.isLoading(); });
    const auto& load = *vm.fetchProvidersFuture.get();
    EXPECT_EQ(load.state, TrocadorPartnerLoad::State::fulfilled);
    const States expected{{"Alpha", true}, {"Beta", false}, {"Gamma", true}};
    EXPECT_EQ(load.value, expected);
    EXPECT_EQ(vm.providerStates(), expected);
    EXPECT_EQ(vm.providerRatings.get(), (Ratings{{"Alpha", "A"}, {"Beta", "B"}, {"Gamma", "C"}}));
}

TEST(TrocadorProvidersViewModel, AFailedLoadKeepsRatingsAndStates) {
    SettingsHarness harness;
    auto store = harness.load();
    auto source = std::make_shared<FakePartners>();
    source->answers = {{{}, true}};
    TrocadorProvidersViewModel vm(*store, source);
    waitUntil([&] { return !vm.isLoading(); });
    EXPECT_EQ(vm.fetchProvidersFuture.get()->state, TrocadorPartnerLoad::State::rejected);
    EXPECT_EQ(vm.fetchProvidersFuture.get()->error, "Unexpected http status: 500");
    EXPECT_TRUE(vm.providerRatings.get().empty());
    EXPECT_TRUE(vm.providerStates().empty()) << "no merge has happened since the start";

    vm.toggleProviderState("Alpha");
    EXPECT_EQ(vm.providerStates(), (States{{"Alpha", true}})) << "a partner without a switch turns on";
    vm.toggleProviderState("Alpha");
    EXPECT_EQ(vm.providerStates(), (States{{"Alpha", false}}));
}

TEST(TrocadorProvidersViewModel, TheLaterLoadOwnsTheFutureAndAnOlderAnswerCannotOverwriteIt) {
    SettingsHarness harness;
    harness.prefs->setString(PreferencesKey::trocadorProviderStates, R"({"Old":true})");
    auto store = harness.load();
    auto source = std::make_shared<FakePartners>();
    // The first answer arrives after the second.
    source->answers = {{{{"Slow", "B"}}, false, 200}, {{{"Fast", "A"}}, false, 10}};
    TrocadorProvidersViewModel vm(*store, source);
    vm.fetchTrocadorPartners();
    EXPECT_EQ(vm.fetchProvidersFuture.get()->number, 2);
    waitUntil([&] { return !vm.isLoading(); });
    EXPECT_EQ(vm.fetchProvidersFuture.get()->value, (States{{"Fast", true}}));
    waitUntil([&] {
        return !vm.providerRatings.get().empty() && vm.providerRatings.get().front().first == "Slow";
    });
    EXPECT_EQ(vm.fetchProvidersFuture.get()->number, 2);
    EXPECT_EQ(vm.fetchProvidersFuture.get()->value, (States{{"Fast", true}}));
}

TEST(TrocadorProvidersViewModel, AnAnswerAfterTheViewModelHasGoneIsDropped) {
    SettingsHarness harness;
    auto store = harness.load();
    auto source = std::make_shared<FakePartners>();
    source->answers = {{{{"Alpha", "A"}}, false, 20}};
    { TrocadorProvidersViewModel vm(*store, source); }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(source->calls, 1);
    EXPECT_FALSE(store->trocadorProviderStates.contains("Alpha"));
}

} // namespace
} // namespace qv
