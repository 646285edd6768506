#include "corvane/market/kvn_chart_service.h"

#include "corvane/market/tests/kvn_market_test_support.h"

#include "core/state_error.h"
#include "core_services/qova_tor_instance.h"

#include "qstring_printer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::KvnMarketServer;
using test::settle;

// Ten hours into a day.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1767225600 + 10 * 3600, Qt::UTC);

QJsonArray candle(double t, double o, double h, double l, double c, double v) {
    return QJsonArray{t, o, h, l, c, v};
}

// A list, not a QJsonArray: one braced candle would be taken as the whole list.
QByteArray page(const QList<QJsonValue>& candles, const QString& token = test::kKvnToken) {
    QJsonArray list;
    for (const QJsonValue& c : candles)
        list.append(c);
    const QJsonObject document{{"data", QJsonObject{{"attributes", QJsonObject{{"ohlcv_list", list}}}}},
                               {"meta", QJsonObject{{"base", QJsonObject{{"address", token}}}}}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

StateError pageTwoFailed() {
    return StateError(QStringLiteral("page two"));
}

std::optional<qint64> beforeOf(const test::FakeHttpRequest& request) {
    const QUrlQuery query(QUrl(QString::fromUtf8(request.target)).query());
    if (!query.hasQueryItem(QStringLiteral("before_timestamp")))
        return std::nullopt;
    return query.queryItemValue(QStringLiteral("before_timestamp")).toLongLong();
}

TEST(KvnChartRanges, EachRangeAsksItsOwnBuckets) {
    KvnMarketServer market;
    test::useMarket(market);
    struct Case {
        KvnChartRange range;
        const char* label;
        int days;
        int intervalMinutes;
        const char* query;
    };
    const Case cases[] = {
        {KvnChartRange::day, "24H", 1, 15, "minute?aggregate=15&limit=96"},
        {KvnChartRange::week, "7D", 7, 60, "hour?aggregate=1&limit=168"},
        {KvnChartRange::month, "1M", 30, 240, "hour?aggregate=4&limit=180"},
        {KvnChartRange::halfYear, "6M", 180, 1440, "day?aggregate=1&limit=180"},
        {KvnChartRange::year, "1Y", 365, 1440, "day?aggregate=1&limit=180"},
    };
    ASSERT_EQ(std::size(cases), kKvnChartRanges.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(kKvnChartRanges[i], c.range);
        EXPECT_EQ(label(c.range), QString::fromLatin1(c.label));
        EXPECT_EQ(days(c.range), c.days) << c.label;
        EXPECT_EQ(interval(c.range).count(), c.intervalMinutes) << c.label;
        const QString tail = QStringLiteral("&currency=usd&token=base&include_empty_intervals=true");
        EXPECT_EQ(KvnChartService::endpointFor(c.range).toString(),
                  QStringLiteral("https://") + market.host() + QStringLiteral("/api/v2/networks/bsc/pools/") +
                      test::kKvnPair + QStringLiteral("/ohlcv/") + QString::fromLatin1(c.query) + tail)
            << c.label;
    }
    EXPECT_TRUE(KvnChartService::endpointFor(KvnChartRange::year, 1767225599)
                    .toString()
                    .endsWith(QStringLiteral("&include_empty_intervals=true&before_timestamp=1767225599")));
}

TEST(KvnChartFetch, PagesBackUntilTheWindowIsCoveredAtMostThreeTimes) {
    struct Case {
        const char* what;
        KvnChartRange range;
        qint64 candleSeconds;
        qint64 historyCandles; // how many the service holds
        int requests;
        int points;
    };
    const Case cases[] = {
        {"a year takes three pages", KvnChartRange::year, 86400, 1000, 3, 366},
        {"half a year two", KvnChartRange::halfYear, 86400, 1000, 2, 181},
        {"a month two", KvnChartRange::month, 4 * 3600, 1000, 2, 181},
        {"a week two", KvnChartRange::week, 3600, 1000, 2, 169},
        {"a day two", KvnChartRange::day, 900, 1000, 2, 97},
        {"a short page ends the paging", KvnChartRange::year, 86400, 100, 1, 100},
        {"no history at all", KvnChartRange::year, 86400, 0, 1, 0},
    };
    for (const Case& c : cases) {
        KvnMarketServer market;
        test::useMarket(market);
        market.candleSeconds = c.candleSeconds;
        market.lastCandle = kNow.toSecsSinceEpoch() / c.candleSeconds * c.candleSeconds;
        market.firstCandle = market.lastCandle - (c.historyCandles - 1) * c.candleSeconds;
        // A bucket that has not begun yet, in every page.
        market.extraCandles = QJsonArray{candle(double(market.lastCandle + c.candleSeconds), 1, 1, 1, 1, 1)};
        KvnChartService service({}, [] { return kNow; });

        const auto outcome = settle(service.fetch(c.range, false));
        ASSERT_TRUE(outcome.value) << c.what << outcome.error.toStdString();
        const QList<KvnPricePoint>& points = *outcome.value;
        EXPECT_EQ(market.requests.size(), c.requests) << c.what;
        ASSERT_EQ(points.size(), c.points) << c.what;
        EXPECT_EQ(beforeOf(market.requests.first()), std::nullopt) << c.what;
        if (points.isEmpty())
            continue;
        // Ascending, ending at the newest bucket that has begun; the first straddles the window's start.
        EXPECT_EQ(points.last().time.toSecsSinceEpoch(), market.lastCandle) << c.what;
        for (qsizetype i = 1; i < points.size(); ++i)
            EXPECT_LT(points[i - 1].time, points[i].time) << c.what;
        const QDateTime windowStart = kNow.addDays(-days(c.range));
        if (c.historyCandles > c.points) {
            EXPECT_LE(points.first().time, windowStart) << c.what;
            EXPECT_GT(points.first().time.addSecs(c.candleSeconds), windowStart) << c.what;
        }
    }
}

TEST(KvnChartFetch, EachFurtherPageEndsOneSecondBeforeTheEarliestCandleSoFar) {
    KvnMarketServer market;
    test::useMarket(market);
    market.lastCandle = kNow.toSecsSinceEpoch() / 86400 * 86400;
    market.firstCandle = market.lastCandle - 999 * 86400;
    KvnChartService service({}, [] { return kNow; });
    ASSERT_TRUE(settle(service.fetch(KvnChartRange::year, false)).value);
    ASSERT_EQ(market.requests.size(), 3);
    EXPECT_EQ(beforeOf(market.requests[1]), market.lastCandle - 179 * 86400 - 1);
    EXPECT_EQ(beforeOf(market.requests[2]), market.lastCandle - 359 * 86400 - 1);
}

TEST(KvnChartFetch, AFailedPageOrTorOnlyWithoutTorFailsTheWholeFetch) {
    KvnMarketServer market;
    test::useMarket(market);
    market.lastCandle = kNow.toSecsSinceEpoch() / 86400 * 86400;
    market.firstCandle = market.lastCandle - 999 * 86400;
    KvnChartService service({}, [] { return kNow; });

    market.candleStatus = 502;
    EXPECT_EQ(settle(service.fetch(KvnChartRange::year, false)).error, QStringLiteral("Price history unavailable"));
    market.candleStatus = 200;
    market.candleToken = test::kWbnbToken;
    EXPECT_EQ(settle(service.fetch(KvnChartRange::year, false)).error, QStringLiteral("Wrong chart token"));

    const int before = market.connectionCount();
    const auto previousTor = sharedTorInstance();
    setSharedTorInstance(nullptr);
    const auto outcome = settle(service.fetch(KvnChartRange::day, true));
    setSharedTorInstance(previousTor);
    EXPECT_EQ(outcome.error, QStringLiteral("Tor is required for price history"));
    EXPECT_EQ(market.connectionCount(), before);

    // A later page that fails drops what the earlier ones brought.
    market.candleToken = test::kKvnToken;
    int asked = 0;
    KvnChartService flaky(
        [&](QUrl uri, bool torOnly) -> QCoro::Task<QString> {
            if (++asked == 2)
                throw pageTwoFailed();
            auto sent = KvnChartService::request(std::move(uri), torOnly);
            co_return co_await std::move(sent);
        },
        [] { return kNow; });
    EXPECT_EQ(settle(flaky.fetch(KvnChartRange::year, false)).error, QStringLiteral("page two"));
}

TEST(KvnChartParse, EveryCandleIsCheckedAndOneBadCandleFailsThePage) {
    KvnMarketServer market;
    test::useMarket(market);
    const double t = 1767225600;
    struct Case {
        const char* what;
        QByteArray body;
        int points;
        const char* error;
    };
    const Case cases[] = {
        {"good candles", page({candle(t, 1, 2, 0.5, 1.5, 10), candle(t - 60, 1, 1, 1, 1, 0)}), 2, ""},
        {"token compared in lower case", page({candle(t, 1, 2, 0.5, 1.5, 10)}, test::kKvnToken.toLower()), 1, ""},
        {"a flat candle", page({candle(t, 1, 1, 1, 1, 0)}), 1, ""},
        {"empty list", page({}), 0, ""},
        {"low 0", page({candle(t, 1, 2, 0.5, 1.5, 10), candle(t - 60, 0, 1, 0, 0.5, 1)}), 0, "Invalid OHLC values"},
        {"low above high", page({candle(t, 1, 1, 2, 1, 1)}), 0, "Invalid OHLC values"},
        {"open above high", page({candle(t, 3, 2, 0.5, 1, 1)}), 0, "Invalid OHLC values"},
        {"close below low", page({candle(t, 1, 2, 0.5, 0.4, 1)}), 0, "Invalid OHLC values"},
        {"negative volume", page({candle(t, 1, 2, 0.5, 1, -1)}), 0, "Invalid OHLC values"},
        {"five items", page({QJsonArray{t, 1, 2, 0.5, 1}}), 0, "Invalid candle"},
        {"time 0", page({candle(0, 1, 2, 0.5, 1, 1)}), 0, "Invalid candle"},
        {"fractional time", page({candle(t + 0.5, 1, 2, 0.5, 1, 1)}), 0, "Invalid candle"},
        {"time as text", page({QJsonArray{QString::number(t), 1, 2, 0.5, 1, 1}}), 0, "Invalid candle"},
        {"price as text", page({QJsonArray{t, "1", 2, 0.5, 1, 1}}), 0, "Invalid candle"},
        {"not a list", page({QJsonObject{{"t", t}}}), 0, "Invalid candle"},
        {"another token", page({candle(t, 1, 2, 0.5, 1.5, 10)}, test::kWbnbToken), 0, "Wrong chart token"},
        {"no meta", R"({"data":{"attributes":{"ohlcv_list":[]}}})", 0, "Wrong chart token"},
        {"list missing", R"({"data":{"attributes":{}},"meta":{"base":{"address":"0x00000000000000000000000000000000000c0de1"}}})", 0, "Invalid chart history"},
        {"not an object", "[]", 0, "Invalid chart history"},
    };
    for (const Case& c : cases) {
        QString error;
        QList<KvnPricePoint> points;
        try {
            points = KvnChartService::parse(QString::fromUtf8(c.body));
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(error, QString::fromLatin1(c.error)) << c.what;
        EXPECT_EQ(points.size(), c.points) << c.what;
    }
}

TEST(KvnChartParse, ALaterCandleOfTheSameStartWinsAndTheAnswerIsAscending) {
    KvnMarketServer market;
    test::useMarket(market);
    const double t = 1767225600;
    const auto points = KvnChartService::parse(QString::fromUtf8(
        page({candle(t, 1, 2, 0.5, 1.5, 10), candle(t - 900, 1, 1, 1, 1, 0), candle(t, 2, 3, 1, 2.5, 1)})));
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0].time, QDateTime::fromSecsSinceEpoch(qint64(t) - 900, Qt::UTC));
    EXPECT_EQ(points[1], (KvnPricePoint{QDateTime::fromSecsSinceEpoch(qint64(t), Qt::UTC), 2.5, 2, 3, 1}));
    EXPECT_EQ(points[1].time.timeSpec(), Qt::UTC);
}

} // namespace
} // namespace qv
