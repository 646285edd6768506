// The pool-ratio arithmetic of liquidity deposits and withdrawals on a pool of 1,000 KVN and 10 BNB: the
// counterpart after the KVN tax both ways, the largest pair both balances cover, the withdrawal minima
// and the refusals.

#include "corvane_test_chain.h"

#include "corvane/corvane_exception.h"
#include "corvane/dex_liquidity.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::failureOf;

const BigInt kE18("1000000000000000000");
using Pair = std::pair<BigInt, BigInt>;

DexLpPosition pool(BigInt lpBalance = 0, BigInt lpSupply = 100 * kE18) {
    return {1000 * kE18, 10 * kE18, lpSupply, lpBalance};
}

TEST(DexLiquidity, CounterpartFollowsThePoolRatioAfterTheTax) {
    EXPECT_EQ(lpCounterpart(100 * kE18, true, pool()), 97 * kE18 / 100);
    EXPECT_EQ(lpCounterpart(97 * kE18 / 100, false, pool()), 100 * kE18);
    // The BNB side of a KVN amount is rounded up, the KVN side of a BNB amount truncated.
    EXPECT_EQ(lpCounterpart(1, true, pool()), 1);
    EXPECT_EQ(lpCounterpart(BigInt(1001), true, pool()), 10);
    EXPECT_EQ(lpCounterpart(1, false, pool()), 103);
    for (const DexLpPosition& empty :
         {DexLpPosition{0, 10 * kE18, 1, 0}, DexLpPosition{1000 * kE18, 0, 1, 0}})
        EXPECT_EQ(failureOf([&] { lpCounterpart(kE18, true, empty); }),
                  QStringLiteral("Pool ratio unavailable."));
}

TEST(DexLiquidity, MaxPairIsTheLargestPairBothBalancesCover) {
    EXPECT_EQ(lpMaxPair(100 * kE18, 10 * kE18, true, pool()), Pair(100 * kE18, 97 * kE18 / 100));
    const auto [kvn, bnb] = lpMaxPair(100 * kE18, kE18 / 2, true, pool());
    EXPECT_EQ(bnb, lpCounterpart(kvn, true, pool()));
    EXPECT_LE(bnb, kE18 / 2);
    EXPECT_GT(lpCounterpart(kvn + 1, true, pool()), kE18 / 2);
    EXPECT_LT(kvn, 100 * kE18);
    // Driven by BNB: the KVN it asks fits the KVN balance, one wei of BNB more would not.
    const auto [kvnOfBnb, bnbDriven] = lpMaxPair(50 * kE18, 10 * kE18, false, pool());
    EXPECT_EQ(kvnOfBnb, lpCounterpart(bnbDriven, false, pool()));
    EXPECT_LE(kvnOfBnb, 50 * kE18);
    EXPECT_GT(lpCounterpart(bnbDriven + 1, false, pool()), 50 * kE18);
    for (const auto& [k, b] : {Pair{0, 10 * kE18}, {100 * kE18, 0}})
        for (bool side : {true, false})
            EXPECT_EQ(lpMaxPair(k, b, side, pool()), Pair(BigInt(0), BigInt(0)));
    for (const auto& [k, b] : {Pair{-1, 10}, {10, -1}})
        EXPECT_EQ(failureOf([&] { lpMaxPair(k, b, true, pool()); }), QStringLiteral("Invalid balance."));
}

TEST(DexLiquidity, PositionValuesAndWithdrawalMinima) {
    const DexLpPosition tenth = pool(10 * kE18);
    EXPECT_EQ(tenth.ownedKvn(), 100 * kE18);
    EXPECT_EQ(tenth.ownedBnb(), kE18);
    EXPECT_EQ(tenth.netKvn(), 97 * kE18);
    EXPECT_EQ(DexLpPosition({1, 1, 0, 0}).ownedKvn(), 0);
    // A quarter at 1 %: 25 KVN less the tax and the slippage, 0.25 BNB less the slippage.
    EXPECT_EQ(lpWithdrawalMinimum(tenth, 5 * kE18 / 2, 100),
              Pair(BigInt("24007500000000000000"), BigInt("247500000000000000")));

    struct Case {
        const char* what;
        DexLpPosition position;
        BigInt lp;
        int slippage;
        const char* message;
    };
    const DexLpPosition tiny = pool(99);
    for (const Case& c : {
             Case{"no LP", tenth, 0, 100, "Invalid liquidity withdrawal."},
             Case{"more than held", tenth, 10 * kE18 + 1, 100, "Invalid liquidity withdrawal."},
             Case{"0.01 % of 99 wei truncates to 0", tiny, BigInt(99) * 1 / 10000, 100,
                  "Invalid liquidity withdrawal."},
             Case{"no supply", {0, 0, 0, 5}, 5, 100, "Invalid liquidity withdrawal."},
             Case{"slippage below 0.1 %", tenth, kE18, 9, "Invalid liquidity withdrawal."},
             Case{"slippage above 5 %", tenth, kE18, 501, "Invalid liquidity withdrawal."},
             Case{"BNB share truncates to 0", tiny, 9, 100, "Withdrawal is too small."},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf([&] { lpWithdrawalMinimum(c.position, c.lp, c.slippage); }),
                  QString::fromLatin1(c.message));
    }
}

} // namespace
} // namespace qv
