#include "core/sync_status.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace std::chrono_literals;

namespace {

// A hand-driven local clock and a clean process-wide sample history for each test.
class SyncingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_now = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
        m_previous = SyncingSyncStatus::setClock([this] { return m_now; });
        reset();
        SyncingSyncStatus::lastEta().reset();
    }
    void TearDown() override {
        reset();
        SyncingSyncStatus::lastEta().reset();
        SyncingSyncStatus::setClock(std::move(m_previous));
    }
    static void reset() {
        SyncingSyncStatus::blockHistory().clear();
        SyncingSyncStatus::syncStartTime().reset();
    }
    void advance(std::chrono::milliseconds by) { m_now = m_now.addMSecs(by.count()); }

    QDateTime m_now;
    SyncingSyncStatus::Clock m_previous;
};

} // namespace

TEST(SyncStatus, KindsProgressAndText) {
    struct Case {
        SyncStatusPtr status;
        double progress;
        QString text;
        bool notConnectedKind;
        bool syncedKind;
    };
    const Case cases[] = {
        {std::make_shared<NotConnectedSyncStatus>(), 0.0, "Not Connected", true, false},
        {std::make_shared<LostConnectionSyncStatus>(), 0.0, "Reconnecting", true, false},
        {std::make_shared<FailedSyncStatus>(), 0.0, "Not Connected", true, false},
        {std::make_shared<FailedSyncStatus>(QString()), 0.0, "Not Connected", true, false},
        {std::make_shared<FailedSyncStatus>("litecoin node isn't connected"), 0.0,
         "litecoin node isn't connected", true, false},
        {std::make_shared<ConnectingSyncStatus>(), 0.0, "Connecting", false, false},
        {std::make_shared<ConnectedSyncStatus>(), 0.0, "Connected", false, false},
        {std::make_shared<AttemptingSyncStatus>(), 0.0, "Attempting", false, false},
        {std::make_shared<AttemptingScanSyncStatus>(), 0.0, "Attempting Scan", false, false},
        {std::make_shared<StartingScanSyncStatus>(840000), 0.0, "Starting Scan 840000", false, false},
        {std::make_shared<SyncronizingSyncStatus>(), 0.0, "Synchronizing", false, false},
        {std::make_shared<SyncedSyncStatus>(), 1.0, "Synced", false, true},
        {std::make_shared<SyncedTipSyncStatus>(851234), 1.0, "Synced Tip 851234", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(c.status->progress(), c.progress);
        EXPECT_EQ(c.status->toString(), c.text);
        EXPECT_EQ(isSyncStatus<NotConnectedSyncStatus>(c.status), c.notConnectedKind);
        EXPECT_EQ(isSyncStatus<SyncedSyncStatus>(c.status), c.syncedKind);
    }
    EXPECT_TRUE(isSyncStatus<NotConnectedSyncStatus>(std::make_shared<TimedOutSyncStatus>()));
    EXPECT_TRUE(isSyncStatus<NotConnectedSyncStatus>(std::make_shared<UnsupportedSyncStatus>()));
    EXPECT_FALSE(isSyncStatus<NotConnectedSyncStatus>(std::make_shared<ProcessingSyncStatus>()));
}

TEST_F(SyncingTest, FromHeightValues) {
    struct Case {
        int tip, start, current, blocksLeft;
        double fraction;
    };
    for (const auto& c :
         {Case{1000, 900, 950, 51, 0.5}, Case{1000, 900, 900, 101, 0.0}, Case{1000, 900, 1010, -9, 1.1},
          Case{1000, 900, 850, 151, 0.0}, Case{500, 500, 510, -9, 1.0}}) {
        const auto s = SyncingSyncStatus::fromHeightValues(c.tip, c.start, c.current);
        EXPECT_EQ(s->blocksLeft(), c.blocksLeft);
        EXPECT_DOUBLE_EQ(s->fraction(), c.fraction);
        EXPECT_DOUBLE_EQ(s->progress(), c.fraction);
        EXPECT_EQ(s->toString(), QString::number(c.blocksLeft));
        advance(1s);
    }
    EXPECT_EQ(SyncingSyncStatus::blockHistory().size(), 5u) << "one sample per syncing state";
}

TEST_F(SyncingTest, OneSampleGivesNoEstimate) {
    SyncingSyncStatus s(5000, 0.1);
    EXPECT_EQ(SyncingSyncStatus::calculateBlockRate(), 0.0);
    EXPECT_EQ(s.calculateEta(), m_now.addSecs(172800));
    EXPECT_EQ(s.getFormattedEta(), std::nullopt);
    EXPECT_EQ(s.getFormattedEtaWithPlaceholder(), "Syncing...");
}

TEST_F(SyncingTest, RateWeighsIntervalsAndSkipsUselessOnes) {
    for (int i = 0; i < 10; ++i) {
        SyncingSyncStatus::updateEtaHistory(20000 - 1000 * i);
        advance(10s);
    }
    EXPECT_DOUBLE_EQ(SyncingSyncStatus::calculateBlockRate(), 0.1);

    // Rising counts and a repeated moment add nothing: the rate is unchanged.
    SyncingSyncStatus::updateEtaHistory(50000);
    advance(10s);
    SyncingSyncStatus::updateEtaHistory(60000);
    EXPECT_DOUBLE_EQ(SyncingSyncStatus::calculateBlockRate(), 0.1);

    reset();
    SyncingSyncStatus::updateEtaHistory(300);
    SyncingSyncStatus::updateEtaHistory(200); // same millisecond: replaces the sample
    EXPECT_EQ(SyncingSyncStatus::blockHistory().size(), 1u);
    EXPECT_EQ(SyncingSyncStatus::calculateBlockRate(), 0.0);
}

TEST_F(SyncingTest, FormattedEtaNeedsAHundredBlocksAndLessThanADay) {
    SyncingSyncStatus::updateEtaHistory(300);
    advance(1s);
    SyncingSyncStatus::updateEtaHistory(200);
    advance(1s);
    const SyncingSyncStatus hundred(100, 0.9); // 0.1 blocks per millisecond: one second to go
    ASSERT_EQ(hundred.getEtaDuration(), 1000ms);
    EXPECT_EQ(hundred.getFormattedEta(), "1s");
    EXPECT_EQ(hundred.getFormattedEtaWithPlaceholder(), "1s");

    reset();
    SyncingSyncStatus::lastEta().reset();
    for (int left : {10000, 9000, 8000}) {
        SyncingSyncStatus::updateEtaHistory(left);
        advance(10s);
    }
    const SyncingSyncStatus running(7000, 0.3);
    EXPECT_EQ(running.getFormattedEta(), "1min 10s");
    EXPECT_EQ(running.getFormattedEtaWithPlaceholder(), "1min 10s");
    // Built in the same millisecond, each replaces the previous sample; rising counts add no rate.
    EXPECT_EQ(SyncingSyncStatus(8'640'000, 0.0).getFormattedEta(), std::nullopt) << "a whole day";
    EXPECT_EQ(SyncingSyncStatus(99, 0.9).getFormattedEta(), std::nullopt);
}

TEST_F(SyncingTest, ShowsBlocksForTheFirstFifteenSeconds) {
    EXPECT_TRUE(SyncingSyncStatus::shouldShowBlocksRemaining());
    SyncingSyncStatus first(1000, 0.0);
    EXPECT_EQ(SyncingSyncStatus::syncStartTime(), m_now);
    advance(14999ms);
    SyncingSyncStatus later(900, 0.1);
    EXPECT_EQ(SyncingSyncStatus::syncStartTime(), m_now.addMSecs(-14999)) << "kept from the first state";
    EXPECT_TRUE(SyncingSyncStatus::shouldShowBlocksRemaining());
    advance(1ms);
    EXPECT_FALSE(SyncingSyncStatus::shouldShowBlocksRemaining());
}

TEST(SyncingEta, DurationText) {
    struct Case {
        std::chrono::milliseconds d;
        const char* text;
    };
    for (const auto& c :
         {Case{45s, "45s"}, Case{125s, "2min 5s"}, Case{3725s, "1h 2min 5s"}, Case{3600s, "1h 0min 0s"},
          Case{60s, "1min 0s"}, Case{0s, "0s"}, Case{1999ms, "1s"}})
        EXPECT_EQ(SyncingSyncStatus::formatDuration(c.d), c.text);
}

TEST(SyncingEta, SmoothingMovesInBoundedSteps) {
    auto& last = SyncingSyncStatus::lastEta();
    struct Case {
        std::optional<std::chrono::milliseconds> last;
        std::chrono::milliseconds next;
        std::chrono::milliseconds expected;
    };
    const Case cases[] = {
        {std::nullopt, 5min, 5min}, {10min, 12min, 10min + 30s}, {10min, 10min + 50s, 10min + 50s},
        {10min, 2h, 40min},         {2h, 10min, 90min},          {10min, 16min, 12min},
        {10min, 9min, 9min},
    };
    for (const auto& c : cases) {
        last = c.last;
        EXPECT_EQ(SyncingSyncStatus::applySmoothing(c.next), c.expected);
    }
    last.reset();
}
