// The exports that need no wallet: amounts, payment ids, address and key checks, new polyseeds.

#include "../material.h"
#include "drazmel_library.h"

#include <gtest/gtest.h>

#include <regex>

using namespace drazmel_c_test;
using namespace drazmel_test;

namespace {

TEST(DrazmelIndependent, AmountsReadAndShowAsTwelveDecimals) {
    const std::vector<std::pair<const char*, uint64_t>> parsed = {
        {"1", 1000000000000u},
        {" 0.5 ", 500000000000u},
        {"0.0000000000010", 1u},
        {"0.0000000000001", 0u},
        {"word", 0u},
        {"", 0u},
        {"-1", 0u},
        {"123456789012345678901", 0u},
        {"18446744.073709551615", 18446744073709551615u},
        {"18446744.073709551616", 0u},
    };
    for (const auto& [amount, expected] : parsed)
        EXPECT_EQ(call<uint64_t>("MONERO_Wallet_amountFromString", amount), expected) << '"' << amount << '"';
    EXPECT_EQ(call<uint64_t>("MONERO_Wallet_amountFromDouble", 0.1), 100000000000u);
    EXPECT_EQ(call<uint64_t>("MONERO_Wallet_maximumAllowedAmount"), 18446744073709551615u);
    EXPECT_EQ(text("MONERO_Wallet_displayAmount", uint64_t{0}), "0.000000000000");
    EXPECT_EQ(text("MONERO_Wallet_displayAmount", uint64_t{18446744073709551615u}), "18446744.073709551615");
}

TEST(DrazmelIndependent, PaymentIdsAddressesAndKeysAreChecked) {
    const std::string id = text("MONERO_Wallet_genPaymentId");
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{16}"))) << id;
    EXPECT_TRUE(call<bool>("MONERO_Wallet_paymentIdValid", id.c_str()));
    EXPECT_FALSE(call<bool>("MONERO_Wallet_paymentIdValid", "0123456789abcde"));
    EXPECT_FALSE(call<bool>("MONERO_Wallet_paymentIdValid", "0123456789abcdef0"));
    EXPECT_FALSE(call<bool>("MONERO_Wallet_paymentIdValid", "0123456789abcdeg"));

    EXPECT_TRUE(call<bool>("MONERO_Wallet_addressValid", kAddress, 0));
    EXPECT_FALSE(call<bool>("MONERO_Wallet_addressValid", kAddress, 1));
    // Only the low 8 bits of the network type count.
    EXPECT_TRUE(call<bool>("MONERO_Wallet_addressValid", kAddress, 256));

    EXPECT_TRUE(call<bool>("MONERO_Wallet_keyValid", kViewKey, kAddress, true, 0));
    EXPECT_EQ(text("MONERO_Wallet_keyValid_error", kViewKey, kAddress, true, 0), "");
    EXPECT_FALSE(call<bool>("MONERO_Wallet_keyValid", kViewKey, kAddress, false, 0));
    EXPECT_EQ(text("MONERO_Wallet_keyValid_error", kViewKey, kAddress, false, 0),
              "key does not match address");
    EXPECT_EQ(text("MONERO_Wallet_keyValid_error", kSpendKey, kAddress, false, 0), "");
    EXPECT_EQ(text("MONERO_Wallet_keyValid_error", "00", kAddress, true, 0), "Failed to parse key");
    EXPECT_EQ(text("MONERO_Wallet_keyValid_error", kViewKey, "nothing", true, 0), "Failed to parse address");

    EXPECT_EQ(text("MONERO_Wallet_paymentIdFromAddress", kIntegrated, 0), kPaymentId);
    EXPECT_EQ(text("MONERO_Wallet_paymentIdFromAddress", kAddress, 0), "");
}

TEST(DrazmelIndependent, APolyseedIsNewOnEveryCallAndNoneForAnUnknownLanguage) {
    const std::string first = text("MONERO_Wallet_createPolyseed", "English");
    const std::string second = text("MONERO_Wallet_createPolyseed", "English");
    EXPECT_EQ(std::count(first.begin(), first.end(), ' '), 15);
    EXPECT_NE(first, second);
    EXPECT_EQ(text("MONERO_Wallet_createPolyseed", "Klingon"), "");
}

} // namespace
