// The SOL balance as the wallet file keeps it.
#include "wallets/solana/client/solana_wallet_client.h"
#include "wallets/solana/solana_balance.h"

#include "core/qova_exception.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;

TEST(SolanaBalanceJson, WholeSolTextRoundTripsAndUnreadableAmountsReadAsZero) {
    const SolanaBalance balance(lamports(1'234'567'891));
    EXPECT_EQ(balance.toJSON(), QStringLiteral("{\"balance\":\"1.234567891\"}"));
    const auto back = SolanaBalance::fromJSON(balance.toJSON());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->balance(), lamports(1'234'567'891));
    EXPECT_EQ(back->frozen(), lamports(0));

    EXPECT_FALSE(SolanaBalance::fromJSON(std::nullopt));
    for (const char* zero :
         {"{}", "{\"balance\":\"lots\"}", "{\"balance\":\"1.0000000001\"}", "{\"balance\":null}"}) {
        SCOPED_TRACE(zero);
        const auto read = SolanaBalance::fromJSON(QString::fromLatin1(zero));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->balance(), lamports(0));
    }
    EXPECT_THROW((void)SolanaBalance::fromJSON(QStringLiteral("[1]")), FormatException);
    EXPECT_THROW((void)SolanaBalance::fromJSON(QStringLiteral("not json")), FormatException);
}

} // namespace
