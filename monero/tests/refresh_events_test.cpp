// The refresh thread, the daemon attachment, the listener's events and the background-sync guard over the
// scripted engine, which can hold a refresh at each batch and report either background state.

#include "fake_monero_engine.h"
#include "wallet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

using Monero::Wallet;
using Monero::WalletImpl;
using monero_wallet::EngineEvents;
using monero_wallet::Key;
using qv::test::FakeMoneroEngine;
using qv::test::FakeMoneroEngineScript;

namespace {

// Records every event; tests wait on it for a condition instead of for a time.
class RecordingListener : public Monero::WalletListener {
public:
    void moneySpent(const std::string& txId, uint64_t amount) override {
        add("spent " + txId + " " + std::to_string(amount));
    }
    void moneyReceived(const std::string& txId, uint64_t amount) override {
        add("received " + txId + " " + std::to_string(amount));
    }
    void unconfirmedMoneyReceived(const std::string& txId, uint64_t amount) override {
        add("unconfirmed " + txId + " " + std::to_string(amount));
    }
    void newBlock(uint64_t height) override {
        std::lock_guard lock(m_lock);
        blocks.push_back(height);
    }
    void updated() override { add("updated"); }
    void refreshed() override {
        // Pausing from the event itself lets no second automatic pass slip in before the test looks.
        if (pauseAfterPass)
            pauseAfterPass->pauseRefresh();
        {
            std::lock_guard lock(m_lock);
            ++refreshes;
        }
        m_changed.notify_all();
    }
    WalletImpl* pauseAfterPass = nullptr;

    bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, limit, done);
    }
    int refreshCount() {
        std::lock_guard lock(m_lock);
        return refreshes;
    }

    std::vector<std::string> events;
    std::vector<uint64_t> blocks;
    int refreshes = 0;

private:
    void add(const std::string& event) {
        std::lock_guard lock(m_lock);
        events.push_back(event);
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
};

struct Fixture {
    Fixture() { wallet->setListener(&listener); }
    ~Fixture() { wallet.reset(); }
    std::shared_ptr<FakeMoneroEngineScript> script = std::make_shared<FakeMoneroEngineScript>();
    RecordingListener listener;
    std::unique_ptr<WalletImpl> wallet =
        std::make_unique<WalletImpl>(std::make_unique<FakeMoneroEngine>(script), Monero::MAINNET);
};

Key hashOf(unsigned char first) {
    Key key{};
    key[0] = first;
    return key;
}

const std::string kHash01 = "01" + std::string(62, '0');

// One automatic pass on the refresh thread, which is where the library raises its events.
void runOnePass(Fixture& f) {
    const int before = f.listener.refreshCount();
    f.listener.pauseAfterPass = f.wallet.get();
    // A short interval, so that a wake-up lost before the thread waits costs only a moment.
    f.wallet->setAutoRefreshInterval(20);
    f.wallet->startRefresh();
    ASSERT_TRUE(f.listener.waitFor([&] { return f.listener.refreshes > before; }));
}

TEST(MoneroEvents, BlocksReachTheListenerEveryThousandUntilTheWalletsStart) {
    Fixture f;
    f.wallet->setRefreshFromBlockHeight(2200);
    f.script->refreshEvents.push_back([](EngineEvents& events) {
        for (uint64_t height = 0; height <= 2500; ++height)
            events.newBlock(height);
    });
    f.script->daemonHeight = 2501;
    f.script->daemonTargetHeight = 2501;
    runOnePass(f);
    std::vector<uint64_t> expected{0, 1000, 2000};
    for (uint64_t height = 2200; height <= 2500; ++height)
        expected.push_back(height);
    EXPECT_EQ(f.listener.blocks, expected);
}

