#include "wallets/evm/utils/evm_chain_utils.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::evmchain;

namespace {

const BigInt gwei = 1000000000;
const BigInt mwei = 1000000;

} // namespace

TEST(EvmFeeRules, PriorityFeesPerChain) {
    const auto* slow = &EVMChainTransactionPriority::slow();
    const auto* medium = &EVMChainTransactionPriority::medium();
    const auto* fast = &EVMChainTransactionPriority::fast();
    struct Case {
        int chainId;
        BigInt slow, medium, fast;
        bool hasTip;
    };
    const std::vector<Case> cases = {
        {1, gwei, 2 * gwei, 4 * gwei, true},
        {137, 25 * gwei, 40 * gwei, 60 * gwei, true},
        {8453, mwei, 3 * mwei, 5 * mwei, true},
        {56, 0, 0, 0, false},
        {4663, 0, 0, 0, false},
        {42161, 0, 0, 0, false},
        {10, gwei, 2 * gwei, 4 * gwei, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chainId);
        EXPECT_EQ(hasPriorityFee(c.chainId), c.hasTip);
        EXPECT_EQ(getTotalPriorityFee(c.chainId, slow), c.slow);
        EXPECT_EQ(getTotalPriorityFee(c.chainId, medium), c.medium);
        EXPECT_EQ(getTotalPriorityFee(c.chainId, fast), c.fast);
        EXPECT_EQ(getTotalPriorityFee(c.chainId, nullptr), 0);
    }
}

TEST(EvmFeeRules, BufferedAndEstimatedGasPrices) {
    struct Case {
        const char* name;
        int chainId;
        BigInt gasPrice;
        std::optional<BigInt> baseFee;
        BigInt tip;
        BigInt buffered;
        BigInt estimate;
    };
    const std::vector<Case> cases = {
        // 56 takes the node's price as it is, with or without a base fee.
        {"bsc", 56, 3 * gwei, 1 * gwei, 0, 3 * gwei, 3 * gwei},
        {"bsc without base fee", 56, 3 * gwei, std::nullopt, 0, 3 * gwei, 3 * gwei},
        {"no base fee", 1, 20 * gwei, std::nullopt, 2 * gwei, 22 * gwei, 22 * gwei},
        {"base fee 0", 137, 30 * gwei, BigInt(0), 40 * gwei, 70 * gwei, 40 * gwei},
        // With a tip the margin is 15 %; without one 5 %; the 1 % floor wins for tiny values.
        {"ethereum", 1, 99, 10 * gwei, 2 * gwei, 12 * gwei * 115 / 100, 12 * gwei},
        {"arbitrum", 42161, 99, 10 * mwei, 0, 10 * mwei * 105 / 100, 10 * mwei},
        {"tiny", 4663, 99, BigInt(10), 0, 10, 10},
        {"five percent of a small value", 4663, 99, BigInt(100), 0, 105, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bufferedGasPrice(c.chainId, c.gasPrice, c.baseFee, c.tip), c.buffered);
        EXPECT_EQ(estimateGasPrice(c.chainId, c.gasPrice, c.baseFee, c.tip), c.estimate);
    }
    // 115 against 105: the same base fee buffered on a chain with a tip and on one without.
    EXPECT_EQ(bufferedGasPrice(8453, 0, BigInt(1000), 0), 1150);
    EXPECT_EQ(bufferedGasPrice(42161, 0, BigInt(1000), 0), 1050);
}

TEST(EvmFeeRules, BaseSendAllKeepsItsBuffer) {
    EXPECT_EQ(sendAllFee(8453, 50000), 60000);
    EXPECT_EQ(sendAllFee(8453, 200000), 220000);
    EXPECT_EQ(sendAllFee(8453, 0), 10000);
    EXPECT_EQ(sendAllFee(1, 50000), 50000);
    EXPECT_EQ(sendAllFee(56, 200000), 200000);
}

TEST(EvmFeeRules, ContractDataAndMemos) {
    const QString selector = QStringLiteral("0xa9059cbb");
    const QString word(64, u'0');
    const QString nonZero = QString(63, u'0') + u'1';
    EXPECT_FALSE(isValidContractData(QString()));
    EXPECT_FALSE(isValidContractData(QStringLiteral("0x")));
    EXPECT_FALSE(isValidContractData(selector + nonZero));
    EXPECT_FALSE(isValidContractData(selector + word + word));
    EXPECT_TRUE(isValidContractData(selector + word + nonZero));
    EXPECT_TRUE(isValidContractData(QStringLiteral("a9059cbb") + word + QStringLiteral("1")));

    // A memo travels as its UTF-8 bytes, not as character codes.
    EXPECT_EQ(memoCallData(QString()), std::nullopt);
    EXPECT_EQ(memoCallData(QStringLiteral("hi")), QStringLiteral("0x6869"));
    EXPECT_EQ(memoCallData(QStringLiteral("é")), QStringLiteral("0xc3a9"));
    EXPECT_EQ(memoCallData(QStringLiteral("Ā€")), QStringLiteral("0xc480e282ac"));
    EXPECT_EQ(memoCallData(QStringLiteral("💸")), QStringLiteral("0xf09f92b8"));
}
