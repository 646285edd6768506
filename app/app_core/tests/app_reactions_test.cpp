#include "file_search.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include "app_core/app_reactions.h"
#include "app_core/exception_handler.h"
#include "core/sync_status.h"
#include "core/wallet_info.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <coroutine>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::SettingsHarness;

void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class FixedAddresses : public test::StubAddresses {
public:
    QString receive;
    QString address() const override { return receive; }
};

class ReactiveWallet : public test::StubWallet {
public:
    ReactiveWallet(WalletType type, const QString& name)
        : StubWallet(test::walletInfoFor(name, type), nullptr, type, std::nullopt) {}
    QStringList connects;
    int syncStarts = 0;
    std::optional<bool> autoSubaddress;
    FixedAddresses addresses;

    WalletAddresses& walletAddresses() override { return addresses; }
    QCoro::Task<void> connectToNode(std::shared_ptr<Node> node) override {
        connects << node->uriRaw();
        co_return;
    }
    QCoro::Task<void> startSync() override {
        ++syncStarts;
        co_return;
    }
    void setEnabledAutoGenerateSubaddress(bool on) override { autoSubaddress = on; }
    void setStatus(SyncStatusPtr status) {
        reactive::runInAction([&] { syncStatus.set(std::move(status)); });
    }
};

// A price service whose answers the test gives, one request at a time and in any order.
class ScriptedPrices : public FiatPriceSource {
public:
    struct Request {
        CryptoCurrency::Ptr currency;
        QString fiat;
        bool torOnly;
        std::optional<double> answer;
        bool fail = false;
        bool done = false;
        std::coroutine_handle<> waiter;
    };
    std::vector<std::shared_ptr<Request>> requests;

    QCoro::Task<std::optional<double>> fetchPrice(CryptoCurrency::Ptr currency, const FiatCurrency* fiat,
                                                  bool torOnly) override {
        auto request = std::make_shared<Request>();
        request->currency = std::move(currency);
        request->fiat = fiat->raw();
        request->torOnly = torOnly;
        requests.push_back(request);
        struct Wait {
            Request* r;
            bool await_ready() const { return r->done; }
            void await_suspend(std::coroutine_handle<> h) { r->waiter = h; }
            void await_resume() const {}
        };
        co_await Wait{request.get()};
        if (request->fail)
            throw std::runtime_error("price service down");
        co_return request->answer;
    }

    void answer(std::size_t index, std::optional<double> price, bool fail = false) {
        Request& r = *requests.at(index);
        r.answer = price;
        r.fail = fail;
        r.done = true;
        if (r.waiter)
            std::exchange(r.waiter, {}).resume();
    }
    // No price for every request still open, so that no fetch outlives its test.
    void answerOpen() {
        for (std::size_t i = 0; i < requests.size(); ++i)
            if (!requests[i]->done)
                answer(i, std::nullopt);
    }
};

Node storedNode(const QString& uri, WalletType type, qint64 id) {
    Node::Params p;
    p.id = id;
    p.uri = uri;
    p.type = type;
    Node node(std::move(p));
    node.save();
    return node;
}

class AppReactionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        auth = std::make_shared<AuthenticationStore>();
        appStore = std::make_shared<AppStore>(auth, settings, nullptr);
        fiatStore = std::make_shared<FiatConversionStore>();
        prices = std::make_shared<ScriptedPrices>();
        env.scheduler = &clock;
        env.priceSource = prices;
        env.probeNode = [this](std::shared_ptr<Node> node) -> QCoro::Task<bool> {
            probes << node->uriRaw();
            co_return nodeAnswers;
        };
        env.connectivity = [this] { return connectivity; };
        env.setWakeLock = [this](bool on) { wakeLocks << on; };
        reactions = std::make_unique<AppReactions>(env);
        reactive::runInAction([&] {
            settings->fiatApiMode.set(&FiatApiMode::enabled());
            settings->currentBuiltinTor.set(false);
        });
    }
    void TearDown() override {
        prices->answerOpen();
        reactions.reset();
        settle();
    }

    void reinstall() { reactions->setEnvironment(env); }
    // The current Monero node is set and the built-in Tor is on; until letTorStart() it cannot start.
    void moneroNodeWithTorOn() {
        reactive::runInAction([&] {
            settings->nodes.set(WalletType::monero,
                                storedNode(QStringLiteral("127.0.0.1:18081"), WalletType::monero, 2));
            settings->currentBuiltinTor.set(true);
        });
    }
    // From now on the built-in Tor can be started; torStarts counts the starts.
    void letTorStart() {
        env.ensureTorStarted = [this]() -> QCoro::Task<> {
            ++torStarts;
            co_return;
        };
        reinstall();
    }

    std::shared_ptr<ReactiveWallet> makeCurrent(WalletType type, const QString& name) {
        auto wallet = std::make_shared<ReactiveWallet>(type, name);
        reactive::runInAction([&] { appStore->wallet.set(wallet); });
        settle();
        return wallet;
    }
    std::optional<double> priceOf(const CryptoCurrency::Ptr& c) const { return fiatStore->prices.get(c); }
    void setFiat(const char* code) {
        reactive::runInAction(
            [&] { settings->fiatCurrency.set(&FiatCurrency::deserialize(QLatin1String(code))); });
    }
    void setMode(const FiatApiMode& mode) {
        reactive::runInAction([&] { settings->fiatApiMode.set(&mode); });
    }

    SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AuthenticationStore> auth;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<FiatConversionStore> fiatStore;
    std::shared_ptr<ScriptedPrices> prices;
    reactive::ManualScheduler clock;
    AppReactionEnvironment env;
    std::unique_ptr<AppReactions> reactions;
    QStringList probes;
    bool nodeAnswers = true;
    QStringList connectivity{QStringLiteral("wifi")};
    QList<bool> wakeLocks;
    int torStarts = 0;
};

TEST_F(AppReactionsTest, LaterPriceIsNeverOverwrittenByAnEarlierFetchAndAFailureKeepsIt) {
    auto wallet = makeCurrent(WalletType::bitcoin, QStringLiteral("btc"));
    const CryptoCurrency::Ptr btc = wallet->currency();
    reactions->startCurrentFiatChangeReaction(appStore, settings, fiatStore);
    test::runTask(reactions->startFiatRateUpdate(appStore, settings, fiatStore));
    ASSERT_EQ(prices->requests.size(), 1u); // the refresh at once, answered last of all below

    // Two overlapping fetches: whichever order they are answered in, the newer price is shown last,
    // and an older answer arriving after it is dropped.
    struct Order {
        const char* name;
        bool newestFirst;
    };
    double base = 300.0;
    for (const Order& order : {Order{"in order", false}, Order{"newest first", true}}) {
        SCOPED_TRACE(order.name);
        const std::size_t older = prices->requests.size();
        clock.advance(AppReactions::fiatRefreshInterval);
        clock.advance(AppReactions::fiatRefreshInterval);
        ASSERT_EQ(prices->requests.size(), older + 2);
        if (order.newestFirst) {
            prices->answer(older + 1, base + 1);
            prices->answer(older, base);
        } else {
            prices->answer(older, base);
            EXPECT_EQ(priceOf(btc), base);
            prices->answer(older + 1, base + 1);
        }
        EXPECT_EQ(priceOf(btc), base + 1);
        base += 100.0;
    }

    // A failure, a service that answers 0 and one that has no price keep the shown price; so does a
    // new fetch while it is loading.
    const std::size_t next = prices->requests.size();
    for (int i = 0; i < 3; ++i)
        clock.advance(AppReactions::fiatRefreshInterval);
    ASSERT_EQ(prices->requests.size(), next + 3);
    EXPECT_EQ(priceOf(btc), 401.0);
    prices->answer(next, std::nullopt, true);
    prices->answer(next + 1, 0.0);
    prices->answer(next + 2, std::nullopt);
    EXPECT_EQ(priceOf(btc), 401.0);
    prices->answer(0, 100.0);
    EXPECT_EQ(priceOf(btc), 401.0);
}