TEST(MoneroEvents, MoneyEventsAreNetOfBurntAndWaitForTheWalletToBeSynchronised) {
    for (const bool synced : {false, true}) {
        Fixture f;
        f.script->daemonHeight = 10;
        f.script->daemonTargetHeight = 10;
        f.script->synced = synced;
        f.script->refreshEvents = {
            [](EngineEvents& e) { e.moneyReceived(5, hashOf(1), 10, 2, 0, 1); },
            [](EngineEvents& e) { e.unconfirmedMoneyReceived(5, hashOf(1), 7, 0, 0); },
            [](EngineEvents& e) { e.moneySpent(5, hashOf(1), 3, 1, 0); },
            [](EngineEvents& e) { e.lightWalletMoneyReceived(5, hashOf(1), 4); },
        };
        // Light-wallet events know no synchronisation and bring no update.
        const std::string lightWallet = "received " + kHash01 + " 4";
        // The first pass decides whether the wallet counts as synchronised: until it ends, nothing else
        // passes.
        runOnePass(f);
        EXPECT_EQ(f.listener.events, std::vector<std::string>{lightWallet}) << "synced " << synced;
        f.listener.events.clear();
        runOnePass(f);
        std::vector<std::string> expected;
        if (synced)
            expected = {"received " + kHash01 + " 8", "updated", "unconfirmed " + kHash01 + " 7", "updated",
                        "spent " + kHash01 + " 3",    "updated"};
        expected.push_back(lightWallet);
        EXPECT_EQ(f.listener.events, expected) << "synced " << synced;
    }
}

TEST(MoneroEvents, DeviceRequestsWithoutAListenerAskForEntryOnTheDevice) {
    auto script = std::make_shared<FakeMoneroEngineScript>();
    WalletImpl wallet(std::make_unique<FakeMoneroEngine>(script), Monero::MAINNET);
    Monero::Wallet2CallbackImpl callback(wallet);
    bool onDevice = false;
    EXPECT_FALSE(callback.devicePassphraseRequest(onDevice).has_value());
    EXPECT_TRUE(onDevice);
    EXPECT_FALSE(callback.devicePinRequest().has_value());

    // A listener that keeps the base PIN request refuses it.
    RecordingListener listener;
    callback.setListener(&listener);
    EXPECT_THROW(callback.devicePinRequest(), std::runtime_error);
    onDevice = false;
    EXPECT_FALSE(callback.devicePassphraseRequest(onDevice).has_value());
    EXPECT_TRUE(onDevice);

    // Device progress reaches the listener as a value of its own.
    struct Progress : RecordingListener {
        void onDeviceProgress(const Monero::DeviceProgress& event) override {
            seen.emplace_back(event.progress(), event.indeterminate());
        }
        std::vector<std::pair<double, bool>> seen;
    } progress;
    callback.setListener(&progress);
    callback.deviceProgress(0.25, false);
    callback.deviceProgress(0, true);
    EXPECT_EQ(progress.seen, (std::vector<std::pair<double, bool>>{{0.25, false}, {0, true}}));
}

TEST(MoneroRefresh, EveryPassRaisesRefreshedOnceAlsoWhenSkippedOrFailing) {
    Fixture f;
    // No daemon: the pass is skipped.
    f.script->connects = false;
    EXPECT_TRUE(f.wallet->refresh());
    EXPECT_EQ(f.script->count("refresh"), 0);
    EXPECT_EQ(f.listener.refreshCount(), 1);
    // A daemon still below its target: skipped as well.
    f.script->connects = true;
    f.script->daemonHeight = 5;
    f.script->daemonTargetHeight = 9;
    EXPECT_TRUE(f.wallet->refresh());
    EXPECT_EQ(f.script->count("refresh"), 0);
    EXPECT_EQ(f.listener.refreshCount(), 2);
    // A failing engine refresh.
    f.script->daemonTargetHeight = 5;
    f.script->fail("refresh",
                   monero_wallet::EngineError(monero_wallet::EngineError::Kind::Wallet, "no blocks"));
    EXPECT_FALSE(f.wallet->refresh());
    EXPECT_EQ(f.wallet->errorString(), "no blocks");
    EXPECT_EQ(f.listener.refreshCount(), 3);
}

