#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include "app_core/app_store.h"
#include "app_core/exception_handler.h"
#include "core/wallet_addresses.h"
#include "core/wallet_info.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;
using test::SettingsHarness;

class FakeWallet : public test::StubWallet {
public:
    FakeWallet(WalletType type, const QString& name)
        : StubWallet(test::walletInfoFor(name, type), nullptr, type, std::nullopt) {}
    QList<bool> closes;
    bool failClose = false;
    ExceptionCallback onError;

    void setExceptionHandler(ExceptionCallback handler) override { onError = std::move(handler); }
    QCoro::Task<void> close(bool shouldCleanup) override {
        closes << shouldCleanup;
        if (failClose)
            throw std::runtime_error("close failed");
        co_return;
    }
};

class FakeWalletKit : public WalletKitService {
public:
    QStringList calls;
    bool failInit = false;
    // Fails with a value that is no standard exception, as foreign code may.
    bool failDisposeOddly = false;
    void resetConnectionState() override { calls << QStringLiteral("reset"); }
    QCoro::Task<> onDispose() override {
        calls << QStringLiteral("dispose");
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (std::exchange(failDisposeOddly, false))
            throw 42;
    }
    void create() override { calls << QStringLiteral("create"); }
    QCoro::Task<> init() override {
        calls << QStringLiteral("init");
        if (failInit)
            throw std::runtime_error("relay down");
        co_return;
    }
};

class AppStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        store = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        kit = std::make_shared<FakeWalletKit>();
        store->setWalletKitService(kit);
    }

    std::shared_ptr<FakeWallet> open(WalletType type, const QString& name) {
        auto w = std::make_shared<FakeWallet>(type, name);
        runTask(store->changeCurrentWallet(w));
        EXPECT_TRUE(test::waitUntil([&] { return !store->walletConnectBusy(); }));
        return w;
    }

    SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> store;
    std::shared_ptr<FakeWalletKit> kit;
};

TEST_F(AppStoreTest, SwitchClosesThePreviousWalletAndCleansUpOnlyAcrossTypes) {
    struct Case {
        WalletType from;
        WalletType to;
        bool cleanup;
    };
    const Case cases[] = {{WalletType::bitcoin, WalletType::bitcoin, false},
                          {WalletType::bitcoin, WalletType::monero, true},
                          {WalletType::ethereum, WalletType::polygon, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.from) * 100 + int(c.to));
        auto first = open(c.from, QStringLiteral("first"));
        auto second = open(c.to, QStringLiteral("second"));
        EXPECT_EQ(first->closes, QList<bool>{c.cleanup});
        EXPECT_TRUE(second->closes.isEmpty());
        EXPECT_EQ(store->wallet.get(), second);
    }
}

TEST_F(AppStoreTest, CurrentWalletIsPersisted) {
    open(WalletType::bitcoin, QStringLiteral("Savings"));
    open(WalletType::zcash, QStringLiteral("Shielded"));
    EXPECT_EQ(harness.prefs->getString(QStringLiteral("current_wallet_name")), QStringLiteral("Shielded"));
    EXPECT_EQ(harness.prefs->getInt(QStringLiteral("current_wallet_type")), 17);
    open(WalletType::monero, QStringLiteral("Private"));
    EXPECT_EQ(harness.prefs->getInt(QStringLiteral("current_wallet_type")), 0);
}

TEST_F(AppStoreTest, FailingCloseKeepsTheOldWalletCurrent) {
    auto first = open(WalletType::bitcoin, QStringLiteral("first"));
    first->failClose = true;
    auto second = std::make_shared<FakeWallet>(WalletType::litecoin, QStringLiteral("second"));
    EXPECT_THROW(runTask(store->changeCurrentWallet(second)), std::runtime_error);
    EXPECT_EQ(store->wallet.get(), first);
    EXPECT_EQ(harness.prefs->getString(QStringLiteral("current_wallet_name")), QStringLiteral("first"));
}

TEST_F(AppStoreTest, WalletConnectFollowsTheWalletType) {
    struct Case {
        WalletType from;
        WalletType to;
        QStringList calls;
    };
    const Case cases[] = {
        {WalletType::ethereum, WalletType::monero, {"dispose"}},
        {WalletType::monero, WalletType::ethereum, {"reset", "dispose", "create", "init"}},
        {WalletType::monero, WalletType::bitcoin, {}},
        {WalletType::solana, WalletType::base, {"reset", "dispose", "create", "init"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.from) * 100 + int(c.to));
        open(c.from, QStringLiteral("a"));
        kit->calls.clear();
        open(c.to, QStringLiteral("b"));
        EXPECT_EQ(kit->calls, c.calls);
    }
}

