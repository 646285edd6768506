#include "run_task.h"
#include "wallets/monero/sync_listener.h"

#include <qvreactive/scheduler.h>

#include <gtest/gtest.h>

#include <vector>

using namespace qv;
using namespace qv::monero;

namespace {

struct Report {
    int height;
    int left;
    double progress;
};

// A chain the listener reads: the wallet's and the daemon's heights as the test sets them.
struct FakeChain {
    int syncHeight = 0;
    int nodeHeight = 0;
    int nodeReads = 0;
    bool newTransaction = false;
    SyncListener::Sources sources() {
        return SyncListener::Sources{[this] { return std::exchange(newTransaction, false); },
                                     [this] { return syncHeight; },
                                     [this]() -> QCoro::Task<int> {
                                         ++nodeReads;
                                         co_return nodeHeight;
                                     }};
    }
};

class SyncListenerTest : public ::testing::Test {
protected:
    std::unique_ptr<SyncListener> start() {
        return std::make_unique<SyncListener>(
            [this](int height, int left, double progress) {
                reports.push_back({height, left, progress});
            },
            [this] { ++transactions; }, scheduler, chain.sources());
    }
    reactive::ManualScheduler scheduler;
    FakeChain chain;
    std::vector<Report> reports;
    int transactions = 0;
};

TEST_F(SyncListenerTest, TicksEveryIntervalAndReportsHeightBlocksLeftAndProgress) {
    chain.syncHeight = 1000;
    chain.nodeHeight = 1200;
    auto listener = start();
    scheduler.advance(std::chrono::milliseconds(1199));
    EXPECT_TRUE(reports.empty());
    scheduler.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].height, 1000);
    EXPECT_EQ(reports[0].left, 200);
    // Nothing scanned since the first tick yet.
    EXPECT_EQ(reports[0].progress, 0.0);

    chain.syncHeight = 1100;
    scheduler.advance(SyncListener::kInterval);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].left, 100);
    EXPECT_DOUBLE_EQ(reports[1].progress, 0.5);
}

TEST_F(SyncListenerTest, ADaemonHeightOfZeroReportsNothing) {
    chain.syncHeight = 50;
    chain.nodeHeight = 0;
    auto listener = start();
    scheduler.advance(SyncListener::kInterval * 10);
    EXPECT_TRUE(reports.empty());
    // Without a known tip it asks every time.
    EXPECT_EQ(chain.nodeReads, 10);
}

TEST_F(SyncListenerTest, AnUnchangedStateIsReportedAgainEveryFifthTick) {
    chain.syncHeight = 500;
    chain.nodeHeight = 500;
    auto listener = start();
    std::vector<int> reportedAt;
    for (int tick = 1; tick <= 11; ++tick) {
        const std::size_t before = reports.size();
        scheduler.advance(SyncListener::kInterval);
        if (reports.size() > before)
            reportedAt.push_back(tick);
    }
    EXPECT_EQ(reportedAt, (std::vector<int>{1, 6, 11}));
    // A tip known and not passed is not asked for again.
    EXPECT_EQ(chain.nodeReads, 1);
}

TEST_F(SyncListenerTest, AWalletAboveTheDaemonIsAtTheTip) {
    chain.syncHeight = 900;
    chain.nodeHeight = 800;
    auto listener = start();
    scheduler.advance(SyncListener::kInterval);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].left, 0);
}

TEST_F(SyncListenerTest, ANewTransactionIsReportedOnceAndAStoppedListenerIsSilent) {
    chain.syncHeight = 10;
    chain.nodeHeight = 20;
    chain.newTransaction = true;
    auto listener = start();
    scheduler.advance(SyncListener::kInterval * 2);
    EXPECT_EQ(transactions, 1);
    listener->stop();
    chain.syncHeight = 15;
    chain.newTransaction = true;
    scheduler.advance(SyncListener::kInterval * 3);
    EXPECT_EQ(transactions, 1);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_FALSE(listener->running());
}

} // namespace
