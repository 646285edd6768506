#include "monero_engine_fixture.h"

#include "core/sync_status.h"
#include "run_task.h"
#include "spy_log.h"
#include "wait_until.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_transaction_history.h"
#include "wallets/monero/monero_wallet.h"

#include <qvreactive/scheduler.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <memory>
#include <optional>

using namespace qv;
using namespace qv::monero;

namespace {

class MoneroEngine : public monero_engine_test::MoneroEngineTest {
protected:
    void TearDown() override {
        m_wallet.reset();
        setWalletCalls({});
        MoneroEngineTest::TearDown();
    }
    MoneroWallet& make(const std::shared_ptr<WalletInfo>& record, MoneroWallet::Options options = {}) {
        if (!options.scheduler)
            options.scheduler = &m_clock;
        m_wallet = std::make_unique<MoneroWallet>(record, nullptr, QStringLiteral("pw"),
                                                  std::make_shared<DerivationInfo>(), std::move(options));
        return *m_wallet;
    }
    // The daemon's height as the library reads it, each read counted.
    void answerDaemonHeight(std::uint64_t height) {
        setWalletCalls(WalletCalls{{}, {}, {}, [this, height](std::uintptr_t) {
                                       ++m_daemonHeightReads;
                                       return height;
                                   }});
    }
    reactive::ManualScheduler m_clock;
    std::unique_ptr<MoneroWallet> m_wallet;
    std::atomic<int> m_daemonHeightReads{0};
};

TEST_F(MoneroEngine, OneHundredBlocksLeftIsSyncingAndNinetyNineIsSynced) {
    const struct {
        int left;
        bool synced;
    } kCases[] = {{100, false}, {99, true}, {5000, false}, {0, true}};
    for (const auto& c : kCases) {
        MoneroWallet& wallet = make(info(QStringLiteral("w%1").arg(c.left)));
        qv::test::runTask(wallet.onNewBlock(1000, c.left, 0.5));
        EXPECT_EQ(isSyncStatus<SyncedSyncStatus>(wallet.syncStatus.get()), c.synced) << c.left;
        EXPECT_EQ(isSyncStatus<SyncingSyncStatus>(wallet.syncStatus.get()), !c.synced) << c.left;
    }
}

TEST_F(MoneroEngine, TheListenerDrivesTheStatusOnTheEngineClock) {
    int syncHeight = 2000, nodeHeight = 2150;
    MoneroWallet::Options options;
    options.listenerSources = SyncListener::Sources{[] { return false; }, [&] { return syncHeight; },
                                                    [&]() -> QCoro::Task<int> { co_return nodeHeight; }};
    MoneroWallet& wallet = make(info(QStringLiteral("ticks")), options);
    qv::test::runTask(wallet.init());
    m_clock.advance(SyncListener::kInterval);
    ASSERT_TRUE(isSyncStatus<SyncingSyncStatus>(wallet.syncStatus.get()));
    EXPECT_EQ(std::static_pointer_cast<const SyncingSyncStatus>(wallet.syncStatus.get())->blocksLeft(), 150);
    syncHeight = 2051;
    m_clock.advance(SyncListener::kInterval);
    EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet.syncStatus.get()));
    // A rescan sets the wallet back: the status follows.
    syncHeight = 1000;
    m_clock.advance(SyncListener::kInterval);
    EXPECT_TRUE(isSyncStatus<SyncingSyncStatus>(wallet.syncStatus.get()));
    // Closed, the engine hears nothing more.
    qv::test::runTask(wallet.close(false));
    syncHeight = 2150;
    m_clock.advance(SyncListener::kInterval * 10);
    EXPECT_TRUE(isSyncStatus<SyncingSyncStatus>(wallet.syncStatus.get()));
}

