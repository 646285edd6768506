#include "wallets/evm/evm_chain_registry.h"
#include "wallets/evm/tokens/evm_chain_default_tokens.h"
#include "wallets/evm/tokens/token_scam_rules.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::evmchain;

namespace {

const QString kArbitrumUsdt = QStringLiteral("0xFd086bC7CD5C481DCC9C85ebE478A1C0b69FCbb9");

std::shared_ptr<Erc20Token> token(const QString& symbol, const QString& name, const QString& contract) {
    Erc20Token::Args args;
    args.contractAddress = contract;
    args.decimal = 18;
    args.name = name;
    args.symbol = symbol;
    return std::make_shared<Erc20Token>(std::move(args));
}

QString nativeTitleOf(int chainId) {
    EvmChainRegistry::instance().initialize();
    return EvmChainRegistry::instance().getChainConfig(chainId)->nativeCurrency->title();
}

} // namespace

TEST(EvmDefaultTokens, EachChainHasItsRowsWithItsTag) {
    const bool withKvn = !kvnContractAddress().isEmpty();
    const struct {
        int chainId;
        int rows;
        const char* tag;
        int enabled;
    } cases[] = {
        {1, 12, "ETH", 4},    {56, withKvn ? 10 : 9, "BSC", withKvn ? 2 : 1},
        {137, 9, "POL", 5},   {8453, 7, "BASE", 4},
        {42161, 9, "ARB", 6}, {4663, 4, "ROB", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chainId);
        const auto rows = EVMChainDefaultTokens::getDefaultTokensByChainId(c.chainId);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(EVMChainDefaultTokens::getDefaultTokenAddresses(c.chainId).size(), c.rows);
        int enabled = 0;
        for (const auto& row : rows) {
            EXPECT_EQ(row->tag(), QString::fromLatin1(c.tag)) << row->symbol().toStdString();
            EXPECT_EQ(row->title(), row->symbol().toUpper());
            EXPECT_FALSE(row->walletName().has_value());
            enabled += row->enabled() ? 1 : 0;
        }
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(chainTagOf(c.chainId), QString::fromLatin1(c.tag));
    }
    // Each call builds new rows: a caller changing one leaves the table alone.
    auto first = EVMChainDefaultTokens::getDefaultTokensByChainId(1);
    first.front()->setEnabled(false);
    EXPECT_TRUE(EVMChainDefaultTokens::getDefaultTokensByChainId(1).front()->enabled());

    EXPECT_EQ(chainTagOf(10), QStringLiteral("ETH"));
    EXPECT_TRUE(EVMChainDefaultTokens::getDefaultTokensByChainId(10).isEmpty());
    EXPECT_TRUE(EVMChainDefaultTokens::getDefaultTokenAddresses(10).isEmpty());
    EXPECT_TRUE(EVMChainDefaultTokens::getDefaultTokenSymbols(10).isEmpty());
    EXPECT_FALSE(EVMChainDefaultTokens::getDefaultIconPathByAddress(10, kArbitrumUsdt));
    EXPECT_TRUE(EVMChainDefaultTokens::getDefaultGroupsByAddress(10, kArbitrumUsdt).isEmpty());
}

