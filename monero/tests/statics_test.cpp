// The static operations of Wallet: amount text both ways, payment ids, address and key checks.

#include "material.h"
#include "wallet2_api.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using Monero::Wallet;
using namespace drazmel_test;

TEST(MoneroStatics, DisplayAmountKeepsAllTwelveDigits) {
    const struct {
        uint64_t amount;
        const char* text;
    } cases[] = {
        {0, "0.000000000000"},
        {1, "0.000000000001"},
        {1000000000000, "1.000000000000"},
        {123456789012345, "123.456789012345"},
        {std::numeric_limits<uint64_t>::max(), "18446744.073709551615"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Wallet::displayAmount(c.amount), c.text) << c.amount;
}

TEST(MoneroStatics, AmountFromStringAcceptsOnlyPlainDecimals) {
    const struct {
        const char* text;
        uint64_t amount;
    } cases[] = {
        {"1", 1000000000000},
        {"1.", 1000000000000},
        {"1.0", 1000000000000},
        {".5", 500000000000},
        {" \t2.5 \n", 2500000000000},
        {"0.0000000000010", 1},
        {"0.000000000001000", 1},
        {"0.0000000000011", 0},
        {"", 0},
        {"   ", 0},
        {".", 0},
        {"-1", 0},
        {"+1", 0},
        {"1e5", 0},
        {"1,5", 0},
        {"1.2.3", 0},
        {"18446744.073709551615", std::numeric_limits<uint64_t>::max()},
        {"18446744.073709551616", 0},
        {"99999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Wallet::amountFromString(c.text), c.amount) << '"' << c.text << '"';
}

TEST(MoneroStatics, AmountFromDoubleRoundsToTwelveDigitsAndRefusesTheRest) {
    EXPECT_EQ(Wallet::amountFromDouble(0.1), 100000000000u);
    EXPECT_EQ(Wallet::amountFromDouble(2.5), 2500000000000u);
    EXPECT_EQ(Wallet::amountFromDouble(0.0), 0u);
    EXPECT_EQ(Wallet::amountFromDouble(-0.5), 0u);
    EXPECT_EQ(Wallet::amountFromDouble(std::nan("")), 0u);
    EXPECT_EQ(Wallet::amountFromDouble(std::numeric_limits<double>::infinity()), 0u);
    EXPECT_EQ(Wallet::amountFromDouble(18446744.073709551616), 0u);
    EXPECT_EQ(Wallet::maximumAllowedAmount(), std::numeric_limits<uint64_t>::max());
}

TEST(MoneroStatics, PaymentIdsAreShortOrLongHex) {
    const std::string id = Wallet::genPaymentId();
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(Wallet::genPaymentId(), id);
    EXPECT_TRUE(Wallet::paymentIdValid(id));
    EXPECT_TRUE(Wallet::paymentIdValid(std::string(64, 'A')));
    for (const std::size_t length : {0, 15, 17, 32, 63, 65})
        EXPECT_FALSE(Wallet::paymentIdValid(std::string(length, 'a'))) << length;
    EXPECT_FALSE(Wallet::paymentIdValid("0123456789abcdeg"));
}

TEST(MoneroStatics, AddressesParseForTheirNetworkOnly) {
    EXPECT_TRUE(Wallet::addressValid(kAddress, Monero::MAINNET));
    EXPECT_TRUE(Wallet::addressValid(kIntegrated, Monero::MAINNET));
    EXPECT_FALSE(Wallet::addressValid(kAddress, Monero::TESTNET));
    EXPECT_FALSE(Wallet::addressValid(kAddress, Monero::STAGENET));
    EXPECT_FALSE(Wallet::addressValid(std::string(kAddress).substr(1), Monero::MAINNET));
    EXPECT_FALSE(Wallet::addressValid("", Monero::MAINNET));
    EXPECT_EQ(Wallet::paymentIdFromAddress(kIntegrated, Monero::MAINNET), kPaymentId);
    EXPECT_EQ(Wallet::paymentIdFromAddress(kAddress, Monero::MAINNET), "");
    EXPECT_EQ(Wallet::paymentIdFromAddress(kIntegrated, Monero::TESTNET), "");
}

TEST(MoneroStatics, KeyValidChecksInItsOrder) {
    const std::string notAScalar(64, 'f');
    const struct {
        const char* name;
        std::string key;
        std::string address;
        bool isViewKey;
        const char* error; // nullptr: valid
    } cases[] = {
        {"bad address wins over a bad key", "zz", "nope", true, "Failed to parse address"},
        {"short key", std::string(kViewKey).substr(2), kAddress, true, "Failed to parse key"},
        {"non-hex key", std::string(63, '0') + "x", kAddress, true, "Failed to parse key"},
        {"not a scalar", notAScalar, kAddress, true, "failed to verify key"},
        {"spend key tested as view key", kSpendKey, kAddress, true, "key does not match address"},
        {"view key of another address", kViewKey, kOtherAddress, true, "key does not match address"},
        {"view key", kViewKey, kAddress, true, nullptr},
        {"spend key", kSpendKey, kAddress, false, nullptr},
    };
    for (const auto& c : cases) {
        std::string error = "untouched";
        const bool valid = Wallet::keyValid(c.key, c.address, c.isViewKey, Monero::MAINNET, error);
        EXPECT_EQ(valid, c.error == nullptr) << c.name;
        EXPECT_EQ(error, c.error ? c.error : "untouched") << c.name;
    }
}