TEST(MoneroRefresh, TheThreadRefreshesOnStartAndAPauseEndsAfterTheBatchInHand) {
    Fixture f;
    f.script->daemonHeight = 100;
    f.script->daemonTargetHeight = 100;
    f.script->batches = 5;
    f.script->blockEachBatch = true;
    f.wallet->setAutoRefreshInterval(50);
    f.wallet->startRefresh();
    f.script->releaseBatch();
    {
        std::unique_lock wait(f.script->batchLock);
        ASSERT_TRUE(f.script->batchChanged.wait_for(wait, std::chrono::seconds(30),
                                                    [&] { return f.script->batchesDone == 1; }));
    }
    f.wallet->pauseRefresh();
    f.script->releaseBatch();
    ASSERT_TRUE(f.listener.waitFor([&] { return f.listener.refreshes == 1; }));
    EXPECT_EQ(f.script->batchesDone, 2);
    EXPECT_EQ(f.script->count("refresh"), 1);
    // Started again, a new pass runs the remaining batches.
    f.script->blockEachBatch = false;
    f.wallet->startRefresh();
    ASSERT_TRUE(f.listener.waitFor([&] { return f.listener.refreshes == 2; }));
    EXPECT_EQ(f.script->batchesDone, 7);
}

TEST(MoneroRefresh, IntervalIsClampedAtAMinuteAndKeepsZeroAndNegatives) {
    Fixture f;
    EXPECT_EQ(f.wallet->autoRefreshInterval(), 10000);
    const std::pair<int, int> cases[] = {{60001, 60000}, {60000, 60000}, {0, 0}, {-5, -5}, {250, 250}};
    for (const auto& [asked, stored] : cases) {
        f.wallet->setAutoRefreshInterval(asked);
        EXPECT_EQ(f.wallet->autoRefreshInterval(), stored) << asked;
    }
}

TEST(MoneroDaemon, InitTrustsALocalDaemonOnlyAndGivesANewWalletTheTip) {
    Fixture f;
    f.script->daemonHeight = 120;
    f.script->daemonTargetHeight = 120;
    ASSERT_TRUE(f.wallet->init("127.0.0.1:18081"));
    EXPECT_TRUE(f.wallet->trustedDaemon());
    EXPECT_EQ(f.wallet->getRefreshFromBlockHeight(), 120u);
    f.wallet->setTrustedDaemon(true);
    // An address of its own, so that no name is looked up.
    ASSERT_TRUE(f.wallet->init("192.0.2.1:18081"));
    EXPECT_FALSE(f.wallet->trustedDaemon());

    // A recovering wallet keeps its height; a daemon still syncing gives no shortcut.
    Fixture recovering;
    recovering.wallet->setRecoveringFromSeed(true);
    recovering.wallet->setRefreshFromBlockHeight(7);
    recovering.script->daemonHeight = 120;
    recovering.script->daemonTargetHeight = 120;
    ASSERT_TRUE(recovering.wallet->init("127.0.0.1:18081"));
    EXPECT_EQ(recovering.wallet->getRefreshFromBlockHeight(), 7u);
    Fixture syncing;
    syncing.script->daemonHeight = 50;
    syncing.script->daemonTargetHeight = 120;
    ASSERT_TRUE(syncing.wallet->init("127.0.0.1:18081"));
    EXPECT_EQ(syncing.wallet->getRefreshFromBlockHeight(), 0u);
}

TEST(MoneroDaemon, ALoginIsKeptUntilAnInitWithoutOneAndARefusedImportSaysSo) {
    Fixture f;
    f.wallet->setRecoveringFromSeed(true);
    ASSERT_TRUE(f.wallet->init("127.0.0.1:18081", 0, "alice", "secret"));
    EXPECT_EQ(f.script->daemonUser, std::optional<std::string>("alice"));
    ASSERT_TRUE(f.wallet->init("127.0.0.1:18081"));
    EXPECT_EQ(f.script->daemonUser, std::nullopt);

    std::string paymentId = "kept", address = "kept", status = "kept";
    uint64_t fee = 7;
    bool newRequest = true, fulfilled = true;
    EXPECT_FALSE(
        f.wallet->lightWalletImportWalletRequest(paymentId, fee, newRequest, fulfilled, address, status));
    EXPECT_EQ(f.wallet->errorString(), "Failed to send import wallet request");
    EXPECT_EQ(paymentId, "kept");
    EXPECT_EQ(fee, 7u);
}

