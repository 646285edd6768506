#include "buy/payment_type.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <set>

namespace qv {
namespace {

// A few titles that differ from their member's name, every member but the last with a title of its own.
TEST(PaymentTypeTitle, EveryTypeButUnknownHasItsOwnTitle) {
    EXPECT_EQ(paymentTypeTitle(PaymentType::all), QStringLiteral("All Payment Methods"));
    EXPECT_EQ(paymentTypeTitle(PaymentType::palomaBanktTansfer), QStringLiteral("Paloma Bank Transfer"));
    EXPECT_EQ(paymentTypeTitle(PaymentType::moonpayCashApp), QStringLiteral("Cash App"));
    EXPECT_EQ(paymentTypeTitle(PaymentType::ideal), QStringLiteral("iDEAL"));
    EXPECT_EQ(paymentTypeTitle(PaymentType::unknown), std::nullopt);
    std::set<QString> titles;
    for (int i = 0; i < int(PaymentType::unknown); ++i) {
        const std::optional<QString> title = paymentTypeTitle(PaymentType(i));
        ASSERT_TRUE(title.has_value()) << i;
        EXPECT_TRUE(titles.insert(*title).second) << title->toStdString();
    }
    EXPECT_EQ(titles.size(), 34u);
}

} // namespace
} // namespace qv
