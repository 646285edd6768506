#include "core_services/block_heights.h"
#include "core_services/network_errors.h"
#include "core_services/qova_tor_instance.h"

#include "core/qova_exception.h"

#include "fake_servers.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <ctime>

namespace qv {
namespace {

using test::runTask;

QDateTime utc(const char* text) {
    return QDateTime::fromString(QLatin1String(text), Qt::ISODate).toUTC();
}
QDateTime msUtc(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

TEST(CheckpointTables, AreCompleteAndKeepTheKnownPoints) {
    struct Table {
        const std::vector<Checkpoint>& points;
        std::size_t size;
        std::vector<Checkpoint> known;
    };
    const Table tables[] = {
        {MoneroHeight::points(),
         364,
         {{1398386790000, 10000},
          {1398970097000, 20000},
          {1458145453000, 1000000},
          {1458780543000, 1010000},
          {1577680194000, 2000000},
          {1578876107000, 2010000},
          {1697813342000, 3000000},
          {1773490619000, 3630000},
          {1774693829000, 3640000}}},
        {ZcashHeight::points(),
         331,
         {{1479114667000, 10000},
          {1480618460000, 20000},
          {1602220941000, 1000000},
          {1677620242000, 2000000},
          {1678374852000, 2010000},
          {1704007238000, 2350000},
          {1704760935000, 2360000},
          {1752997873000, 3000000},
          {1775603525000, 3300000},
          {1776358117000, 3310000}}},
    };
    for (const auto& table : tables) {
        ASSERT_EQ(table.points.size(), table.size);
        for (std::size_t i = 0; i < table.points.size(); ++i) {
            EXPECT_EQ(table.points[i].height, std::int64_t(i + 1) * 10000);
            EXPECT_EQ(table.points[i].time % 1000, 0);
            if (i > 0) {
                EXPECT_LT(table.points[i - 1].time, table.points[i].time);
            }
        }
        for (const auto& known : table.known) {
            const auto& row = table.points[std::size_t(known.height / 10000 - 1)];
            EXPECT_EQ(row.time, known.time) << known.height;
        }
    }
}

TEST(CheckpointTables, ZcashKeepsItsTwoBlockPaces) {
    const auto& points = ZcashHeight::points();
    const auto secondsPerBlock = [&](std::int64_t from) {
        const auto& a = points[std::size_t(from / 10000 - 1)];
        const auto& b = points[std::size_t(from / 10000)];
        return double(b.time - a.time) / 1000.0 / 10000.0;
    };
    EXPECT_NEAR(secondsPerBlock(30000), 150, 2);
    EXPECT_NEAR(secondsPerBlock(640000), 150, 2);
    EXPECT_NEAR(secondsPerBlock(660000), 75, 1);
    EXPECT_NEAR(secondsPerBlock(990000), 75, 1);
}

TEST(MoneroHeight, HeightsByTime) {
    struct Case {
        QDateTime date;
        std::int64_t height;
    };
    const Case cases[] = {
        {utc("2014-04-25T00:46:30Z"), 1},
        {msUtc(1398386790001), 10000},
        {utc("2016-03-16T16:24:13Z"), 1000000},
        {msUtc(1458145453000 + 317545000), 1005000},
        {msUtc(1458145453000 + 317545000 - 1), 1004999},
        {msUtc(1774693829000 + 120321 * 50), 3640050},
        {utc("2010-01-01T00:00:00Z"), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MoneroHeight::getBlockHeightByTime(c.date), c.height)
            << c.date.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_EQ(getMoneroHeigthByDate(utc("2016-03-17T16:24:13Z")), 1000000);
    EXPECT_EQ(getMoneroHeigthByDate(utc("2014-04-26T00:46:30Z")), 1);
}

TEST(ZcashHeight, HeightsAndTimes) {
    EXPECT_EQ(ZcashHeight::getBlockHeightByTime(msUtc(1677620242000 + 377305000)), 2005000);
    EXPECT_EQ(ZcashHeight::getBlockHeightByTime(msUtc(1776358117000 + 7545920)), 3310100);
    EXPECT_EQ(ZcashHeight::getBlockHeightByTime(utc("2016-11-14T09:11:07Z")), 1);

    struct Case {
        std::int64_t height;
        const char* time;
    };
    const Case cases[] = {
        {2000000, "2023-02-28T21:37:22Z"},
        {2005000, "2023-03-05T06:25:47Z"},
        {3400000, "2026-07-04T07:17:25Z"},
        {10000, "2016-11-14T09:11:07Z"},
        // Below the first point: counted back at the pace of the first interval.
        {5000, "2016-11-05T16:19:30.500Z"},
        {0, "2016-10-27T23:27:54Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZcashHeight::getTimeByBlockHeight(c.height), utc(c.time)) << c.height;

    // Later blocks never get earlier times.
    QDateTime previous = ZcashHeight::getTimeByBlockHeight(-5);
    for (std::int64_t h = 0; h <= 3'400'000; h += 2500) {
        const QDateTime t = ZcashHeight::getTimeByBlockHeight(h);
        EXPECT_LE(previous, t) << h;
        previous = t;
    }
    EXPECT_THROW(ZcashHeight::getTimeByBlockHeight(std::numeric_limits<std::int64_t>::max()),
                 std::out_of_range);
}

// Local times are read in a zone without daylight-saving changes.
class BitcoinHeights : public ::testing::Test {
protected:
    void SetUp() override {
        m_tz = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
    }
    void TearDown() override {
        if (m_tz.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_tz);
        tzset();
    }
    static QDateTime local(int y, int m, int d, int h = 0, int min = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
    }

private:
    QByteArray m_tz;
};

TEST_F(BitcoinHeights, HeightByDate) {
    struct Case {
        QDateTime date;
        std::int64_t height;
    };
    const Case cases[] = {
        {local(2024, 3, 15, 12), 834639},
        {local(2024, 8, 31, 23, 59), 859209},
        {local(2023, 1, 1), 769810},
        {local(2025, 3, 15), 856905},
        // Before the table: nothing is known, and a later start would miss funds.
        {local(2022, 6, 10), 0},
        {local(2022, 12, 31, 23, 59), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getBitcoinHeightByDate(c.date), c.height) << c.date.toString(Qt::ISODate).toStdString();

    // Inside the table every estimate lies between the start of its month and the start of the next.
    const auto& months = bitcoinMonthHeights();
    for (std::size_t i = 1; i < months.size(); ++i) {
        const QDateTime start = formatMapKey(months[i].first);
        for (QDateTime day = start; day < formatMapKey(months[i - 1].first); day = day.addSecs(6 * 3600)) {
            const auto height = getBitcoinHeightByDate(day);
            EXPECT_GE(height, months[i].second);
            EXPECT_LE(height, months[i - 1].second) << day.toString(Qt::ISODate).toStdString();
        }
    }
}

TEST_F(BitcoinHeights, DateByHeight) {
    EXPECT_EQ(getDateByBitcoinHeight(769810), local(2023, 1, 1));
    EXPECT_EQ(getDateByBitcoinHeight(854889), local(2024, 8, 1));
    EXPECT_EQ(getDateByBitcoinHeight(800000), local(2023, 7, 23, 9));
    EXPECT_EQ(getDateByBitcoinHeight(850183), local(2024, 6, 26, 9));
    const QDateTime projected = local(2024, 8, 1).addSecs(8202LL * 3600);
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime got = getDateByBitcoinHeight(900000);
    if (projected <= before) {
        EXPECT_EQ(got, projected);
    } else {
        EXPECT_GE(got, before);
    }
    EXPECT_LE(getDateByBitcoinHeight(std::numeric_limits<std::int64_t>::max()), QDateTime::currentDateTime());
    EXPECT_EQ(formatMapKey(QStringLiteral("2023-02")), local(2023, 2, 1));
    EXPECT_THROW(formatMapKey(QStringLiteral("2023-13")), FormatException);
}

class ExplorerHeight : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = sharedTorInstance();
        setSharedTorInstance(std::make_shared<QovaTorDisabled>());
    }
    void TearDown() override { setSharedTorInstance(m_previous); }
    QUrl explorer() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())); }

    test::FakeHttpServer server;

private:
    QovaTorInstancePtr m_previous;
};

TEST_F(ExplorerHeight, AsksForTheSecondRoundedToTheNearest) {
    server.contentType = "application/json";
    server.responseBody = R"({"height":817000,"hash":"00","timestamp":1700000001})";
    EXPECT_EQ(runTask(getBitcoinHeightByDateAPI(msUtc(1700000000500), explorer())), 817000);
    EXPECT_EQ(runTask(getBitcoinHeightByDateAPI(msUtc(1700000000499), explorer())), 817000);
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests[0].method, "GET");
    EXPECT_EQ(server.requests[0].path, "/api/v1/mining/blocks/timestamp/1700000001");
    EXPECT_EQ(server.requests[1].path, "/api/v1/mining/blocks/timestamp/1700000000");

    // The status is not examined.
    server.status = 500;
    server.responseBody = R"({"height":5})";
    EXPECT_EQ(runTask(getBitcoinHeightByDateAPI(msUtc(0), explorer())), 5);
}

TEST_F(ExplorerHeight, AnswersWithoutAnIntegerHeightFail) {
    const QByteArray bodies[] = {"\xff\xfe{}",        "[1]", R"({"height":"817000"})",
                                 R"({"height":1.5})", "{}",  "oops"};
    for (const QByteArray& body : bodies) {
        server.responseBody = body;
        EXPECT_THROW(runTask(getBitcoinHeightByDateAPI(msUtc(1700000000000), explorer())), FormatException)
            << body.toStdString();
    }
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1").arg(test::freeLoopbackPort()));
    EXPECT_THROW(runTask(getBitcoinHeightByDateAPI(msUtc(1700000000000), closed)), NetworkException);
}

} // namespace
} // namespace qv