TEST_F(MoneroEngine, ACatchUpStoresOnlyEverySeventyFiveThousandBlocksUnlessSynchronisedOrForced) {
    createWallet(QStringLiteral("stores"));
    std::atomic<int> height{1000}, stores{0};
    std::atomic<bool> synchronized{false};
    setWalletCalls(WalletCalls{[&](std::uintptr_t) { return synchronized.load(); },
                               [&](std::uintptr_t) { return height.load(); },
                               [&](std::uintptr_t) {
                                   ++stores;
                                   return true;
                               },
                               {}});
    qv::test::runTask(storeSync());
    EXPECT_EQ(stores, 1) << "a new handle is stored";
    height = 1000 + 74999;
    qv::test::runTask(storeSync());
    EXPECT_EQ(stores, 1);
    height = 1000 + 75000;
    qv::test::runTask(storeSync());
    EXPECT_EQ(stores, 2);
    qv::test::runTask(storeSync());
    EXPECT_EQ(stores, 2);
    qv::test::runTask(storeSync(true));
    EXPECT_EQ(stores, 3);
    synchronized = true;
    qv::test::runTask(storeSync());
    EXPECT_EQ(stores, 4);
}

TEST_F(MoneroEngine, AWalletMadeTodayStartsTwoWeeksOfBlocksBelowTheTipAfterARetry) {
    void* native = createWallet(QStringLiteral("today"));
    answerDaemonHeight(20000);
    const QDateTime now = QDateTime::currentDateTime();
    MoneroWallet::Options options;
    options.clock = [now] { return now; };
    MoneroWallet& wallet = make(info(QStringLiteral("today"), false, 0, now), options);
    // No daemon height cached yet: the first estimate fails and starts fetching it.
    qv::test::runTask(wallet.setHeightFromDate());
    ASSERT_TRUE(
        qv::test::waitUntil([&] { return m_daemonHeightReads == 1 && getNodeHeightSync() == 20000; }));
    EXPECT_NE(DRAZMEL(MONERO_Wallet_getRefreshFromBlockHeight)(native), 20000u - 10080u);
    m_clock.advance(MoneroWallet::kHeightRetryDelay - std::chrono::milliseconds(1));
    EXPECT_NE(DRAZMEL(MONERO_Wallet_getRefreshFromBlockHeight)(native), 20000u - 10080u);
    m_clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(qv::test::waitUntil(
        [&] { return DRAZMEL(MONERO_Wallet_getRefreshFromBlockHeight)(native) == 20000u - 10080u; }));
    EXPECT_EQ(m_clock.pendingCount(), 0u) << "no further retry after a success";
}

TEST_F(MoneroEngine, WithoutADaemonHeightTheEstimateIsTriedFiveTimesTenSecondsApart) {
    void* native = createWallet(QStringLiteral("nodaemon"));
    const std::uint64_t before = DRAZMEL(MONERO_Wallet_getRefreshFromBlockHeight)(native);
    answerDaemonHeight(0);
    MoneroWallet& wallet = make(info(QStringLiteral("nodaemon")));
    qv::test::runTask(wallet.setHeightFromDate());
    for (int attempt = 2; attempt <= 5; ++attempt) {
        ASSERT_TRUE(qv::test::waitUntil([&] { return m_daemonHeightReads == attempt - 1; }));
        ASSERT_TRUE(qv::test::drainPostedEvents());
        EXPECT_EQ(m_clock.pendingCount(), 1u) << attempt;
        m_clock.advance(MoneroWallet::kHeightRetryDelay);
    }
    ASSERT_TRUE(qv::test::waitUntil([&] { return m_daemonHeightReads == 5; }));
    ASSERT_TRUE(qv::test::drainPostedEvents());
    EXPECT_EQ(m_clock.pendingCount(), 0u);
    EXPECT_EQ(DRAZMEL(MONERO_Wallet_getRefreshFromBlockHeight)(native), before);
}

// A close during the wait of a height retry ends the retries: the timer that comes afterwards starts no
// attempt on the closed wallet and arms no further one.
TEST_F(MoneroEngine, AClosingDuringTheHeightRetrysWaitStartsNothingAfterwards) {
    createWallet(QStringLiteral("closing"));
    answerDaemonHeight(0);
    MoneroWallet& wallet = make(info(QStringLiteral("closing")));
    qv::test::runTask(wallet.setHeightFromDate());
    ASSERT_TRUE(qv::test::waitUntil([&] { return m_daemonHeightReads == 1; }));
    ASSERT_TRUE(qv::test::drainPostedEvents());
    ASSERT_EQ(m_clock.pendingCount(), 1u) << "the first failure arms a retry";

    qv::test::runTask(wallet.close(false));
    m_clock.advance(MoneroWallet::kHeightRetryDelay);
    ASSERT_TRUE(qv::test::drainPostedEvents());
    EXPECT_EQ(m_clock.pendingCount(), 0u) << "a retry ran after the close and armed the next";
    EXPECT_EQ(m_daemonHeightReads, 1);
}