TEST(MoneroDaemon, HeightsReadZeroUntilTheFirstConnectionCheck) {
    Fixture f;
    f.wallet->setRecoveringFromSeed(true); // no new-wallet check at init
    f.script->daemonHeight = 77;
    f.script->daemonTargetHeight = 80;
    ASSERT_TRUE(f.wallet->init("127.0.0.1:18081"));
    EXPECT_EQ(f.wallet->daemonBlockChainHeight(), 0u);
    EXPECT_EQ(f.wallet->daemonBlockChainTargetHeight(), 0u);
    EXPECT_EQ(f.script->count("daemonHeight"), 0);
    EXPECT_EQ(f.wallet->connected(), Wallet::ConnectionStatus_Connected);
    EXPECT_EQ(f.wallet->daemonBlockChainHeight(), 77u);
    EXPECT_EQ(f.wallet->daemonBlockChainTargetHeight(), 80u);
    // A target of 0 falls back to the height.
    f.script->daemonTargetHeight = 0;
    EXPECT_EQ(f.wallet->daemonBlockChainTargetHeight(), 77u);

    f.script->rpcVersion = 2u << 16;
    EXPECT_EQ(f.wallet->connected(), Wallet::ConnectionStatus_WrongVersion);
    f.script->connects = false;
    EXPECT_EQ(f.wallet->connected(), Wallet::ConnectionStatus_Disconnected);
    EXPECT_EQ(f.wallet->daemonBlockChainHeight(), 0u);
    EXPECT_FALSE(f.wallet->connectToDaemon());
    EXPECT_EQ(f.wallet->errorString(), "Error connecting to daemon at 127.0.0.1:18081");
}

TEST(MoneroDaemon, ViewOnlyBalanceRefusesAKeyImageThatIsNotSixtyFourDigits) {
    Fixture f;
    const std::string good(64, 'a');
    EXPECT_EQ(f.wallet->viewOnlyBalance(0, {good, std::string(63, 'a'), good}), 0u);
    EXPECT_EQ(f.wallet->errorString(), "failed to parse key image");
    EXPECT_EQ(f.script->count("viewOnlyBalance"), 0);
    f.wallet->viewOnlyBalance(0, {});
    EXPECT_EQ(f.wallet->status(), Wallet::Status_Ok);
    EXPECT_EQ(f.script->count("viewOnlyBalance"), 1);
}