TEST_F(AppReactionsTest, AnswerForAFiatCurrencyChangedMeanwhileIsDropped) {
    setFiat("USD");
    auto wallet = makeCurrent(WalletType::bitcoin, QStringLiteral("btc"));
    const CryptoCurrency::Ptr btc = wallet->currency();
    reactions->startCurrentFiatChangeReaction(appStore, settings, fiatStore);
    test::runTask(reactions->startFiatRateUpdate(appStore, settings, fiatStore));
    ASSERT_EQ(prices->requests.size(), 1u);
    setFiat("EUR");
    ASSERT_EQ(prices->requests.size(), 2u);
    EXPECT_EQ(prices->requests[0]->fiat, QStringLiteral("USD"));
    EXPECT_EQ(prices->requests[1]->fiat, QStringLiteral("EUR"));

    // Either order: the dollar price never lands once euros are asked for.
    prices->answer(0, 90000.0);
    EXPECT_FALSE(priceOf(btc));
    prices->answer(1, 80000.0);
    EXPECT_EQ(priceOf(btc), 80000.0);

    setFiat("GBP");
    prices->answer(2, 70000.0);
    setFiat("CHF");
    prices->answer(3, 75000.0);
    EXPECT_EQ(priceOf(btc), 75000.0);
    EXPECT_EQ(prices->requests[2]->fiat, QStringLiteral("GBP"));
}

TEST_F(AppReactionsTest, PriceModeControlsTheOneRefreshTimer) {
    setMode(FiatApiMode::disabled());
    auto wallet = makeCurrent(WalletType::bitcoin, QStringLiteral("btc"));
    reactions->startCurrentFiatApiModeChangeReaction(appStore, settings, fiatStore);
    test::runTask(reactions->startFiatRateUpdate(appStore, settings, fiatStore));
    clock.advance(5min);
    EXPECT_TRUE(prices->requests.empty());
    EXPECT_FALSE(reactions->fiatRefreshTimerRunning());

    // Enabling refreshes at once (the timer and the mode reaction each ask once) and starts one timer.
    setMode(FiatApiMode::enabled());
    EXPECT_TRUE(reactions->fiatRefreshTimerRunning());
    const std::size_t atSwitch = prices->requests.size();
    EXPECT_EQ(atSwitch, 2u);
    clock.advance(AppReactions::fiatRefreshInterval);
    EXPECT_EQ(prices->requests.size(), atSwitch + 1);

    // Switching again keeps exactly one timer, now asking over Tor only.
    setMode(FiatApiMode::torOnly());
    const std::size_t atTor = prices->requests.size();
    clock.advance(AppReactions::fiatRefreshInterval);
    EXPECT_EQ(prices->requests.size(), atTor + 1);
    EXPECT_TRUE(prices->requests.back()->torOnly);

    setMode(FiatApiMode::disabled());
    const std::size_t atOff = prices->requests.size();
    clock.advance(5min);
    EXPECT_EQ(prices->requests.size(), atOff);
    EXPECT_FALSE(reactions->fiatRefreshTimerRunning());
}

TEST_F(AppReactionsTest, NewWalletKeepsTheShownPriceWhileItsPriceLoads) {
    auto first = makeCurrent(WalletType::bitcoin, QStringLiteral("one"));
    reactions->startCurrentWalletChangeReaction(appStore, settings, fiatStore);
    auto second = makeCurrent(WalletType::bitcoin, QStringLiteral("two"));
    ASSERT_EQ(prices->requests.size(), 1u);
    prices->answer(0, 500.0);
    const CryptoCurrency::Ptr btc = second->currency();
    EXPECT_EQ(priceOf(btc), 500.0);

    auto third = makeCurrent(WalletType::bitcoin, QStringLiteral("three"));
    ASSERT_EQ(prices->requests.size(), 2u);
    EXPECT_EQ(priceOf(btc), 500.0); // no placeholder while loading
    prices->answer(1, 510.0);
    EXPECT_EQ(priceOf(btc), 510.0);
}