// Detached work counts until it ends, whatever it throws: a retry whose clock throws something that is no
// std::exception still lets a close end instead of waiting for ever.
TEST_F(MoneroEngine, AClosingEndsAfterDetachedWorkThatThrewSomethingElseThanAnException) {
    createWallet(QStringLiteral("odd"));
    answerDaemonHeight(0);
    bool clockThrows = false;
    int thrown = 0;
    MoneroWallet::Options options;
    options.clock = [&] {
        if (clockThrows) {
            ++thrown;
            throw 42;
        }
        return QDateTime::currentDateTime();
    };
    MoneroWallet& wallet = make(info(QStringLiteral("odd")), options);
    qv::test::runTask(wallet.setHeightFromDate());
    ASSERT_TRUE(qv::test::waitUntil([&] { return m_daemonHeightReads == 1; }));
    ASSERT_TRUE(qv::test::drainPostedEvents());
    ASSERT_EQ(m_clock.pendingCount(), 1u);
    clockThrows = true;
    m_clock.advance(MoneroWallet::kHeightRetryDelay);
    ASSERT_EQ(thrown, 1) << "the retry ran and its clock threw";

    bool closed = false;
    auto closing = [](MoneroWallet* engine, bool* done) -> QCoro::Task<void> {
        co_await engine->close(false);
        *done = true;
    }(&wallet, &closed);
    EXPECT_TRUE(qv::test::waitUntil([&] { return closed; })) << "the close waits for work that ended";
}

// A read of the history once a close has begun starts no update of it, which the close would not wait for.
TEST_F(MoneroEngine, AHistoryReadDuringAClosingStartsNoUpdateOfTheHistory) {
    createWallet(QStringLiteral("reading"));
    MoneroWallet& wallet = make(info(QStringLiteral("reading")));
    qv::test::runTask(wallet.init());
    qv::test::runTask(wallet.close(false));
    // A row the library does not have: an update of the history would drop it.
    Transaction stale;
    stale.hash = QString(64, QLatin1Char('e'));
    const auto row = std::make_shared<MoneroTransactionInfo>(stale, wallet.currency());
    wallet.transactionHistory().transactions.set(row->id(), row);

    qv::test::runTask(wallet.fetchTransactions());
    // A close waits for all the work started without being awaited, an update the read started included.
    qv::test::runTask(wallet.close(false));
    EXPECT_TRUE(wallet.transactionHistory().transactions.contains(row->id()));
}

TEST_F(MoneroEngine, ChangingThePasswordReachesTheKeysFileAndTheEngine) {
    void* native = createWallet(QStringLiteral("secret"));
    MoneroWallet& wallet = make(info(QStringLiteral("secret")));
    qv::test::runTask(wallet.changePassword(QStringLiteral("new password")));
    EXPECT_EQ(wallet.password(), QStringLiteral("new password"));
    DRAZMEL(MONERO_Wallet_store)(native, "");
    const QByteArray keys = (pathForWallet(QStringLiteral("secret"), WalletType::monero) + ".keys").toUtf8();
    EXPECT_TRUE(DRAZMEL(MONERO_WalletManager_verifyWalletPassword)(walletManager(), keys.constData(),
                                                                   "new password", false, 1));
    EXPECT_FALSE(DRAZMEL(MONERO_WalletManager_verifyWalletPassword)(walletManager(), keys.constData(), "pw",
                                                                    false, 1));
}

