// The amount and address helpers at the edges a user's text or a contract's number reaches.

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_exception.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(CorvaneAmounts, ParseAmountReadsDecimalTextsAndRefusesTheRest) {
    struct Case {
        const char* text;
        const char* value; // empty: refused with `message`
        const char* message;
    };
    const Case cases[] = {
        {" 1.5 ", "1500000000000000000", ""},
        {"0.000000000000000001", "1", ""},
        {"007", "7000000000000000000", ""},
        {"0", "", "Amount is out of range."},
        {"0.0", "", "Amount is out of range."},
        {".5", "", "Enter a positive decimal amount."},
        {"5.", "", "Enter a positive decimal amount."},
        {"-1", "", "Enter a positive decimal amount."},
        {"1e3", "", "Enter a positive decimal amount."},
        {"1,5", "", "Enter a positive decimal amount."},
        {"1.2.3", "", "Enter a positive decimal amount."},
        {"", "", "Enter a positive decimal amount."},
        {"\xd9\xa1", "", "Enter a positive decimal amount."}, // an Arabic-Indic one
        {"0.0000000000000000000", "", "Use at most 18 decimal places."},
        {"1.1234567890123456789", "", "Use at most 18 decimal places."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (*c.value) {
            EXPECT_EQ(parseAmount(QString::fromUtf8(c.text)), BigInt(c.value));
            continue;
        }
        try {
            parseAmount(QString::fromUtf8(c.text));
            ADD_FAILURE() << "accepted";
        } catch (const CorvaneException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    // Length and range limits.
    EXPECT_THROW(parseAmount(QString(101, u'1')), CorvaneException);
    const QString max = QString::fromStdString(BigInt((BigInt(1) << 256) - 1).str());
    // 2^256 - 1 wei as a whole-unit text is far above the range; 2^256 wei exactly is refused.
    const BigInt limit = BigInt(1) << 256;
    const QString whole = QString::fromStdString(BigInt(limit / usdUnit).str());
    const QString fraction = QString::fromStdString(BigInt(limit % usdUnit).str()).rightJustified(18, u'0');
    EXPECT_THROW(parseAmount(whole + u'.' + fraction), CorvaneException);
    EXPECT_EQ(parseAmount(whole + u'.' +
                          QString::fromStdString(BigInt(limit % usdUnit - 1).str()).rightJustified(18, u'0')),
              limit - 1);
    EXPECT_THROW(parseAmount(max), CorvaneException);
}

TEST(CorvaneAmounts, UnitsTruncatesAndUsdPrintsDollars) {
    struct Case {
        const char* amount;
        int decimals;
        int places;
        const char* text;
    };
    const Case cases[] = {
        {"1234567890000000000", 18, 4, "1.2345"},
        {"1234567890000000000", 18, 18, "1.23456789"},
        {"1234567890000000000", 18, 0, "1"},
        {"1000000000000000000", 18, 4, "1"},
        {"-1", 18, 4, "-0"},
        {"0", 18, 4, "0"},
        {"19999", 4, 2, "1.99"},
        {"5", 0, 4, "5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(units(BigInt(c.amount), c.decimals, c.places), QString::fromUtf8(c.text)) << c.amount;
    EXPECT_EQ(units(BigInt("1234567890000000000")), QStringLiteral("1.2345"));
    EXPECT_EQ(usd(BigInt("12500000000000000000")), QStringLiteral("$12.5"));
    EXPECT_EQ(usdUnit, BigInt("1000000000000000000"));
}

TEST(CorvaneAmounts, CeilDivRoundsUp) {
    EXPECT_EQ(ceilDiv(2520120, 100), 25202);
    EXPECT_EQ(ceilDiv(2520000, 100), 25200);
    EXPECT_EQ(ceilDiv(1, 3), 1);
}

TEST(CorvaneAmounts, AddressesAreCheckedAndShortened) {
    const QString address = QStringLiteral("0xAbCdEf0123456789abcdef0123456789ABCDEF01");
    const struct {
        QString text;
        bool valid;
    } cases[] = {
        {address, true},           {QStringLiteral("0X") + address.mid(2), false},
        {address.left(41), false}, {address + u'0', false},
        {u' ' + address, false},   {address + u' ', false},
        {address + u'\n', false},  {QStringLiteral("0x") + QString(40, u'g'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(validAddress(c.text), c.valid) << c.text.toStdString();
    EXPECT_EQ(shortAddress(address), QStringLiteral("0xAbCd") + QChar(0x2026) + QStringLiteral("EF01"));
    EXPECT_EQ(shortAddress(address).size(), 11);
    EXPECT_EQ(shortAddress(QStringLiteral("0123456789abc")), QStringLiteral("0123456789abc"));
    EXPECT_EQ(shortAddress(QStringLiteral("0123456789abcd")),
              QStringLiteral("012345") + QChar(0x2026) + QStringLiteral("abcd"));
}

} // namespace
} // namespace qv