TEST_F(AppReactionsTest, EnabledTokensArePricedAndTheRefreshSkipsPotentialScams) {
    auto token = [](const char* title, bool enabled, bool scam) {
        CryptoCurrency::Fields f;
        f.title = QLatin1String(title);
        f.enabled = enabled;
        f.isPotentialScam = scam;
        return CryptoCurrency::Ptr(std::make_shared<CryptoCurrency>(std::move(f)));
    };
    const QList<CryptoCurrency::Ptr> tokens = {token("USDT", true, false), token("OFF", false, false),
                                               token("SCAM", true, true)};
    env.walletTokens = [&](WalletBase&) { return tokens; };
    reinstall();
    auto titlesFrom = [&](std::size_t from) {
        QStringList out;
        for (std::size_t i = from; i < prices->requests.size(); ++i)
            out << prices->requests[i]->currency->title();
        return out;
    };

    reactions->startCurrentWalletChangeReaction(appStore, settings, fiatStore);
    auto wallet = makeCurrent(WalletType::ethereum, QStringLiteral("eth"));
    ASSERT_EQ(titlesFrom(0), QStringList{wallet->currency()->title()});
    prices->answer(0, 3000.0);
    EXPECT_EQ(titlesFrom(1), (QStringList{"USDT", "SCAM"}));

    const std::size_t refresh = prices->requests.size();
    test::runTask(reactions->startFiatRateUpdate(appStore, settings, fiatStore));
    prices->answer(refresh, 3001.0);
    EXPECT_EQ(titlesFrom(refresh + 1), QStringList{QStringLiteral("USDT")});
    prices->answer(refresh + 1, 1.0);
    EXPECT_EQ(priceOf(tokens[0]), 1.0);
    EXPECT_EQ(priceOf(wallet->currency()), 3001.0);
}

TEST_F(AppReactionsTest, CurrentWalletIsConnectedAndFollowedUntilTheNextOne) {
    const Node btcNode = storedNode(QStringLiteral("127.0.0.1:50001"), WalletType::bitcoin, 1);
    reactive::runInAction([&] {
        settings->nodes.set(WalletType::bitcoin, btcNode);
        settings->autoGenerateSubaddressStatus.set(AutoGenerateSubaddressStatus::initialized);
    });
    reactions->startCurrentWalletChangeReaction(appStore, settings, fiatStore);

    auto first = std::make_shared<ReactiveWallet>(WalletType::bitcoin, QStringLiteral("first"));
    first->addresses.receive = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
    reactive::runInAction([&] { appStore->wallet.set(first); });
    ASSERT_TRUE(test::waitUntil([&] { return first->connects.size() == 1; }));
    EXPECT_EQ(first->connects, QStringList{QStringLiteral("127.0.0.1:50001")});
    EXPECT_EQ(first->autoSubaddress, true);
    ASSERT_TRUE(test::waitUntil([&] { return !first->walletInfo()->address.isEmpty(); }));
    EXPECT_EQ(first->walletInfo()->address, first->addresses.receive);
    EXPECT_TRUE(reactions->connectionCheckRunning());

    // The sync status drives the synchronisation and the wake lock.
    SyncingSyncStatus::blockHistory()[QDateTime::currentDateTime()] = 10;
    first->setStatus(std::make_shared<ConnectedSyncStatus>());
    EXPECT_EQ(first->syncStarts, 1);
    first->setStatus(std::make_shared<SyncingSyncStatus>(10, 0.5));
    first->setStatus(std::make_shared<SyncedSyncStatus>());
    EXPECT_TRUE(SyncingSyncStatus::blockHistory().empty());
    first->setStatus(std::make_shared<FailedSyncStatus>());
    EXPECT_EQ(wakeLocks, (QList<bool>{true, false, false}));

    // The next wallet takes over both the sync-status reaction and the connection check.
    auto second = makeCurrent(WalletType::bitcoin, QStringLiteral("second"));
    ASSERT_TRUE(test::waitUntil([&] { return second->connects.size() == 1; }));
    first->setStatus(std::make_shared<ConnectedSyncStatus>());
    EXPECT_EQ(first->syncStarts, 1);
    second->setStatus(std::make_shared<ConnectedSyncStatus>());
    EXPECT_EQ(second->syncStarts, 1);
    first->setStatus(std::make_shared<LostConnectionSyncStatus>());
    connectivity = {QStringLiteral("none")};
    nodeAnswers = false;
    clock.advance(AppReactions::connectionCheckInterval);
    settle();
    EXPECT_FALSE(isSyncStatus<FailedSyncStatus>(first->syncStatus.get()));
    EXPECT_TRUE(isSyncStatus<FailedSyncStatus>(second->syncStatus.get()));
}