TEST(EvmDefaultTokens, IconsGroupsAndSymbolsAreFoundInAnyLetterCase) {
    // The table hands the mixed-case address out as written, and finds it however it is written.
    EXPECT_TRUE(EVMChainDefaultTokens::getDefaultTokenAddresses(42161).contains(kArbitrumUsdt));
    const auto usdtIcon = currencyTableIconFor(QStringLiteral("usdt"));
    ASSERT_TRUE(usdtIcon);
    for (const QString& written : {kArbitrumUsdt, kArbitrumUsdt.toLower(), kArbitrumUsdt.toUpper()})
        EXPECT_EQ(EVMChainDefaultTokens::getDefaultIconPathByAddress(42161, written), usdtIcon);

    // Its own icon wins over the currency table's; a symbol the table lacks gets none.
    const auto eth = EVMChainDefaultTokens::getDefaultTokensByChainId(1);
    EXPECT_EQ(eth.last()->symbol(), QStringLiteral("XAUT"));
    EXPECT_EQ(eth.last()->iconPath(), QStringLiteral("assets/images/xaut.webp"));
    EXPECT_EQ(eth.first()->iconPath(), currencyTableIconFor(QStringLiteral("USDC")));
    const auto base = EVMChainDefaultTokens::getDefaultTokensByChainId(8453);
    EXPECT_EQ(base.last()->symbol(), QStringLiteral("SPX"));
    EXPECT_FALSE(base.last()->iconPath());
    EXPECT_FALSE(EVMChainDefaultTokens::getDefaultIconPathByAddress(8453, base.last()->contractAddress()));

    const QString usdg = QStringLiteral("0x5FC5360D0400A0FD4F2AF552ADD042D716F1D168");
    EXPECT_EQ(EVMChainDefaultTokens::getDefaultGroupsByAddress(4663, usdg), QStringList{"stablecoin"});
    EXPECT_EQ(EVMChainDefaultTokens::getDefaultIconPathByAddress(4663, usdg),
              QStringLiteral("assets/images/usdg_icon.png"));
    EXPECT_EQ(
        EVMChainDefaultTokens::getDefaultGroupsByAddress(4663, "0xaf3d76f1834a1d425780943c99ea8a608f8a93f9"),
        QStringList{"tokenized_stock"});
    EXPECT_TRUE(
        EVMChainDefaultTokens::getDefaultGroupsByAddress(1, eth.first()->contractAddress()).isEmpty());

    const QStringList bsc = EVMChainDefaultTokens::getDefaultTokenSymbols(56);
    EXPECT_TRUE(bsc.contains(QStringLiteral("USDE")));
    EXPECT_FALSE(bsc.contains(QStringLiteral("USDe")));
}

TEST(EvmTokenScamRules, FlagsLuresAndImpostorsButNotTheTrustedTokens) {
    const QString ethUsdt = QStringLiteral("0xdac17f958d2ee523a2206206994597c13d831ec7");
    const QString bscEth = QStringLiteral("0x2170ed0880ac9a755fd29b2688956bd959f933f8");
    const QString unknown = QStringLiteral("0x1111111111111111111111111111111111111111");
    const struct {
        int chainId;
        const char* symbol;
        const char* name;
        QString contract;
        bool suspicious;
    } cases[] = {
        {1, "FREE", "Claim your tokens", unknown, true},
        {1, "FREE", "CLAIM", unknown, true},
        {1, "FREE", "Free claims", unknown, false},
        {1, "FREE", "reclaimed", unknown, false},
        {1, "RWD", "reward-pool", unknown, true},
        {1, "BOTX", "Botanical", unknown, false},
        // A trusted contract is no shield against a lure in its texts.
        {1, "USDT", "USDT claim", ethUsdt, true},
        {1, "USDT", "Tether visit usdt.com", ethUsdt, true},
        {1, "USDT", "USDT Tether", ethUsdt, false},
        {1, "USDT", "Tether", unknown, true},
        {1, "usdt", "Tether", unknown, true},
        {1, "USD\xD0\xA2", "Tether", unknown, true}, // Cyrillic Т
        {1, "USD\xD0\xA2", "Tether", ethUsdt, false},
        {1, "SOL", "Solana", unknown, true},
        {1, "ETH", "Ether", unknown, true},
        {56, "ETH", "Ethereum", unknown, true},
        {56, "ETH", "Ethereum", bscEth, false},
        {56, "BNB", "BNB", unknown, true},
        {56, "XYZ", "Get it at t.me/x", unknown, true},
        {56, "GIFT", "\xF0\x9F\x8E\x81 for you", unknown, true},
        {56, "AIR", "Airdrop", unknown, true},
        {56, "FINE", "Fine Token", unknown, false},
        {137, "XMR", "Monero", unknown, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.symbol) + " / " + c.name);
        const auto sets = TokenScamCheckSets::forChain(c.chainId);
        const auto t = token(QString::fromUtf8(c.symbol), QString::fromUtf8(c.name), c.contract);
        EXPECT_EQ(isTokenPropertiesSuspicious(*t, nativeTitleOf(c.chainId), sets), c.suspicious);
    }
}
