#include "send/pay_routing/token_lookup.h"

#include "core/app_database.h"
#include "core/erc20_token.h"
#include "core/spl_token.h"
#include "core/tron_token.h"
#include "core/wallet_info.h"

#include "qstring_printer.h"
#include "run_task.h"
#include "send_test_doubles.h"
#include "stub_wallet.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;

const bool kTokenFamilies = test::registerSendDoubles();

const QString usdc = QStringLiteral("0xA0b86991c6218b36c1d19D4a2e9Eb0cE3606eB48");

class StoredTokenLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        openAppDatabase(dir.filePath(QStringLiteral("qova.db")));
        for (const auto& [name, type] :
             std::initializer_list<std::pair<const char*, WalletType>>{{"Matic", WalletType::polygon},
                                                                       {"Main", WalletType::ethereum},
                                                                       {"Sol", WalletType::solana},
                                                                       {"Tr", WalletType::tron}}) {
            test::walletInfoFor(QString::fromLatin1(name), type)->save();
        }
    }
    void TearDown() override { closeAppDatabase(); }

    static void saveErc20(const QString& wallet, int chainId, const QString& contract, bool enabled,
                          const QString& symbol) {
        Erc20Token::Args args;
        args.contractAddress = contract;
        args.decimal = 6;
        args.name = symbol;
        args.symbol = symbol;
        args.chainId = chainId;
        args.walletName = wallet;
        args.enabled = enabled;
        Erc20Token(args).save();
    }

    QTemporaryDir dir;
    StoredTokenLookup lookup;
};

TEST_F(StoredTokenLookupTest, FindsTheUsersTokensOfANetworkIgnoringCase) {
    ASSERT_TRUE(kTokenFamilies);
    saveErc20(QStringLiteral("Main"), 1, usdc, true, QStringLiteral("USDC"));
    saveErc20(QStringLiteral("Matic"), 137, QStringLiteral("0x") + QString(40, QLatin1Char('d')), false,
              QStringLiteral("OFF"));
    saveErc20(QStringLiteral("Matic"), 137, usdc, true, QStringLiteral("USDC.e"));

    SPLToken::Args spl;
    spl.decimal = 6;
    spl.mint = QStringLiteral("usdc");
    spl.mintAddress = QStringLiteral("EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v");
    spl.name = spl.symbol = QStringLiteral("USDC");
    spl.walletName = QStringLiteral("Sol");
    SPLToken(spl).save();

    TronToken::Args trc;
    trc.contractAddress = QStringLiteral("TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t");
    trc.decimal = 6;
    trc.name = trc.symbol = QStringLiteral("USDT");
    trc.walletName = QStringLiteral("Tr");
    TronToken(trc).save();

    const auto onPolygon =
        runTask(lookup.findTokenByAddress(usdc.toUpper().replace("0X", "0x"), WalletType::polygon));
    ASSERT_NE(onPolygon, nullptr);
    EXPECT_EQ(onPolygon->symbol(), QStringLiteral("USDC.e"));
    EXPECT_EQ(std::dynamic_pointer_cast<const Erc20Token>(onPolygon)->chainId(), 137);
    const auto onEthereum = runTask(lookup.findTokenByAddress(usdc.toLower(), WalletType::ethereum));
    ASSERT_NE(onEthereum, nullptr);
    EXPECT_EQ(onEthereum->symbol(), QStringLiteral("USDC"));

    EXPECT_EQ(runTask(lookup.findTokenByAddress(QStringLiteral("0x") + QString(40, QLatin1Char('D')),
                                                WalletType::polygon)),
              nullptr)
        << "a disabled token";
    EXPECT_EQ(runTask(lookup.findTokenByAddress(usdc, WalletType::base)), nullptr)
        << "no token stored on Base";
    EXPECT_EQ(runTask(lookup.findTokenByAddress(QString(), WalletType::polygon)), nullptr);
    EXPECT_EQ(runTask(lookup.findTokenByAddress(usdc, WalletType::bitcoin)), nullptr);

    const auto mint = runTask(lookup.findTokenByAddress(spl.mintAddress.toLower(), WalletType::solana));
    ASSERT_NE(mint, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<const SPLToken>(mint)->walletName(), QStringLiteral("Sol"));
    const auto tether = runTask(lookup.findTokenByAddress(trc.contractAddress.toLower(), WalletType::tron));
    ASSERT_NE(tether, nullptr);
    EXPECT_EQ(tether->symbol(), QStringLiteral("USDT"));
    EXPECT_EQ(runTask(lookup.findTokenByAddress(trc.contractAddress, WalletType::solana)), nullptr);

    // The EVM double's registry lists no chains, so there is nowhere else to look.
    EXPECT_EQ(runTask(lookup.findEvmChainIdForContract(usdc, 1)), std::nullopt);
    EXPECT_EQ(runTask(lookup.findEvmChainIdForContract(QString(), 1)), std::nullopt);
}

} // namespace
} // namespace qv