TEST_F(AppReactionsTest, WalletReplacedWhileItsReactionWaitsIsNeitherWatchedNorConnected) {
    const Node btcNode = storedNode(QStringLiteral("127.0.0.1:50001"), WalletType::bitcoin, 1);
    reactive::runInAction([&] { settings->nodes.set(WalletType::bitcoin, btcNode); });
    auto held = std::make_shared<bool>(true);
    auto released = std::make_shared<bool>(false);
    env.ensureGroupHasHashedIdentifier = [held, released](std::shared_ptr<WalletBase> w) -> QCoro::Task<> {
        if (w->walletInfo()->name != QStringLiteral("first"))
            co_return;
        while (*held)
            co_await QCoro::sleepFor(5ms);
        *released = true;
    };
    reinstall();
    reactions->startCurrentWalletChangeReaction(appStore, settings, fiatStore);

    auto first = makeCurrent(WalletType::bitcoin, QStringLiteral("first"));
    auto second = makeCurrent(WalletType::bitcoin, QStringLiteral("second"));
    ASSERT_TRUE(test::waitUntil([&] { return second->connects.size() == 1; }));
    *held = false;
    // The first wallet's reaction goes on from the fake's return in the same turn. Had it not stopped there,
    // it would have connected after one more turn of the loop, and a timer started after that turn fires
    // later.
    ASSERT_TRUE(test::waitUntil([&] { return *released; }));
    ASSERT_TRUE(test::passTimersOf(1));
    ASSERT_TRUE(test::drainPostedEvents());

    EXPECT_TRUE(first->connects.isEmpty());
    first->setStatus(std::make_shared<ConnectedSyncStatus>());
    second->setStatus(std::make_shared<ConnectedSyncStatus>());
    EXPECT_EQ(first->syncStarts, 0);
    EXPECT_EQ(second->syncStarts, 1);
}

TEST_F(AppReactionsTest, NodeIsNotConnectedWhileTheBuiltInTorCannotBeStarted) {
    moneroNodeWithTorOn();
    reactions->startCurrentWalletChangeReaction(appStore, settings, fiatStore);
    auto wallet = makeCurrent(WalletType::monero, QStringLiteral("xmr"));
    settle();
    EXPECT_TRUE(wallet->connects.isEmpty());

    letTorStart();
    auto next = makeCurrent(WalletType::monero, QStringLiteral("xmr2"));
    ASSERT_TRUE(test::waitUntil([&] { return next->connects.size() == 1; }));
    EXPECT_EQ(torStarts, 1);
}