TEST_F(MoneroEngine, ClosingASoftwareWalletStopsTheEngineButLeavesTheNativeWalletOpen) {
    void* native = createWallet(QStringLiteral("stays"));
    MoneroWallet& wallet = make(info(QStringLiteral("stays")));
    qv::test::runTask(wallet.init());
    EXPECT_TRUE(wallet.listener() && wallet.listener()->running());
    qv::test::runTask(wallet.close(false));
    EXPECT_EQ(wallet.listener(), nullptr);
    EXPECT_EQ(currentWallet(), native);
    EXPECT_EQ(openedWalletsByPath().count(pathForWallet(QStringLiteral("stays"), WalletType::monero)), 1u);
    // The auto-save timer is gone with the listener.
    m_clock.advance(MoneroWallet::kAutoSaveInterval * 3);
    EXPECT_EQ(m_clock.pendingCount(), 0u);
}

// A close while the history read a new block started waits ends only after that read and the rest of the
// block's work: left suspended, the work would run on a closed wallet, or never end and be lost at exit.
TEST_F(MoneroEngine, AClosingWaitsForTheWorkANewBlockStartedAndNothingOfItRunsAfter) {
    createWallet(QStringLiteral("reads"));
    MoneroWallet::Options options;
    options.listenerSources = SyncListener::Sources{[] { return false; }, [] { return 2000; },
                                                    []() -> QCoro::Task<int> { co_return 2010; }};
    MoneroWallet& wallet = make(info(QStringLiteral("reads")), options);
    qv::test::runTask(wallet.init());
    // The history is held elsewhere: the read of the next block waits for it.
    std::optional<AsyncMutex::Lock> held;
    qv::test::runTask([](std::optional<AsyncMutex::Lock>* into) -> QCoro::Task<void> {
        into->emplace(co_await txHistoryMutex().lock());
    }(&held));
    m_clock.advance(SyncListener::kInterval);
    ASSERT_FALSE(isSyncStatus<SyncedSyncStatus>(wallet.syncStatus.get()));

    bool closed = false;
    bool syncedAtClose = false;
    auto closing = [](MoneroWallet* engine, bool* done, bool* synced) -> QCoro::Task<void> {
        co_await engine->close(false);
        *synced = isSyncStatus<SyncedSyncStatus>(engine->syncStatus.get());
        *done = true;
    }(&wallet, &closed, &syncedAtClose);
    EXPECT_FALSE(closed) << "the close ended while the block's read was suspended";
    held.reset();
    ASSERT_TRUE(qv::test::waitUntil([&] { return closed; }));
    // The block's work ended with its status before the close did.
    EXPECT_TRUE(syncedAtClose);
    EXPECT_FALSE(txHistoryMutex().isLocked());
}

TEST_F(MoneroEngine, ItsValuesAndItsBackgroundSyncStopReachTheSpyUnderTheirNames) {
    createWallet(QStringLiteral("names"));
    qv::test::SpyLog spy;
    MoneroWallet& wallet = make(info(QStringLiteral("names")));
    qv::test::runTask(wallet.init());
    EXPECT_TRUE(spy.has("write MoneroWalletBase.syncStatus")) << ::testing::PrintToString(spy.events());
    EXPECT_TRUE(spy.has("write MoneroWalletBase.balance"));
    for (const char* name : {"MoneroWalletAddressesBase.address", "MoneroWalletAddressesBase.account",
                             "MoneroWalletAddressesBase.subaddress", "MoneroAccountListBase.accounts",
                             "MoneroSubaddressListBase.subaddresses"})
        EXPECT_TRUE(spy.has(std::string("write ") + name)) << name << ::testing::PrintToString(spy.events());

    spy.clear();
    wallet.setEnabledAutoGenerateSubaddress(false);
    EXPECT_TRUE(spy.has("write MoneroWalletBase.isEnabledAutoGenerateSubaddress"))
        << ::testing::PrintToString(spy.events());
    spy.clear();
    qv::test::runTask(wallet.stopBackgroundSync(QStringLiteral("pw")));
    EXPECT_TRUE(spy.hasInOrder(
        {"start MoneroWalletBase.stopBackgroundSync", "end MoneroWalletBase.stopBackgroundSync"}))
        << ::testing::PrintToString(spy.events());

    spy.clear();
    const auto xmr = walletTypeToCryptoCurrency(WalletType::monero);
    wallet.balance.set(xmr, std::make_shared<MoneroBalance>(1500000000000u, 250000000000u, 1u));
    EXPECT_EQ(wallet.toString(),
              QStringLiteral("isEnabledAutoGenerateSubaddress: false\n"
                             "syncStatus: Not Connected\n"
                             "balance: {XMR: full 1.5, unlocked 0.25, frozen 0.000000000001}\n"));
    EXPECT_TRUE(spy.hasInOrder({"read MoneroWalletBase.isEnabledAutoGenerateSubaddress",
                                "read MoneroWalletBase.syncStatus", "read MoneroWalletBase.balance"}))
        << ::testing::PrintToString(spy.events());
    qv::test::runTask(wallet.close(false));
}