TEST_F(AppStoreTest, WalletConnectActionsRunOneAfterAnotherAndSurviveFailures) {
    kit->failInit = true;
    auto a = std::make_shared<FakeWallet>(WalletType::ethereum, QStringLiteral("a"));
    auto b = std::make_shared<FakeWallet>(WalletType::bitcoin, QStringLiteral("b"));
    auto c = std::make_shared<FakeWallet>(WalletType::polygon, QStringLiteral("c"));
    runTask(store->changeCurrentWallet(a));
    runTask(store->changeCurrentWallet(b));
    runTask(store->changeCurrentWallet(c));
    ASSERT_TRUE(test::waitUntil([&] { return !store->walletConnectBusy(); }));
    // Resets happen at once; each queued action starts only when the previous one has ended, and the
    // failed set-up does not stop the chain.
    EXPECT_EQ(kit->calls, (QStringList{"reset", "dispose", "reset", "create", "init", "dispose", "dispose",
                                       "create", "init"}));
}

TEST_F(AppStoreTest, WalletConnectChainSurvivesAFailureThatIsNoStandardException) {
    kit->failDisposeOddly = true;
    runTask(
        store->changeCurrentWallet(std::make_shared<FakeWallet>(WalletType::ethereum, QStringLiteral("a"))));
    ASSERT_TRUE(test::waitUntil([&] { return !store->walletConnectBusy(); }));
    EXPECT_EQ(kit->calls, (QStringList{"reset", "dispose"}));

    kit->calls.clear();
    runTask(
        store->changeCurrentWallet(std::make_shared<FakeWallet>(WalletType::polygon, QStringLiteral("b"))));
    ASSERT_TRUE(test::waitUntil([&] { return !store->walletConnectBusy(); }));
    EXPECT_EQ(kit->calls, (QStringList{"reset", "dispose", "create", "init"}));
}

TEST_F(AppStoreTest, NewWalletReportsItsErrorsToTheExceptionHandler) {
    QTemporaryDir dir;
    ExceptionHandlerEnvironment env;
    env.errorFilePath = dir.filePath(QStringLiteral("error.txt"));
    ExceptionHandler::install(env);
    auto w = open(WalletType::bitcoin, QStringLiteral("w"));
    ASSERT_TRUE(w->onError);
    w->onError(std::make_exception_ptr(std::runtime_error("electrum worker died")));
    EXPECT_TRUE(test::waitUntil([&] {
        QFile f(env.errorFilePath);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("electrum worker died");
    }));
    // After the record the report flow yields to the loop once more; it ends before the handler goes, and a
    // timer started after its turn fires later.
    ASSERT_TRUE(test::passTimersOf(1));
    ExceptionHandler::install({});
}

TEST_F(AppStoreTest, DisplayUnitChangeReplacesTheAmountParser) {
    settings->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::bitcoin());
    const auto before = store->amountParsingProxy.get();
    EXPECT_EQ(before->displayMode(), &BitcoinAmountDisplayMode::bitcoin());
    settings->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::sats());
    const auto after = store->amountParsingProxy.get();
    EXPECT_NE(before, after);
    EXPECT_EQ(after->displayMode(), &BitcoinAmountDisplayMode::sats());
    EXPECT_TRUE(store->toString().contains(QStringLiteral("amountParsingProxy: AmountParsingProxy(sats)")));
}

TEST_F(AppStoreTest, RouteObserverKeepsTheTopPageName) {
    AppRouteObserver observer(store);
    const RouteInfo unnamed{std::nullopt, true};
    const RouteInfo dashboard{QStringLiteral("/dashboard"), true};
    const RouteInfo send{QStringLiteral("/send"), true};
    const RouteInfo sheet{QStringLiteral("sheet"), false};

    observer.didPush(dashboard, &unnamed);
    EXPECT_EQ(store->currentRouteName.get(), QStringLiteral("/dashboard"));
    observer.didPush(send, &dashboard);
    EXPECT_EQ(store->currentRouteName.get(), QStringLiteral("/send"));
    observer.didPush(sheet, &send); // a pop-up is no page
    EXPECT_EQ(store->currentRouteName.get(), QStringLiteral("/send"));
    observer.didPop(send, &dashboard);
    EXPECT_EQ(store->currentRouteName.get(), QStringLiteral("/dashboard"));
    observer.didPop(dashboard, &unnamed);
    EXPECT_EQ(store->currentRouteName.get(), std::nullopt);
}

} // namespace
} // namespace qv
