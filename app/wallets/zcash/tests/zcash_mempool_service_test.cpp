// The mempool watcher of every Zcash account: one watcher per server, the collection keyed by normalised
// id, the accounts told of each change, new blocks dropping the collection, restarts 5 s after a stream
// ends or fails, and the engine's own watcher failing against a server that is not there.

#include "qstring_printer.h"
#include "run_task.h"
#include "wait_until.h"
#include "wallets/zcash/tests/zcash_history_support.h"

#include "wallets/zcash/zcash_mempool_service.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <stdexcept>

using namespace qv;
using namespace qv::zcashwallet;
using namespace qv::zcashwallet::test;
using qv::test::runTask;
using std::chrono::milliseconds;

namespace {

class MempoolWatcher : public ::testing::Test {
protected:
    void SetUp() override {
        service.onAccountsChanged = [this](const std::set<std::uint32_t>& accounts) {
            hooks.push_back(accounts);
        };
    }
    void start(const std::string& url = "http://127.0.0.1:9067") {
        runTask(service.ensureRunning(coinAt(url)));
    }
    std::shared_ptr<ScriptedWatchers::State> stream() { return log->streams.back(); }

    reactive::ManualScheduler scheduler;
    std::shared_ptr<ScriptedWatchers::Log> log = std::make_shared<ScriptedWatchers::Log>();
    ZcashMempoolService service{std::make_unique<ScriptedWatchers>(log), scheduler};
    std::vector<std::set<std::uint32_t>> hooks;
};

TEST_F(MempoolWatcher, OneWatcherPerServerAndNoneForAnEmptyUrl) {
    start("");
    EXPECT_FALSE(service.running());
    EXPECT_EQ(log->created, 0);

    start();
    start();
    EXPECT_TRUE(service.running());
    EXPECT_EQ(log->created, 1);
    EXPECT_EQ(log->runs.size(), 1u);
    const auto first = log->runs.front();

    // An empty URL leaves the running watcher alone.
    start("");
    EXPECT_TRUE(service.running());
    EXPECT_TRUE(log->cancelled.empty());

    start("http://127.0.0.1:9068");
    ASSERT_EQ(log->cancelled.size(), 1u);
    EXPECT_EQ(log->cancelled.front(), first);
    EXPECT_EQ(log->created, 2);
    ASSERT_EQ(log->runs.size(), 2u);
    EXPECT_NE(log->runs.back(), first);
    EXPECT_EQ(service.url(), "http://127.0.0.1:9068");
    // The first server's loop ended with its stream: nothing is left to restart it.
    scheduler.advance(milliseconds(60000));
    EXPECT_EQ(log->runs.size(), 2u);
}

TEST_F(MempoolWatcher, StartsAskedWhileTheOldWatcherIsCancelledLeaveOneLoopForTheLatestServer) {
    start();
    log->holdCancel = true;
    // Two wallets connect to another server while the first server's watcher is still being cancelled.
    QCoro::Task<void> first = service.ensureRunning(coinAt("http://127.0.0.1:9068"));
    QCoro::Task<void> second = service.ensureRunning(coinAt("http://127.0.0.1:9068"));
    ASSERT_TRUE(log->heldCancel);
    std::exchange(log->heldCancel, {}).resume();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_TRUE(service.running());
    EXPECT_EQ(service.url(), "http://127.0.0.1:9068");
    ASSERT_EQ(log->runs.size(), 2u) << "the first server's watcher and one for the second";
    // The one loop follows its stream: its end restarts it once, 5 s later, and it still takes messages.
    stream()->end();
    scheduler.advance(milliseconds(5000));
    ASSERT_EQ(log->runs.size(), 3u);
    stream()->push(txMessage(mempoolTx("0a", {{2, 1}})));
    EXPECT_EQ(service.txs().size(), 1u);
}

TEST_F(MempoolWatcher, TransactionsAreKeptByNormalisedIdAndTellTheirAccounts) {
    start();
    stream()->push(txMessage(mempoolTx("ABCD01", {{3, -100}, {5, 100}}, {7})));
    stream()->push(txMessage(mempoolTx("abcd01", {{3, -200}})));
    stream()->push(txMessage(mempoolTx("ef02", {{5, 10}})));
    ASSERT_EQ(service.txs().size(), 2u);
    EXPECT_EQ(service.txs()[0].first, "abcd01");
    EXPECT_EQ(service.txs()[0].second.notes.front().value, -200) << "the later report replaces the earlier";
    EXPECT_EQ(hooks, (std::vector<std::set<std::uint32_t>>{{3, 5, 7}, {3}, {5}}));

    EXPECT_EQ(service.txsForAccount(3).size(), 1u);
    ASSERT_EQ(service.txsForAccount(5).size(), 1u);
    EXPECT_EQ(service.txsForAccount(5).front().txid, "ef02");
    EXPECT_TRUE(service.txsForAccount(7).empty());
    EXPECT_TRUE(service.removeTx("ef02"));
    EXPECT_FALSE(service.removeTx("ef02"));
    EXPECT_TRUE(service.txsForAccount(5).empty());
}

TEST_F(MempoolWatcher, AnAdvancingBlockDropsTheCollectionAndRefreshesItsAccounts) {
    start();
    stream()->push(txMessage(mempoolTx("01", {{3, 1}}, {4})));
    stream()->push(txMessage(mempoolTx("02", {{5, 1}})));
    hooks.clear();

    stream()->push(heightMessage(100));
    EXPECT_EQ(service.txs().size(), 2u) << "the first height after a start keeps the collection";
    EXPECT_TRUE(hooks.empty());

    stream()->push(heightMessage(101));
    EXPECT_TRUE(service.txs().empty());
    EXPECT_EQ(hooks, (std::vector<std::set<std::uint32_t>>{{3, 4, 5}}));

    stream()->push(txMessage(mempoolTx("03", {{3, 1}})));
    hooks.clear();
    stream()->push(heightMessage(101));
    stream()->push(heightMessage(100));
    EXPECT_EQ(service.txs().size(), 1u);
    EXPECT_TRUE(hooks.empty());
    EXPECT_EQ(service.lastBlockHeight(), std::optional<std::uint32_t>(100));

    // An empty collection still refreshes on a new block, with no account.
    service.removeTx("03");
    stream()->push(heightMessage(102));
    EXPECT_EQ(hooks, (std::vector<std::set<std::uint32_t>>{{}}));
}

TEST_F(MempoolWatcher, AfterStopNothingIsKeptAndTheOldStreamIsIgnored) {
    start();
    auto old = stream();
    old->push(txMessage(mempoolTx("01", {{3, 1}})));
    old->push(heightMessage(100));
    runTask(service.stop());
    EXPECT_FALSE(service.running());
    EXPECT_TRUE(service.txsForAccount(3).empty());
    EXPECT_EQ(service.lastBlockHeight(), std::nullopt);
    EXPECT_EQ(log->cancelled.size(), 1u);
    hooks.clear();
    old->push(txMessage(mempoolTx("02", {{3, 1}})));
    old->end();
    scheduler.advance(milliseconds(60000));
    EXPECT_TRUE(service.txs().empty());
    EXPECT_TRUE(hooks.empty());
    EXPECT_EQ(log->runs.size(), 1u);

    // Started again on the same server: a new watcher, and the earlier loop stays ended.
    start();
    EXPECT_EQ(log->created, 2);
    EXPECT_EQ(log->runs.size(), 2u);
    stream()->end();
    scheduler.advance(milliseconds(5000));
    EXPECT_EQ(log->runs.size(), 3u);
}

TEST_F(MempoolWatcher, AFailingStreamIsRetriedEveryFiveSecondsWithTheSameWatcher) {
    start();
    stream()->push(txMessage(mempoolTx("01", {{3, 1}})));
    stream()->push(std::make_exception_ptr(std::runtime_error("connection refused")));
    EXPECT_EQ(log->runs.size(), 1u);
    scheduler.advance(milliseconds(4999));
    EXPECT_EQ(log->runs.size(), 1u);
    scheduler.advance(milliseconds(1));
    ASSERT_EQ(log->runs.size(), 2u);
    // A stream that ends also starts a new run; the collection survives the runs of one start.
    stream()->end();
    scheduler.advance(milliseconds(5000));
    ASSERT_EQ(log->runs.size(), 3u);
    EXPECT_EQ(log->created, 1);
    for (const auto& watcher : log->runs)
        EXPECT_EQ(watcher, log->runs.front());
    EXPECT_EQ(service.txs().size(), 1u);

    // A failing cancel is logged and stop still completes.
    log->failCancel = true;
    runTask(service.stop());
    EXPECT_FALSE(service.running());
    scheduler.advance(milliseconds(60000));
    EXPECT_EQ(log->runs.size(), 3u);
}

// A service destroyed while its loop waits, on its stream or on its restart time, ends that loop: nothing of
// the loop keeps the stream, and the restart time that comes afterwards resumes nothing.
TEST(MempoolWatcherLifetime, ADestroyedServiceEndsItsLoopWhereverItWaits) {
    for (const int failedRuns : {0, 1, 4}) {
        SCOPED_TRACE(failedRuns);
        reactive::ManualScheduler scheduler;
        auto log = std::make_shared<ScriptedWatchers::Log>();
        auto service =
            std::make_unique<ZcashMempoolService>(std::make_unique<ScriptedWatchers>(log), scheduler);
        runTask(service->ensureRunning(coinAt("http://127.0.0.1:9067")));
        for (int run = 1; run <= failedRuns; ++run) {
            log->streams.back()->push(std::make_exception_ptr(std::runtime_error("connection refused")));
            ASSERT_EQ(scheduler.pendingCount(), 1u);
            if (run < failedRuns)
                scheduler.advance(milliseconds(5000));
        }
        ASSERT_EQ(log->runs.size(), static_cast<std::size_t>(std::max(failedRuns, 1)));

        service.reset();
        for (const auto& stream : log->streams)
            EXPECT_EQ(stream.use_count(), 1) << "the loop outlived its service, holding its stream";
        scheduler.advance(milliseconds(60000));
        EXPECT_EQ(log->runs.size(), static_cast<std::size_t>(std::max(failedRuns, 1)));
    }
}

TEST(MempoolWatcherOnTheEngine, AServerThatIsNotThereFailsTheStreamAndTheSameWatcherRunsAgain) {
    if (!qv::zenvik::ZenvikLib::instance().isInitialised())
        runTask(qv::zenvik::ZenvikLib::instance().init(QStringLiteral(QV_ZENVIK_DIR)));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    runTask(qv::zenvik::api::network::initDatadir(dir.path().toStdString()));
    qv::zenvik::Coin coin = runTask(qv::zenvik::api::coin::openDatabase(
        qv::zenvik::api::coin::newCoin(std::uint8_t(2)), dir.filePath("zec.regtest.v2.db").toStdString(),
        std::string("pw")));
    // A loopback port that was open a moment ago and is closed now: nobody answers there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    coin = qv::zenvik::api::coin::setLwd(coin, 0, "http://127.0.0.1:" + std::to_string(port));

    struct CountingWatchers final : ZcashMempoolService::Watchers {
        std::unique_ptr<Watchers> bridge = ZcashMempoolService::bridgeWatchers();
        std::vector<std::shared_ptr<void>> runs;
        int cancelled = 0;
        std::shared_ptr<void> create() override { return bridge->create(); }
        qv::zenvik::BridgeStream<qv::zenvik::MempoolMsg> run(const std::shared_ptr<void>& w,
                                                             const qv::zenvik::Coin& c) override {
            runs.push_back(w);
            return bridge->run(w, c);
        }
        QCoro::Task<void> cancel(std::shared_ptr<void> w) override {
            ++cancelled;
            co_await bridge->cancel(std::move(w));
        }
    };
    auto watchers = std::make_unique<CountingWatchers>();
    CountingWatchers& seen = *watchers;
    reactive::ManualScheduler scheduler;
    ZcashMempoolService service(std::move(watchers), scheduler);
    runTask(service.ensureRunning(coin));
    ASSERT_EQ(seen.runs.size(), 1u);
    // The failed run waits its 5 s on the scheduler.
    ASSERT_TRUE(qv::test::waitUntil([&] { return scheduler.pendingCount() == 1; }));
    scheduler.advance(milliseconds(5000));
    ASSERT_EQ(seen.runs.size(), 2u);
    EXPECT_EQ(seen.runs[0], seen.runs[1]);
    ASSERT_TRUE(qv::test::waitUntil([&] { return scheduler.pendingCount() == 1; }));
    runTask(service.stop());
    EXPECT_EQ(seen.cancelled, 1);
    scheduler.advance(milliseconds(5000));
    EXPECT_EQ(seen.runs.size(), 2u);
}

} // namespace
