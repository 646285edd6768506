#include "proxy_doubles.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include "app_core/connection_sync_view_model.h"
#include "app_core/tor_utils.h"
#include "settings/preferences_key.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;

// A wallet of any type and chain that counts its connections and says whether it offers a rescan.
class SpyWallet : public test::StubWallet {
public:
    SpyWallet(WalletType type, std::optional<int> chain, bool rescan)
        : StubWallet(test::walletInfoFor(QStringLiteral("w"), type), nullptr, type, std::nullopt), m_chain(chain),
          m_rescan(rescan) {}
    std::optional<int> chainId() const override { return m_chain; }
    bool hasRescan() const override { return m_rescan; }
    QCoro::Task<void> connectToNode(std::shared_ptr<Node> node) override {
        connections << node->uriRaw();
        co_return;
    }
    QStringList connections;

private:
    std::optional<int> m_chain;
    bool m_rescan;
};

// A Tor client that comes up only when the test says so.
class GatedTor : public QovaTorInstance {
public:
    bool ready = false;
    int starts = 0;
    int stops = 0;
    std::optional<QString> startFailure;
    int port() const override { return ready ? 52142 : -1; }
    bool started() const override { return ready; }
    bool bootstrapped() const override { return starts > 0; }
    bool enabled() const override { return starts > 0; }
    QCoro::Task<> start() override {
        ++starts;
        if (startFailure)
            throw QovaException(*startFailure);
        co_return;
    }
    QCoro::Task<> stop() override {
        ++stops;
        ready = false;
        co_return;
    }
    QString className() const override { return QStringLiteral("GatedTor"); }
};

// The window's dialog as the Tor utilities see it: an object per opening, and when it opened and closed.
struct DialogLog {
    struct Entry {
        QPointer<QObject> dialog;
        std::chrono::steady_clock::time_point opened;
        std::optional<std::chrono::steady_clock::time_point> closed;
    };
    std::vector<Entry> entries;
    int openNow() const {
        int n = 0;
        for (const Entry& e : entries)
            n += e.closed ? 0 : 1;
        return n;
    }
    void install() {
        FullscreenDialogHook hook;
        hook.open = [this](QObject*) -> QObject* {
            auto* dialog = new QObject(&owner);
            entries.push_back({dialog, std::chrono::steady_clock::now(), std::nullopt});
            return dialog;
        };
        hook.close = [this](QObject* dialog) {
            for (Entry& e : entries) {
                if (e.dialog == dialog && !e.closed)
                    e.closed = std::chrono::steady_clock::now();
            }
        };
        setFullscreenDialogHook(std::move(hook));
    }
    QObject owner;
};

class ConnectionSyncTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::registerProxyDoubles({WalletType::ethereum, WalletType::tron});
    }
    void SetUp() override {
        settings = harness.load();
        tor = std::make_shared<GatedTor>();
        setSharedTorInstance(tor);
        resetTorStartFlag();
        torStartSettings() = TorStartSettings{5ms, 20ms, 60000ms};
        dialogs.install();
        test::evmDouble()->scanProviderUpdates.clear();
        test::tronDouble()->scanProviderUpdates.clear();
    }
    void TearDown() override {
        setFullscreenDialogHook({});
        setSharedTorInstance(nullptr);
        resetTorStartFlag();
        torStartSettings() = TorStartSettings{};
    }
    std::unique_ptr<ConnectionSyncViewModel> make(std::shared_ptr<SpyWallet> w) {
        ConnectionSyncEnvironment env;
        env.showNotice = [this](QObject*, const QString& title, const QString& text) {
            notices << title + QLatin1Char('|') + text;
        };
        return std::make_unique<ConnectionSyncViewModel>(*settings, std::move(w), env);
    }
    void currentNode(WalletType type, const QString& uri) {
        Node node;
        node.id = 1;
        node.setUriRaw(uri);
        node.setTypeRaw(serializeToInt(type));
        settings->saveCurrentNode(node, type);
    }

    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> settings;
    std::shared_ptr<GatedTor> tor;
    DialogLog dialogs;
    QStringList notices;
};