// Every guarded operation, in each background state, refuses with its exact text and reaches no engine.
TEST(MoneroGuard, GuardedOperationsRefuseWithTheirTextInEitherBackgroundState) {
    struct Case {
        const char* text;
        std::function<void(WalletImpl&)> run;
        const char* engineCall;
    };
    const std::vector<Case> cases = {
        {"cannot get seed", [](WalletImpl& w) { EXPECT_EQ(w.seed("x"), ""); }, "legacySeed"},
        {"cannot set seed language", [](WalletImpl& w) { w.setSeedLanguage("English"); }, "setSeedLanguage"},
        {"cannot change password", [](WalletImpl& w) { EXPECT_FALSE(w.setPassword("new")); },
         "changePassword"},
        {"cannot change refresh height",
         [](WalletImpl& w) {
             w.setRefreshFromBlockHeight(5);
             EXPECT_EQ(w.getRefreshFromBlockHeight(), 0u);
         },
         ""},
        {"cannot rescan blockchain", [](WalletImpl& w) { EXPECT_FALSE(w.rescanBlockchain()); },
         "rescanBlockchain"},
        {"cannot rescan blockchain", [](WalletImpl& w) { w.rescanBlockchainAsync(); }, "rescanBlockchain"},
        {"cannot set cache attribute", [](WalletImpl& w) { EXPECT_FALSE(w.setCacheAttribute("k", "v")); },
         "setAttribute"},
        {"cannot set user note",
         [](WalletImpl& w) { EXPECT_FALSE(w.setUserNote(std::string(64, 'a'), "n")); }, "setTxNote"},
        {"cannot get user note", [](WalletImpl& w) { EXPECT_EQ(w.getUserNote(std::string(64, 'a')), ""); },
         "txNote"},
        {"cannot add account", [](WalletImpl& w) { w.addSubaddressAccount("a"); }, "addSubaddressAccount"},
        {"cannot add subbaddress", [](WalletImpl& w) { w.addSubaddress(0, "a"); }, "addSubaddress"},
        {"cannot get subbaddress label", [](WalletImpl& w) { EXPECT_EQ(w.getSubaddressLabel(0, 0), ""); },
         "subaddressLabel"},
        {"cannot set subbaddress label", [](WalletImpl& w) { w.setSubaddressLabel(0, 0, "a"); },
         "setSubaddressLabel"},
    };
    for (const bool backgroundWallet : {false, true}) {
        for (const auto& each : cases) {
            Fixture f;
            f.script->backgroundWallet = backgroundWallet;
            f.script->backgroundSyncing = true;
            each.run(*f.wallet);
            const std::string expected =
                std::string(each.text) == "cannot get seed"
                    ? "cannot get seed"
                    : (backgroundWallet
                           ? "Background wallets " + std::string(each.text)
                           : std::string(each.text) + " while background syncing. Stop background "
                                                      "syncing first.");
            EXPECT_EQ(f.wallet->status(), Wallet::Status_Error) << each.text;
            EXPECT_EQ(f.wallet->errorString(), expected) << each.text;
            if (*each.engineCall) {
                EXPECT_EQ(f.script->count(each.engineCall), 0) << each.text;
            }
        }
    }
    // Out of both states the guard lets the operation through with a clean status.
    Fixture f;
    f.wallet->setStatusError("earlier");
    EXPECT_FALSE(f.wallet->checkBackgroundSync("cannot set cache attribute"));
    EXPECT_EQ(f.wallet->status(), Wallet::Status_Ok);
    EXPECT_EQ(f.wallet->errorString(), "");
}

TEST(MoneroGuard, BackgroundSyncChecksItsWalletThenSaysItIsNotAvailable) {
    Fixture viewOnly;
    viewOnly.script->watchOnly = true;
    EXPECT_FALSE(viewOnly.wallet->startBackgroundSync());
    EXPECT_EQ(viewOnly.wallet->errorString(), "View only wallet cannot use background sync");

    Fixture f;
    EXPECT_FALSE(f.wallet->setupBackgroundSync(static_cast<Wallet::BackgroundSyncType>(3), "pw", {}));
    EXPECT_EQ(f.wallet->errorString(), "Unknown background sync type");
    const std::pair<std::function<bool()>, std::string> calls[] = {
        {[&] { return f.wallet->setupBackgroundSync(Wallet::BackgroundSync_ReusePassword, "pw", {}); },
         "Failed to setup background sync: "},
        {[&] { return f.wallet->startBackgroundSync(); }, "Failed to start background sync: "},
        {[&] { return f.wallet->stopBackgroundSync("pw"); }, "Failed to stop background sync: "},
    };
    for (const auto& [call, prefix] : calls) {
        EXPECT_FALSE(call());
        EXPECT_EQ(f.wallet->errorString(), prefix + "background sync is not available in this build");
    }
    // Refresh comes back as it was, on and off.
    EXPECT_FALSE(f.wallet->startBackgroundSync());
    EXPECT_FALSE(f.script->refreshEnabled);
    f.wallet->startRefresh();
    EXPECT_FALSE(f.wallet->startBackgroundSync());
    EXPECT_TRUE(f.script->refreshEnabled);
    EXPECT_EQ(f.wallet->getBackgroundSyncType(), Wallet::BackgroundSync_Off);
    EXPECT_FALSE(f.wallet->isBackgroundSyncing());
    EXPECT_FALSE(f.wallet->isBackgroundWallet());
}

} // namespace
