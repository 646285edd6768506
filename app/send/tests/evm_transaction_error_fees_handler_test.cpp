#include "qstring_printer.h"

#include "send/evm_transaction_error_fees_handler.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Handler = EVMTransactionErrorFeesHandler;

struct Expected {
    std::optional<QString> balanceNative, balanceFiat, txCostNative, txCostFiat, overshotNative, overshotFiat,
        errorCode;
};

void expectFields(const Handler& h, const Expected& e, const std::string& what) {
    EXPECT_EQ(h.balanceNative, e.balanceNative) << what;
    EXPECT_EQ(h.balanceFiat, e.balanceFiat) << what;
    EXPECT_EQ(h.txCostNative, e.txCostNative) << what;
    EXPECT_EQ(h.txCostFiat, e.txCostFiat) << what;
    EXPECT_EQ(h.overshotNative, e.overshotNative) << what;
    EXPECT_EQ(h.overshotFiat, e.overshotFiat) << what;
    EXPECT_EQ(h.errorCode, e.errorCode) << what;
}

TEST(EVMTransactionErrorFeesHandler, ReadsEachWordingInOrder) {
    struct Case {
        const char* what;
        QString message;
        double price;
        Expected expected;
    };
    const Expected generic{"0", "0", "0", "0", "0", "0", "generic_insufficient_funds"};
    const Case cases[] = {
        {"have and want",
         "insufficient funds for transfer: address 0xabc have 1000000000000000000 want 1500000000000000000",
         2000,
         {"1", "2000.00", "1.5", "3000.00", "0.5", "1000.00", std::nullopt}},
        {"have and want, equal", "HAVE 5 WANT 5", 1, {"0", "0.00", "0", "0.00", "0", "0.00", std::nullopt}},
        {"balance with a queued cost",
         "insufficient funds for gas * price + value: balance 5000000000000000000, queued cost 1, tx cost "
         "7000000000000000000, overshot 2000000000000000000",
         1.5,
         {"5", "7.50", "7", "10.50", "2", "3.00", std::nullopt}},
        {"balance, tx cost, overshot",
         "err: balance 12345678901234567890, tx cost 12345678901234567891, overshot 1",
         3000,
         {"12.3456789", "37037.04", "12.3456789", "37037.04", "0", "0.00", std::nullopt}},
        {"balance with other words between",
         "Balance 2 and then tx cost 3 and then overshot 1",
         0,
         {"0", "0.00", "0", "0.00", "0", "0.00", std::nullopt}},
        {"no numbers", "Insufficient funds for gas * price + value", 2000, generic},
        {"none of the wordings",
         "nonce too low",
         2000,
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
          "Could not parse the error message."}},
    };
    for (const Case& c : cases)
        expectFields(Handler::parseEthereumFeesErrorMessage(c.message, c.price), c.expected, c.what);
}

TEST(EVMTransactionErrorFeesHandler, MendedTextsStayPlainDecimals) {
    // A shortfall of 123,456.78 in fiat and of a tiny amount in coins: neither cut to a few characters nor
    // written with an exponent.
    const Handler big = Handler::parseEthereumFeesErrorMessage(
        QStringLiteral("balance 0, tx cost 61728390000000000000, overshot 61728390000000000000"), 2000);
    EXPECT_EQ(big.overshotNative, QStringLiteral("61.72839"));
    EXPECT_EQ(big.overshotFiat, QStringLiteral("123456.78"));
    const Handler tiny =
        Handler::parseEthereumFeesErrorMessage(QStringLiteral("have 0 want 123456789012"), 1);
    EXPECT_EQ(tiny.txCostNative, QStringLiteral("0.00000012"));
    EXPECT_EQ(tiny.txCostFiat, QStringLiteral("0.00"));
}

TEST(EVMTransactionErrorFeesHandler, ValuesNeedAllThreeNumbers) {
    EXPECT_THROW(Handler::_createHandlerFromValues({{"balanceWei", "1"}, {"txCostWei", "2"}}, 1),
                 std::exception);
    EXPECT_THROW(
        Handler::_createHandlerFromValues({{"balanceWei", "1"}, {"txCostWei", "x"}, {"overshotWei", "1"}}, 1),
        std::exception);
    EXPECT_EQ(
        Handler::_createHandlerFromValues({{"balanceWei", "0"}, {"txCostWei", "0"}, {"overshotWei", "0"}}, 1)
            .errorCode,
        QStringLiteral("generic_insufficient_funds"));
    EXPECT_EQ(Handler::errorPatterns().size(), 5);
}

} // namespace
} // namespace qv
