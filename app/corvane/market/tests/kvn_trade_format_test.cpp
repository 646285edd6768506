#include "corvane/market/kvn_trade_format.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(KvnTradeFormat, DollarAmountsAndPrices) {
    struct Case {
        double amount;
        bool price;
        const char* text;
    };
    const Case cases[] = {
        {0.004, false, "<$0.01"},
        {0.0099, false, "<$0.01"},
        {0.01, false, "$0.01"},
        {1234.5, false, "$1,234.50"},
        {1234567.891, false, "$1,234,567.89"},
        {0.000123456, true, "$0.00012346"},
        {0.0123, true, "$0.012300"},
        {1.5, true, "$1.5000"},
        {9.99996, true, "$10.000"},
        {12345.678, true, "$12346"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KvnTradeFormat::dollars(c.amount, c.price), QString::fromUtf8(c.text)) << c.amount;
}

TEST(KvnTradeFormat, AgesInWholeUnitsRoundedDown) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC);
    struct Case {
        qint64 secondsAgo;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        {59, "now", "сейчас"},         {-3600, "now", "сейчас"},   {60, "1m", "1м"},
        {61, "1m", "1м"},              {59 * 60, "59m", "59м"},    {3600, "1h", "1ч"},
        {23 * 3600 + 59 * 60, "23h", "23ч"}, {24 * 3600, "1d", "1д"}, {25 * 3600, "1d", "1д"},
        {49 * 3600, "2d", "2д"},
    };
    for (const Case& c : cases) {
        const QDateTime time = now.addSecs(-c.secondsAgo);
        EXPECT_EQ(KvnTradeFormat::age(time, now, false), QString::fromUtf8(c.english)) << c.secondsAgo;
        EXPECT_EQ(KvnTradeFormat::age(time, now, true), QString::fromUtf8(c.russian)) << c.secondsAgo;
    }
    // 59.9 s is still under a minute.
    EXPECT_EQ(KvnTradeFormat::age(now.addMSecs(-59900), now, false), QStringLiteral("now"));
}

} // namespace
} // namespace qv
