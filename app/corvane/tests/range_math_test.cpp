// The legacy range positions' integer arithmetic at its edges and against the concentrated-liquidity
// SDK's answers for random ticks, liquidities, prices and ranges (tests/fixtures/corvane/range_math.json).

#include "corvane/corvane_exception.h"
#include "corvane/range_math.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

RangeInt big(const char* decimal) {
    return RangeInt(decimal);
}

RangeInt big(const QJsonValue& decimal) {
    return RangeInt(decimal.toString().toStdString());
}

void expectFailure(const char* what, const std::function<void()>& call, const char* message) {
    try {
        call();
        ADD_FAILURE() << what << ": accepted";
    } catch (const CorvaneException& e) {
        EXPECT_EQ(e.message(), QString::fromLatin1(message)) << what;
    }
}

QJsonObject fixture() {
    QFile file(QStringLiteral(QV_TESTS_DIR "/fixtures/corvane/range_math.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

TEST(RangeMath, SqrtPricesAndPricesAtTheEdgeTicks) {
    EXPECT_EQ(rangeQ96, big("79228162514264337593543950336"));
    EXPECT_EQ(rangeUint128, big("340282366920938463463374607431768211455"));
    struct Case {
        int tick;
        const char* sqrtPrice;
        const char* price;
    };
    const Case cases[] = {
        {0, "79228162514264337593543950336", "1"},
        {50, "79426470787362580746886972461", "1.005012269623051203"},
        {-50, "79030349367926598376800521322", "0.995012727929250903"},
        {-887272, "4295128739", "0"},
        {887272, "1461446703485210103287273052203988822378723970342",
         "340256786836388094070642339899681172762.184831912720469415"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rangeSqrtAtTick(c.tick), big(c.sqrtPrice)) << c.tick;
        EXPECT_EQ(rangePrice(rangeSqrtAtTick(c.tick)), c.price) << c.tick;
    }
    EXPECT_EQ(rangePrice(0), "0");
    EXPECT_EQ(rangePrice(rangeQ96 * 3), "9");
    for (const int tick : {887273, -887273, 1000000, -2147483647 - 1})
        expectFailure("tick", [tick] { rangeSqrtAtTick(tick); }, "Invalid range tick.");
}

TEST(RangeMath, SqrtPricesEqualTheSdkAtRandomTicks) {
    const QJsonArray cases = fixture().value(QStringLiteral("sqrtAtTick")).toArray();
    ASSERT_GT(cases.size(), 2000);
    for (const QJsonValue& c : cases) {
        const int tick = c[QStringLiteral("tick")].toInt();
        EXPECT_EQ(rangeSqrtAtTick(tick), big(c[QStringLiteral("sqrtPrice")])) << tick;
    }
}

TEST(RangeMath, InventoryEqualsTheSdkForRandomPositions) {
    const QJsonArray cases = fixture().value(QStringLiteral("amounts")).toArray();
    ASSERT_FALSE(cases.isEmpty());
    bool below = false, above = false, inside = false;
    for (const QJsonValue& c : cases) {
        const int lower = c[QStringLiteral("lower")].toInt(), upper = c[QStringLiteral("upper")].toInt();
        const auto [kvn, bnb] = rangeInventory(big(c[QStringLiteral("liquidity")]), big(c[QStringLiteral("sqrtPrice")]),
                                               lower, upper);
        EXPECT_EQ(kvn, big(c[QStringLiteral("amount0")])) << lower << " " << upper;
        EXPECT_EQ(bnb, big(c[QStringLiteral("amount1")])) << lower << " " << upper;
        below |= bnb == 0 && kvn > 0;
        above |= kvn == 0 && bnb > 0;
        inside |= kvn > 0 && bnb > 0;
    }
    // The fixture reaches the three places a price can stand in.
    EXPECT_TRUE(below && above && inside);
}

TEST(RangeMath, InventoryOfASymmetricRange) {
    const RangeInt liquidity = big("1000000000000000000");
    const auto [kvnAtZero, bnbAtZero] = rangeInventory(liquidity, rangeSqrtAtTick(0), -100, 100);
    EXPECT_GT(kvnAtZero, 0);
    EXPECT_EQ(kvnAtZero, bnbAtZero);
    const auto [kvnBelow, bnbBelow] = rangeInventory(liquidity, rangeSqrtAtTick(-200), -100, 100);
    const auto [kvnAbove, bnbAbove] = rangeInventory(liquidity, rangeSqrtAtTick(200), -100, 100);
    EXPECT_GT(kvnBelow, kvnAtZero);
    EXPECT_EQ(bnbBelow, 0);
    EXPECT_EQ(kvnAbove, 0);
    EXPECT_EQ(bnbAbove, kvnBelow);
    // The price at an edge of the range counts as that edge.
    EXPECT_EQ(rangeInventory(liquidity, rangeSqrtAtTick(-100), -100, 100), std::make_pair(kvnBelow, RangeInt(0)));
    EXPECT_EQ(rangeInventory(liquidity, rangeSqrtAtTick(100), -100, 100), std::make_pair(RangeInt(0), bnbAbove));
}

TEST(RangeMath, InventoryRefusesEmptyOrInvalidPositions) {
    struct Case {
        const char* what;
        RangeInt liquidity, sqrtPrice;
        int lower, upper;
        const char* message;
    };
    const RangeInt one = 1;
    const Case cases[] = {
        {"no liquidity", 0, rangeQ96, -100, 100, "Empty or invalid range position."},
        {"negative liquidity", -1, rangeQ96, -100, 100, "Empty or invalid range position."},
        {"liquidity 2^128", rangeUint128 + 1, rangeQ96, -100, 100, "Empty or invalid range position."},
        {"equal ticks", one, rangeQ96, 100, 100, "Empty or invalid range position."},
        {"reversed ticks", one, rangeQ96, 100, -100, "Empty or invalid range position."},
        {"zero price", one, 0, -100, 100, "Empty or invalid range position."},
        {"lower tick too low", one, rangeQ96, -887300, 100, "Invalid range tick."},
        {"upper tick too high", one, rangeQ96, -100, 887300, "Invalid range tick."},
    };
    for (const Case& c : cases)
        expectFailure(c.what, [&c] { rangeInventory(c.liquidity, c.sqrtPrice, c.lower, c.upper); }, c.message);
}

TEST(RangeMath, MinimumIsOnePercentBelowTruncated) {
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {100, 99}, {199, 197}, {1000, 990}};
    for (const auto& [amount, minimum] : cases)
        EXPECT_EQ(rangeMinimum(amount), minimum) << amount;
    EXPECT_EQ(rangeMinimum(rangeUint128), rangeUint128 * 99 / 100);
}

} // namespace
} // namespace qv
