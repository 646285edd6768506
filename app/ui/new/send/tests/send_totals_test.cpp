// The review's sums and recipient rules: fiat texts with separators or none, two fraction digits cut and
// not rounded, invoices and LNURLs in any case, and shortened addresses.
#include "ui/new/send/send_totals.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::newui;

TEST(SendTotals, FiatSumsReadSeparatorsCountUnreadableTextsAsZeroAndCutToTwoDigits) {
    EXPECT_EQ(sumWithUnit({readFiatAmount(QStringLiteral("1,000.50")), readFiatAmount(QStringLiteral("abc"))},
                          QStringLiteral("USD")),
              QStringLiteral("1000.50 USD"));
    EXPECT_EQ(sumWithUnit({1.005, 2}, QStringLiteral("USD")), QStringLiteral("3.00 USD"));
    EXPECT_EQ(sumWithUnit({}, QStringLiteral("USD")), QStringLiteral("0.00 USD"));
    EXPECT_EQ(sumWithUnit({readFiatAmount(QString()), 12.999}, QStringLiteral("EUR")),
              QStringLiteral("12.99 EUR"));
    EXPECT_EQ(sumStr({0.1, 0.2}), QStringLiteral("0.30000000000000004"))
        << "the sum as a real, shortest form";
    EXPECT_EQ(sumStr({1000.5}), QStringLiteral("1000.5"));
}

TEST(SendTotals, LightningRecipientsAreInvoicesAndLnurlsAlsoBehindAName) {
    const struct {
        const char* address;
        bool parsed;
        std::optional<QString> resolved;
        bool lightning;
    } cases[] = {
        {"LIGHTNING:LNBC2500U1PVJLUEZPP5QQQSYQCYQ", false, std::nullopt, true},
        {"lntb1pvjluezpp5qqqsyqcyq", false, std::nullopt, true},
        {"lnurl1dp68gurn8ghj7um9", false, std::nullopt, true},
        {"bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq", false, std::nullopt, false},
        {"lnbc 2500", false, std::nullopt, false},
        {"alice", true, QStringLiteral("LNURL1DP68GURN8GHJ7UM9"), true},
        {"alice", true, QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"), false},
        {"alice", false, QStringLiteral("lnurl1dp68gurn8ghj7um9"), false},
        {"alice", true, QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isLightningRecipient(QString::fromLatin1(c.address), c.parsed, c.resolved), c.lightning)
            << c.address;
}

TEST(SendTotals, LongAddressesAreShortenedInTheMiddle) {
    EXPECT_EQ(middleTruncate(QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq")),
              QStringLiteral("bc1qar0s...zzwf5mdq"));
    EXPECT_EQ(middleTruncate(QStringLiteral("1234567890123456789")), QStringLiteral("1234567890123456789"));
    EXPECT_EQ(middleTruncate(QStringLiteral("12345678901234567890")), QStringLiteral("12345678...34567890"));
}

} // namespace
} // namespace qv::test
