// The DEX pages' shared helpers at the edges the backend's ticker and a user's text reach.

#include "corvane/corvane_exception.h"
#include "corvane/dex_utilities.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

namespace qv {
namespace {

const BigInt milli = BigInt(1000000000000000ULL); // 0.001 BNB

TEST(DexUtilities, AvailableLeavesTheReserveAndRefusesNegatives) {
    EXPECT_EQ(dexBnbReserve, 5 * milli);
    EXPECT_EQ(dexAvailable(4 * milli, dexBnbReserve), 0);
    EXPECT_EQ(dexAvailable(5 * milli, dexBnbReserve), 0);
    EXPECT_EQ(dexAvailable(51 * milli / 10, dexBnbReserve), milli / 10);
    EXPECT_EQ(dexAvailable(7, 0), 7);
    for (const auto& [balance, reserved] : {std::pair<BigInt, BigInt>{-1, 0}, {0, -1}}) {
        try {
            dexAvailable(balance, reserved);
            ADD_FAILURE() << "accepted";
        } catch (const CorvaneException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid available balance."));
        }
    }
}

TEST(DexUtilities, SuggestedPriceReadsFreshTickersOnly) {
    const auto ticker = [](QJsonValue price, QJsonValue stale = false) {
        QJsonObject out{{QStringLiteral("price"), price}};
        if (!stale.isUndefined())
            out.insert(QStringLiteral("stale"), stale);
        return std::optional<QJsonObject>(out);
    };
    struct Case {
        const char* what;
        std::optional<QJsonObject> ticker;
        int premium;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"plain", ticker(QStringLiteral("0.000123")), 0, QStringLiteral("0.000123")},
        {"premium 100", ticker(QStringLiteral("0.000123")), 100, QStringLiteral("0.00012423")},
        {"premium 500", ticker(QStringLiteral("0.000123")), 500, QStringLiteral("0.00012915")},
        {"premium 10000", ticker(QStringLiteral("0.000123")), 10000, QStringLiteral("0.000246")},
        {"a JSON number", ticker(0.000123), 0, QStringLiteral("0.000123")},
        {"exponent form", ticker(QStringLiteral("1.5e-7")), 0, QStringLiteral("0.00000015")},
        {"a JSON number in exponent form", ticker(1.5e-7), 0, QStringLiteral("0.00000015")},
        {"positive exponent", ticker(QStringLiteral("2E+2")), 0, QStringLiteral("200")},
        {"whole", ticker(QStringLiteral("3")), 0, QStringLiteral("3")},
        {"truncated, never rounded up", ticker(QStringLiteral("0.0000000000000000019")), 0,
         QStringLiteral("0.000000000000000001")},
        {"exponent above 100", ticker(QStringLiteral("1e101")), 0, std::nullopt},
        {"exponent 100", ticker(QStringLiteral("1e100")), 0, std::nullopt}, // 10^118 base units
        {"no whole part", ticker(QStringLiteral(".5")), 0, std::nullopt},
        {"negative", ticker(QStringLiteral("-1")), 0, std::nullopt},
        {"zero", ticker(QStringLiteral("0")), 0, std::nullopt},
        {"below one unit", ticker(QStringLiteral("0.0000000000000000001")), 0, std::nullopt},
        {"stale", ticker(QStringLiteral("0.000123"), true), 0, std::nullopt},
        {"stale missing", ticker(QStringLiteral("0.000123"), QJsonValue(QJsonValue::Undefined)), 0,
         std::nullopt},
        {"stale as text", ticker(QStringLiteral("0.000123"), QStringLiteral("false")), 0, std::nullopt},
        {"premium 10001", ticker(QStringLiteral("0.000123")), 10001, std::nullopt},
        {"premium -1", ticker(QStringLiteral("0.000123")), -1, std::nullopt},
        {"no ticker", std::nullopt, 0, std::nullopt},
        {"no price", ticker(QJsonValue(QJsonValue::Null)), 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dexSuggestedPrice(c.ticker, c.premium), c.expected);
    }
    // 1e58 is 10^76 base units, below 2^256; 1e60 is 10^78, above it.
    EXPECT_TRUE(dexSuggestedPrice(ticker(QStringLiteral("1e58"))).has_value());
    EXPECT_FALSE(dexSuggestedPrice(ticker(QStringLiteral("1e60"))).has_value());
}

TEST(DexUtilities, PercentReadsHundredthsWithinItsRange) {
    struct Case {
        const char* text;
        int min, max;
        int value; // -1: refused with `message`
        const char* message;
    };
    const char* malformed = "Enter a percentage with up to two decimal places.";
    const Case cases[] = {
        {" 2 ", 1, 10000, 200, ""},
        {"0.01", 1, 10000, 1, ""},
        {"1.5", 1, 10000, 150, ""},
        {"1.05", 1, 10000, 105, ""},
        {"100", 1, 10000, 10000, ""},
        {"1.", 1, 10000, -1, malformed},
        {"1.234", 1, 10000, -1, malformed},
        {"-1", 1, 10000, -1, malformed},
        {"1,5", 1, 10000, -1, malformed},
        {"", 1, 10000, -1, malformed},
        {"0", 1, 10000, -1, "Choose a percentage from 0.01 to 100.0."},
        {"5.01", 10, 500, -1, "Choose a percentage from 0.1 to 5.0."},
        {"99999999999999999999999", 10, 500, -1, "Choose a percentage from 0.1 to 5.0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.value >= 0) {
            EXPECT_EQ(dexPercent(QString::fromLatin1(c.text), c.min, c.max), c.value);
            continue;
        }
        try {
            dexPercent(QString::fromLatin1(c.text), c.min, c.max);
            ADD_FAILURE() << "accepted";
        } catch (const CorvaneException& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
}

TEST(DexUtilities, DateIsTheLanguagesShortDateAndA24HourTime) {
    const qint64 seconds = 1767312000 + 15 * 3600 + 7 * 60; // an afternoon
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    for (const char* code : {"en", "ru", "de"}) {
        SCOPED_TRACE(code);
        const QLocale locale{QString::fromLatin1(code)};
        EXPECT_EQ(dexDate(QString::fromLatin1(code), seconds),
                  locale.toString(local.date(), QLocale::ShortFormat) + QStringLiteral(", ") +
                      local.time().toString(QStringLiteral("HH:mm")));
    }
    EXPECT_TRUE(
        dexDate(QStringLiteral("en"), seconds).endsWith(local.time().toString(QStringLiteral("HH:mm"))));
    EXPECT_NE(dexDate(QStringLiteral("en"), seconds), dexDate(QStringLiteral("ru"), seconds));
}

} // namespace
} // namespace qv