TEST_F(ConnectionSyncTest, WhatEachWalletOffers) {
    struct Case {
        WalletType type;
        std::optional<int> chain;
        bool walletRescan;
        QString offers; // the offers that are on, in a fixed order
    };
    const std::vector<Case> cases{
        {WalletType::bitcoin, std::nullopt, true, "mempool"},
        {WalletType::litecoin, std::nullopt, true, ""},
        {WalletType::monero, std::nullopt, true, "rescan"},
        {WalletType::monero, std::nullopt, false, ""},
        {WalletType::ethereum, 1, false, "blink etherscan"},
        {WalletType::base, 8453, false, "blink basescan"},
        {WalletType::polygon, 137, false, "polygonscan"},
        {WalletType::arbitrum, 42161, false, "arbiscan"},
        {WalletType::bsc, 56, false, "bscscan"},
        {WalletType::robinhood, 4663, false, "robinhoodscan"},
        {WalletType::tron, std::nullopt, true, "trongrid rescan"},
        {WalletType::nano, std::nullopt, false, "pow"},
    };
    for (const Case& c : cases) {
        const auto vm = make(std::make_shared<SpyWallet>(c.type, c.chain, c.walletRescan));
        QStringList on;
        const std::vector<std::pair<const char*, bool>> offers{
            {"mempool", vm->canUseMempoolFeeAPI.get()},   {"rescan", vm->hasRescan()},
            {"blink", vm->canUseBlinkProtection()},       {"etherscan", vm->canUseEtherscan.get()},
            {"polygonscan", vm->canUsePolygonScan.get()}, {"basescan", vm->canUseBaseScan.get()},
            {"arbiscan", vm->canUseArbiScan.get()},       {"bscscan", vm->canUseBscScan.get()},
            {"robinhoodscan", vm->canUseRobinhoodScan.get()}, {"trongrid", vm->canUseTronGrid.get()},
            {"pow", vm->hasPowNodes.get()},
        };
        for (const auto& [name, value] : offers) {
            if (value)
                on << QString::fromUtf8(name);
        }
        QStringList expected = c.offers.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The table lists them in the order of the offers above.
        std::sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
            return on.indexOf(a) < on.indexOf(b);
        });
        EXPECT_EQ(on, expected) << enumToString(c.type).toStdString() << " rescan " << c.walletRescan;
    }
}

