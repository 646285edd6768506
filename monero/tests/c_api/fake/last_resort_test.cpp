// The last-resort path: an exception escaping the layer ends the process with its report on stderr.

#include "../../layer_fixtures.h"
#include "wallet2_api_c.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A wallet whose status read raises what the test chooses: with a text, or something that is none.
class ThrowingWallet final : public Monero::WalletImpl {
public:
    explicit ThrowingWallet(bool withText)
        : Monero::WalletImpl(std::make_unique<qv::test::FakeMoneroEngine>(
                                 std::make_shared<qv::test::FakeMoneroEngineScript>()),
                             Monero::MAINNET),
          m_withText(withText) {}
    int status() const override {
        if (m_withText)
            throw std::runtime_error("the engine broke");
        throw 7;
    }

private:
    bool m_withText;
};

TEST(DrazmelLastResortDeathTest, AnExceptionWithATextIsReportedWithItsMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ThrowingWallet wallet(true);
            MONERO_Wallet_status(&wallet);
        },
        "^Exception caught in function: MONERO_Wallet_status at [^\n]*wallet2_api_c\\.cpp:[0-9]+\nMessage: "
        "the "
        "engine broke\n$");
}

TEST(DrazmelLastResortDeathTest, AnyOtherExceptionIsReportedOnOneLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ThrowingWallet wallet(false);
            MONERO_Wallet_status(&wallet);
        },
        "^Unknown exception caught in function: MONERO_Wallet_status at [^\n]*wallet2_api_c\\.cpp:[0-9]+\n$");
}

} // namespace