TEST_F(AppReactionsTest, ConnectionCheckProbesOnlyWhereItShould) {
    reactive::runInAction([&] {
        settings->nodes.set(WalletType::bitcoin,
                            storedNode(QStringLiteral("127.0.0.1:50001"), WalletType::bitcoin, 1));
        settings->nodes.set(WalletType::monero,
                            storedNode(QStringLiteral("127.0.0.1:18081"), WalletType::monero, 2));
    });
    struct Case {
        const char* name;
        WalletType type;
        std::function<SyncStatusPtr()> status;
        QStringList connectivity;
        bool nodeAnswers;
        int probes;
        int connects;
        bool failed;
    };
    const Case cases[] = {
        {"bitcoin syncing is skipped",
         WalletType::bitcoin,
         [] { return std::make_shared<SyncingSyncStatus>(5, 0.1); },
         {QStringLiteral("none")},
         false,
         0,
         0,
         false},
        {"bitcoin lost connection is not reconnected",
         WalletType::bitcoin,
         [] { return std::make_shared<LostConnectionSyncStatus>(); },
         {QStringLiteral("wifi")},
         true,
         0,
         0,
         false},
        {"offline and unreachable fails",
         WalletType::monero,
         [] { return std::make_shared<SyncedSyncStatus>(); },
         {QStringLiteral("none")},
         false,
         1,
         0,
         true},
        {"monero lost connection reconnects",
         WalletType::monero,
         [] { return std::make_shared<LostConnectionSyncStatus>(); },
         {QStringLiteral("wifi")},
         true,
         1,
         1,
         false},
        {"monero failed with a silent node stays",
         WalletType::monero,
         [] { return std::make_shared<FailedSyncStatus>(); },
         {QStringLiteral("ethernet")},
         false,
         1,
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wallet = std::make_shared<ReactiveWallet>(c.type, QStringLiteral("w"));
        wallet->setStatus(c.status());
        probes.clear();
        connectivity = c.connectivity;
        nodeAnswers = c.nodeAnswers;
        reactions->startCheckConnectionReaction(wallet, settings);
        clock.advance(AppReactions::connectionCheckInterval - 1ms);
        EXPECT_TRUE(probes.isEmpty());
        clock.advance(1ms);
        settle();
        EXPECT_EQ(probes.size(), c.probes);
        EXPECT_EQ(wallet->connects.size(), c.connects);
        EXPECT_EQ(isSyncStatus<FailedSyncStatus>(wallet->syncStatus.get()), c.failed);
    }
}

// From the moment a wallet becomes current: offline with a silent node, it fails at the first check.
TEST_F(AppReactionsTest, CurrentWalletOfflineWithAnUnreachableNodeFailsWithinTheFirstCheck) {
    reactive::runInAction([&] {
        settings->nodes.set(WalletType::monero,
                            storedNode(QStringLiteral("127.0.0.1:18081"), WalletType::monero, 2));
    });
    reactions->startCurrentWalletChangeReaction(appStore, settings, fiatStore);
    auto wallet = makeCurrent(WalletType::monero, QStringLiteral("xmr"));
    ASSERT_TRUE(test::waitUntil([&] { return wallet->connects.size() == 1; }));
    wallet->setStatus(std::make_shared<SyncingSyncStatus>(10, 0.5));
    connectivity = {QStringLiteral("none")};
    nodeAnswers = false;

    clock.advance(AppReactions::connectionCheckInterval - 1ms);
    settle();
    EXPECT_TRUE(probes.isEmpty());
    EXPECT_FALSE(isSyncStatus<FailedSyncStatus>(wallet->syncStatus.get()));
    clock.advance(1ms);
    ASSERT_TRUE(test::waitUntil([&] { return isSyncStatus<FailedSyncStatus>(wallet->syncStatus.get()); }));
    EXPECT_EQ(probes, QStringList{QStringLiteral("127.0.0.1:18081")});
    // Failing turns the wake lock of the sync off again.
    EXPECT_EQ(wakeLocks, (QList<bool>{true, false}));
}

TEST_F(AppReactionsTest, CurrentNodeChangeReconnectsOnlyTheCurrentWalletsType) {
    reactive::runInAction([&] {
        settings->nodes.set(WalletType::monero,
                            storedNode(QStringLiteral("127.0.0.1:18081"), WalletType::monero, 2));
    });
    auto wallet = makeCurrent(WalletType::monero, QStringLiteral("xmr"));
    reactions->startOnCurrentNodeChangeReaction(appStore);
    reactions->startOnCurrentNodeChangeReaction(appStore); // a second start replaces the first
    reactive::runInAction([&] {
        settings->nodes.set(WalletType::bitcoin,
                            storedNode(QStringLiteral("127.0.0.1:50001"), WalletType::bitcoin, 1));
    });
    settle();
    EXPECT_TRUE(wallet->connects.isEmpty());
    reactive::runInAction([&] {
        settings->nodes.set(WalletType::monero,
                            storedNode(QStringLiteral("127.0.0.1:18089"), WalletType::monero, 3));
    });
    ASSERT_TRUE(test::waitUntil([&] { return !wallet->connects.isEmpty(); }));
    settle();
    EXPECT_EQ(wallet->connects, QStringList{QStringLiteral("127.0.0.1:18089")});
}

TEST_F(AppReactionsTest, CurrentNodeChangeGoesThroughTheBuiltInTorOrNotAtAll) {
    moneroNodeWithTorOn();
    auto wallet = makeCurrent(WalletType::monero, QStringLiteral("xmr"));
    settle();
    wallet->connects.clear();
    reactions->startOnCurrentNodeChangeReaction(appStore);
    reactive::runInAction([&] {
        settings->nodes.set(WalletType::monero,
                            storedNode(QStringLiteral("127.0.0.1:18089"), WalletType::monero, 3));
    });
    settle();
    EXPECT_TRUE(wallet->connects.isEmpty());

    letTorStart();
    reactions->startOnCurrentNodeChangeReaction(appStore);
    reactive::runInAction([&] {
        settings->nodes.set(WalletType::monero,
                            storedNode(QStringLiteral("127.0.0.1:18090"), WalletType::monero, 4));
    });
    ASSERT_TRUE(
        test::waitUntil([&] { return wallet->connects.contains(QStringLiteral("127.0.0.1:18090")); }));
    EXPECT_GE(torStarts, 1);
}

class AuthenticationReactionTest : public AppReactionsTest {
protected:
    void SetUp() override {
        AppReactionsTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        ExceptionHandlerEnvironment handler;
        handler.errorFilePath = dir.filePath(QStringLiteral("error.txt"));
        ExceptionHandler::install(handler);
        env.loadCurrentWallet = [this]() -> QCoro::Task<> {
            ++loads;
            if (failLoad)
                throw std::runtime_error("Incorrect current wallet name: null");
            co_return;
        };
        env.requireHardwareWalletConnection = [this]() -> QCoro::Task<bool> { co_return needsDevice; };
        env.openDeviceConnection = [this]() -> QCoro::Task<> {
            routes << QStringLiteral("/device/connect");
            co_return;
        };
        env.replaceRouteStack = [this](const QString& route) { routes << route; };
        env.markReadyToOpenPage = [this]() -> QCoro::Task<> {
            ++readyMarks;
            co_return;
        };
        reinstall();
        reactions->startAuthenticationStateChange(auth, nullptr);
    }
    void TearDown() override {
        AppReactionsTest::TearDown();
        ExceptionHandler::install({});
    }
    QString errorFile() const { return test::fileText(dir.filePath(QStringLiteral("error.txt"))); }

    QTemporaryDir dir;
    int loads = 0;
    bool failLoad = false;
    bool needsDevice = false;
    QStringList routes;
    int readyMarks = 0;
};

TEST_F(AuthenticationReactionTest, InstalledOpensTheSavedWalletAndKeepsItsError) {
    auth->installed();
    settle();
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(reactions->startUpWalletLoadingError());

    failLoad = true;
    auth->installed();
    ASSERT_TRUE(test::waitUntil(
        [&] { return errorFile().contains(QStringLiteral("Incorrect current wallet name")); }));
    EXPECT_EQ(reactions->startUpWalletLoadingError(), QStringLiteral("Incorrect current wallet name: null"));
    reactions->clearStartUpWalletLoadingError();
    EXPECT_FALSE(reactions->startUpWalletLoadingError());

    // A wallet that needs its device is not opened before the device is there.
    needsDevice = true;
    auth->installed();
    settle();
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(routes.isEmpty());
}

TEST_F(AuthenticationReactionTest, LoginGoesToTheDashboardOrTheDeviceAndMarksLinksReady) {
    auth->allowed();
    ASSERT_TRUE(test::waitUntil([&] { return readyMarks == 1; }));
    auth->allowedCreate();
    ASSERT_TRUE(test::waitUntil([&] { return readyMarks == 2; }));
    needsDevice = true;
    auth->allowed();
    ASSERT_TRUE(test::waitUntil([&] { return readyMarks == 3; }));
    // A new install never asks for the device.
    auth->allowedCreate();
    ASSERT_TRUE(test::waitUntil([&] { return readyMarks == 4; }));
    EXPECT_EQ(routes, (QStringList{"/dashboard", "/dashboard", "/device/connect", "/dashboard"}));
    EXPECT_EQ(loads, 0);
}

// After a login, a failure to learn whether the wallet needs its device is only logged: no page opens,
// nothing is marked ready, and neither the error handler nor the login page hears of it.
TEST_F(AuthenticationReactionTest, ALoginWhoseDeviceQuestionFailsOpensNothing) {
    int asked = 0;
    env.requireHardwareWalletConnection = [&asked]() -> QCoro::Task<bool> {
        ++asked;
        throw std::runtime_error("Incorrect current wallet name: null");
        co_return false;
    };
    reinstall();
    auth->allowed();
    ASSERT_TRUE(test::waitUntil([&] { return asked == 1; }));
    settle();
    EXPECT_TRUE(routes.isEmpty());
    EXPECT_EQ(readyMarks, 0);
    EXPECT_FALSE(reactions->startUpWalletLoadingError());
    EXPECT_FALSE(errorFile().contains(QStringLiteral("Incorrect current wallet name")));
}

class CopyPopups : public ErrorPresenter {
public:
    QStringList shown;
    bool hasNavigatorContext() const override { return true; }
    QCoro::Task<bool> offerErrorReport() override { co_return false; }
    QCoro::Task<> showLedgerError(QString) override { co_return; }
    QCoro::Task<bool> showCopyPopup(QString text) override {
        shown << text;
        co_return false;
    }
    void copyToClipboard(const QString&) override {}
};

TEST_F(AuthenticationReactionTest, ErrorTextForTheUserIsShownOnceTheyAreLetIn) {
    auto popups = std::make_shared<CopyPopups>();
    ExceptionHandlerEnvironment handler;
    handler.errorFilePath = dir.filePath(QStringLiteral("error.txt"));
    handler.presenter = popups;
    ExceptionHandler::install(handler);
    auto errors = std::make_shared<AuthenticatedErrorStream>();
    env.authenticatedErrors = errors;
    reinstall();

    errors->add(QStringLiteral("Another wallet was opened: the saved one is damaged"));
    auth->installed();
    settle();
    EXPECT_TRUE(popups->shown.isEmpty()); // not before the user is let in
    auth->allowed();
    ASSERT_TRUE(test::waitUntil([&] { return !popups->shown.isEmpty(); }));
    EXPECT_EQ(popups->shown,
              QStringList{QStringLiteral("Another wallet was opened: the saved one is damaged")});
}

TEST(PeriodicTimerTest, ThrowingTickKeepsTheTimerAndCancelStopsIt) {
    reactive::ManualScheduler clock;
    int ticks = 0;
    PeriodicTimer timer(clock, 5s, [&] {
        ++ticks;
        throw std::runtime_error("tick failed");
    });
    clock.advance(4999ms);
    EXPECT_EQ(ticks, 0);
    clock.advance(1ms);
    clock.advance(10s);
    EXPECT_EQ(ticks, 3);
    timer.cancel();
    clock.advance(1min);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer.isActive());
}

TEST(AuthenticatedErrorStreamTest, LateListenerReceivesTheLatestText) {
    AuthenticatedErrorStream stream;
    QStringList early;
    reactive::Disposer first = stream.listen([&](const QString& t) { early << t; });
    stream.add(QStringLiteral("one"));
    stream.add(QStringLiteral("two"));
    QStringList late;
    reactive::Disposer second = stream.listen([&](const QString& t) { late << t; });
    EXPECT_EQ(early, (QStringList{"one", "two"}));
    EXPECT_EQ(late, QStringList{QStringLiteral("two")});
}

} // namespace
} // namespace qv