TEST_F(ConnectionSyncTest, HistoryProviderSwitchesAreStoredAndReachTheWalletThroughItsProxy) {
    struct Case {
        WalletType type;
        int chain;
        void (ConnectionSyncViewModel::*set)(bool);
        reactive::Observable<bool> SettingsStore::*field;
        const char* name;
    };
    const std::vector<Case> cases{
        {WalletType::ethereum, 1, &ConnectionSyncViewModel::setUseEtherscan, &SettingsStore::useEtherscan,
         "use_etherscan"},
        {WalletType::polygon, 137, &ConnectionSyncViewModel::setUsePolygonScan, &SettingsStore::usePolygonScan,
         "use_polygonscan"},
        {WalletType::base, 8453, &ConnectionSyncViewModel::setUseBaseScan, &SettingsStore::useBaseScan,
         "use_basescan"},
        {WalletType::robinhood, 4663, &ConnectionSyncViewModel::setUseRobinhoodScan,
         &SettingsStore::useRobinhoodScan, "use_robinhoodscan"},
        {WalletType::arbitrum, 42161, &ConnectionSyncViewModel::setUseArbiScan, &SettingsStore::useArbiScan,
         "use_arbiscan"},
        {WalletType::bsc, 56, &ConnectionSyncViewModel::setUseBscScan, &SettingsStore::useBscScan, "use_bscscan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wallet = std::make_shared<SpyWallet>(c.type, c.chain, false);
        const auto vm = make(wallet);
        test::evmDouble()->scanProviderUpdates.clear();
        for (bool value : {false, true}) {
            (vm.get()->*c.set)(value);
            EXPECT_EQ(((*settings).*c.field).get(), value);
        }
        const QList<QPair<const WalletBase*, bool>> expected{{wallet.get(), false}, {wallet.get(), true}};
        EXPECT_EQ(test::evmDouble()->scanProviderUpdates, expected);
    }
    test::evmDouble()->scanProviderUpdates.clear();
    auto tron = std::make_shared<SpyWallet>(WalletType::tron, std::nullopt, false);
    const auto vm = make(tron);
    vm->setUseTronGrid(false);
    EXPECT_FALSE(settings->useTronGrid.get());
    EXPECT_FALSE(vm->useTronGrid.get());
    const QList<QPair<const WalletBase*, bool>> expected{{tron.get(), false}};
    EXPECT_EQ(test::tronDouble()->scanProviderUpdates, expected);
    EXPECT_TRUE(test::evmDouble()->scanProviderUpdates.isEmpty());
}

TEST_F(ConnectionSyncTest, ModesAndSwitchesAreWrittenToTheSettings) {
    const auto vm = make(std::make_shared<SpyWallet>(WalletType::bitcoin, std::nullopt, false));
    vm->setFiatMode(&FiatApiMode::torOnly());
    vm->setExchangeApiMode(&ExchangeApiMode::disabled());
    vm->setUseMempoolFeeAPI(false);
    vm->setUseBlinkProtection(false);
    vm->setDisableAutomaticExchangeStatusUpdates(true);
    EXPECT_EQ(vm->fiatApiMode.get(), &FiatApiMode::torOnly());
    EXPECT_EQ(vm->exchangeStatus.get(), &ExchangeApiMode::disabled());
    EXPECT_FALSE(vm->useMempoolFeeAPI.get());
    EXPECT_FALSE(vm->useBlinkProtection.get());
    EXPECT_TRUE(vm->disableAutomaticExchangeStatusUpdates.get());
    // What a new start reads back.
    const std::unique_ptr<SettingsStore> again = harness.load();
    EXPECT_EQ(again->fiatApiMode.get(), &FiatApiMode::torOnly());
    EXPECT_EQ(again->exchangeStatus.get(), &ExchangeApiMode::disabled());
    EXPECT_FALSE(again->useMempoolFeeAPI.get());
    EXPECT_TRUE(again->disableAutomaticExchangeStatusUpdates.get());
    EXPECT_TRUE(vm->toString().contains(QStringLiteral("fiatApiMode: Tor only\n")));
}

TEST_F(ConnectionSyncTest, LookupsStartOnButThorChainAndASwitchWritesOnlyItsOwnKey) {
    const auto vm = make(std::make_shared<SpyWallet>(WalletType::monero, std::nullopt, false));
    for (AddressSource source : lookupSources())
        EXPECT_EQ(vm->lookupValue(source), source != AddressSource::thorChain) << addressSourceText(source).toStdString();
    EXPECT_FALSE(vm->lookupValue(AddressSource::contact));
    EXPECT_FALSE(vm->lookupValue(AddressSource::notParsed));
    vm->setLookupValue(AddressSource::contact, true);
    vm->setLookupValue(AddressSource::notParsed, true);

    const QStringList before = harness.prefs->keys();
    vm->setLookupValue(AddressSource::mastodon, false);
    QStringList written = harness.prefs->keys();
    for (const QString& key : before)
        written.removeOne(key);
    EXPECT_EQ(written, QStringList{QStringLiteral("looks_up_mastodon")});
    EXPECT_EQ(harness.prefs->getBool(QStringLiteral("looks_up_mastodon")), std::optional<bool>(false));
    EXPECT_FALSE(vm->looksUpMastodon.get());

    const std::unique_ptr<SettingsStore> again = harness.load();
    ConnectionSyncViewModel reopened(*again, std::make_shared<SpyWallet>(WalletType::monero, std::nullopt, false));
    for (AddressSource source : lookupSources()) {
        const bool expected = source != AddressSource::thorChain && source != AddressSource::mastodon;
        EXPECT_EQ(reopened.lookupValue(source), expected) << addressSourceText(source).toStdString();
    }
}

TEST_F(ConnectionSyncTest, TorOnAndOffReconnectTheWalletOnceEachAfterTor) {
    currentNode(WalletType::monero, QStringLiteral("node.local:18081"));
    auto wallet = std::make_shared<SpyWallet>(WalletType::monero, std::nullopt, true);
    const auto vm = make(wallet);
    QObject page;

    vm->setBuiltinTor(true, &page);
    EXPECT_EQ(notices, QStringList{ConnectionSyncViewModel::torNoticeTitle() + QLatin1Char('|') +
                                   ConnectionSyncViewModel::torNoticeText()});
    EXPECT_TRUE(settings->currentBuiltinTor.get());
    EXPECT_EQ(harness.prefs->getBool(PreferencesKey::builtinTor), std::optional<bool>(true));
    ASSERT_TRUE(test::waitUntil([&] { return tor->starts == 1; }));
    EXPECT_EQ(dialogs.openNow(), 1);
    test::waitUntil([] { return false; }, 50);
    EXPECT_TRUE(wallet->connections.isEmpty()) << "connected before Tor reported its port";
    tor->ready = true;
    ASSERT_TRUE(test::waitUntil([&] { return !wallet->connections.isEmpty(); }));
    EXPECT_EQ(wallet->connections, QStringList{QStringLiteral("node.local:18081")});
    ASSERT_TRUE(test::waitUntil([&] { return dialogs.openNow() == 0; }));

    vm->setBuiltinTor(false, &page);
    EXPECT_EQ(notices.size(), 1) << "switching off shows no notice";
    EXPECT_FALSE(settings->currentBuiltinTor.get());
    ASSERT_TRUE(test::waitUntil([&] { return wallet->connections.size() == 2; }));
    EXPECT_EQ(tor->stops, 1);
    ASSERT_TRUE(test::waitUntil([&] { return dialogs.openNow() == 0; }));
    EXPECT_EQ(dialogs.entries.size(), 2u);
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(wallet->connections.size(), 2);
}

TEST_F(ConnectionSyncTest, ASwitchFlippedBackBeforeTorIsUpDoesNotReconnectForTheStaleValue) {
    currentNode(WalletType::monero, QStringLiteral("node.local:18081"));
    auto wallet = std::make_shared<SpyWallet>(WalletType::monero, std::nullopt, true);
    const auto vm = make(wallet);
    QObject page;
    vm->setBuiltinTor(true, &page);
    ASSERT_TRUE(test::waitUntil([&] { return tor->starts == 1; }));
    vm->setBuiltinTor(false, &page);
    // The stop reconnects once for "off"; the start it outran ends without a reconnection of its own.
    ASSERT_TRUE(test::waitUntil([&] { return wallet->connections.size() == 1; }));
    tor->ready = true;
    ASSERT_TRUE(test::waitUntil([&] { return dialogs.openNow() == 0; }));
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(wallet->connections.size(), 1);
    EXPECT_FALSE(torStartBegun());
}

TEST_F(ConnectionSyncTest, AnEvmWalletReconnectsToTheNodeOfItsSelectedChain) {
    currentNode(WalletType::polygon, QStringLiteral("polygon.local:8545"));
    test::evmChainScript()->selectedChainId.set(137);
    auto wallet = std::make_shared<SpyWallet>(WalletType::ethereum, 137, false);
    const auto vm = make(wallet);
    tor->ready = true;
    vm->setBuiltinTor(true, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !wallet->connections.isEmpty(); }));
    EXPECT_EQ(wallet->connections, QStringList{QStringLiteral("polygon.local:8545")});
    EXPECT_TRUE(dialogs.entries.empty()) << "no context, no dialog";
    test::evmChainScript()->selectedChainId.set(std::nullopt);
}