class MoneroRename : public MoneroEngine {
protected:
    // The files of a wallet named `name` as they would lie after a save: every one a small text.
    void lay(const QString& name, const QStringList& endings) {
        const QString base = pathForWallet(name, WalletType::monero);
        for (const QString& ending : endings) {
            QFile file(base + ending);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write((name + ending).toUtf8());
        }
    }
    QStringList filesOf(const QString& name) {
        return QDir(pathForWalletDir(name, WalletType::monero)).entryList(QDir::Files, QDir::Name);
    }
};

TEST_F(MoneroRename, TheDirectoryLayoutCarriesTheBackgroundCacheAlong) {
    lay(QStringLiteral("old"), {"", ".keys", ".address.txt", ".background"});
    MoneroWallet& wallet = make(info(QStringLiteral("old")));
    qv::test::runTask(wallet.renameWalletFiles(QStringLiteral("new")));
    const QString oldDirectory = pathForWalletTypeDir(WalletType::monero) + QStringLiteral("/old");
    EXPECT_FALSE(QFileInfo::exists(oldDirectory));
    const QStringList files = filesOf(QStringLiteral("new"));
    for (const char* expected : {"new", "new.keys", "new.address.txt", "new.background"})
        EXPECT_TRUE(files.contains(QString::fromLatin1(expected)))
            << expected << " in " << files.join(' ').toStdString();
    QFile keys(pathForWallet(QStringLiteral("new"), WalletType::monero) + ".keys");
    ASSERT_TRUE(keys.open(QIODevice::ReadOnly));
    EXPECT_EQ(keys.readAll(), QByteArray("old.keys"));
    // The spare copies follow the new name.
    EXPECT_TRUE(files.contains(QStringLiteral("#_new.keys")));
}

TEST_F(MoneroRename, WhenTheDirectoryLayoutFailsTheFlatOneLeavesTheBackgroundCacheBehind) {
    lay(QStringLiteral("old"), {"", ".keys", ".address.txt"});
    // A background cache that cannot be copied (a folder) makes the directory layout fail.
    ASSERT_TRUE(QDir().mkpath(pathForWallet(QStringLiteral("old"), WalletType::monero) + ".background"));
    MoneroWallet& wallet = make(info(QStringLiteral("old")));
    qv::test::runTask(wallet.renameWalletFiles(QStringLiteral("new")));
    EXPECT_FALSE(QFileInfo::exists(pathForWalletTypeDir(WalletType::monero) + QStringLiteral("/old")));
    EXPECT_EQ(filesOf(QStringLiteral("new")), (QStringList{"new", "new.address.txt", "new.keys"}));
}

TEST_F(MoneroRename, ARenameOntoAWalletThatIsThereIsRefusedAndBothKeepTheirFiles) {
    lay(QStringLiteral("mine"), {"", ".keys"});
    lay(QStringLiteral("other"), {"", ".keys"});
    MoneroWallet& wallet = make(info(QStringLiteral("mine")));
    for (const QString& target : {QStringLiteral("other"), QStringLiteral("mine")}) {
        EXPECT_THROW(qv::test::runTask(wallet.renameWalletFiles(target)), MoneroWalletException)
            << target.toStdString();
        for (const QString& name : {QStringLiteral("mine"), QStringLiteral("other")}) {
            QFile keys(pathForWallet(name, WalletType::monero) + ".keys");
            ASSERT_TRUE(keys.open(QIODevice::ReadOnly)) << name.toStdString();
            EXPECT_EQ(keys.readAll(), (name + ".keys").toUtf8());
        }
    }
}

} // namespace