// ---- the Tor utilities ----

// Starts with a dialog and keeps the failure's text.
QCoro::Task<> startCatching(QObject* context, QString* error, bool* done) {
    try {
        QCoro::Task<> starting = ensureTorStarted(context);
        co_await std::move(starting);
    } catch (const QovaException& e) {
        *error = e.message();
    }
    *done = true;
}

TEST_F(ConnectionSyncTest, ASecondStartReturnsAtOnceAndAStopWithoutAStartDoesNothing) {
    QObject page;
    QCoro::Task<> stop = ensureTorStopped(&page);
    EXPECT_TRUE(stop.isReady());
    EXPECT_TRUE(dialogs.entries.empty());
    EXPECT_EQ(tor->stops, 0);

    QCoro::Task<> first = ensureTorStarted(&page);
    ASSERT_TRUE(test::waitUntil([&] { return torStartBegun(); }));
    QCoro::Task<> second = ensureTorStarted(&page);
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(dialogs.entries.size(), 1u);
    tor->ready = true;
    ASSERT_TRUE(test::waitUntil([&] { return first.isReady(); }));
    EXPECT_EQ(tor->starts, 1);

    // The placeholder of a build without Tor is never stopped.
    setSharedTorInstance(std::make_shared<QovaTorDisabled>());
    QCoro::Task<> placeholderStop = ensureTorStopped(&page);
    EXPECT_TRUE(placeholderStop.isReady());
    EXPECT_TRUE(torStartBegun());
}

TEST_F(ConnectionSyncTest, TheDialogStaysUpOnePauseBeforeAndOneAfterATorThatIsUpAtOnce) {
    torStartSettings() = TorStartSettings{};
    tor->ready = true;
    QObject page;
    QCoro::Task<> start = ensureTorStarted(&page);
    ASSERT_TRUE(test::waitUntil([&] { return start.isReady(); }, 3000));
    ASSERT_TRUE(test::waitUntil([&] { return dialogs.openNow() == 0; }, 3000));
    ASSERT_EQ(dialogs.entries.size(), 1u);
    EXPECT_GE(*dialogs.entries[0].closed - dialogs.entries[0].opened, 2000ms);
}

TEST_F(ConnectionSyncTest, AFailedOrTimedOutStartClosesTheDialogClearsTheFlagAndALaterCallTriesAgain) {
    QObject page;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString error;
    };
    const std::vector<Case> cases{
        {"never up", [this] { torStartSettings().startTimeout = 60ms; },
         QStringLiteral("Tor did not start within 0.06 seconds")},
        {"start fails", [this] { tor->startFailure = QStringLiteral("tor: no such file"); },
         QStringLiteral("tor: no such file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tor->starts = 0;
        c.arrange();
        QString error;
        bool done = false;
        [[maybe_unused]] QCoro::Task<> run = startCatching(&page, &error, &done);
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(dialogs.openNow(), 0);
        EXPECT_FALSE(torStartBegun());
        // Tried again, not answered from the flag.
        tor->startFailure.reset();
        torStartSettings().startTimeout = 60000ms;
        tor->ready = true;
        QCoro::Task<> again = ensureTorStarted(nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return again.isReady(); }));
        EXPECT_EQ(tor->starts, 2);
        tor->ready = false;
        resetTorStartFlag();
    }
}

} // namespace
} // namespace qv
