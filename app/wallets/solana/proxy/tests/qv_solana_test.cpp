// The Solana proxy over a real engine: the lifecycle's credentials make and restore wallets, and the token
// answers the send and token pages read.
#include "wallets/solana/proxy/qv_solana.h"

#include "core/app_database.h"
#include "core/wallet_info.h"
#include "proxies/proxy_guards.h"
#include "wallets/solana/solana_wallet.h"

#include "app_directory_scope.h"
#include "qstring_printer.h"
#include "run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qv::test::runTask;

const QString kAbandon = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
const QString kAbandonAddress = QStringLiteral("HAgk14JpMQLgt6rVgv7cBQFJWFto5Dqxi472uT3DKpqk");
const QString kUsdcMint = QStringLiteral("EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v");

class QVSolanaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(qv::test::useAppDirectory(m_dir.path()));
        initDb();
    }
    void TearDown() override {
        closeAppDatabase();
        qv::test::leaveAppDirectory();
    }
    static void attach(WalletCredentials& credentials) {
        credentials.walletInfo = WalletInfo::external(
            WalletBase::idFor(credentials.name, WalletType::solana), credentials.name, WalletType::solana,
            false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
    }

    QTemporaryDir m_dir;
    QVSolana proxy;
};

TEST_F(QVSolanaTest, TheLifecycleCredentialsMakeAndRestoreWallets) {
    auto service = proxy.createSolanaWalletService(false);
    auto made = proxy.createSolanaNewWalletCredentials(kAbandon, QStringLiteral("made"), std::nullopt,
                                                       QStringLiteral("pw"));
    attach(*made);
    auto wallet = runTask(service->create(made, std::nullopt));
    EXPECT_EQ(proxy.getPublicKey(*wallet), kAbandonAddress);

    auto fromKey = proxy.createSolanaRestoreWalletFromPrivateKey(QStringLiteral("key"), QStringLiteral("pw"),
                                                                 *wallet->privateKey());
    attach(*fromKey);
    auto restored = runTask(service->restoreFromKeys(fromKey, std::nullopt));
    EXPECT_EQ(proxy.getPublicKey(*restored), kAbandonAddress);
    EXPECT_TRUE(proxy.isTokenAlreadyAdded(*restored, kUsdcMint));
    EXPECT_FALSE(proxy.isTokenAlreadyAdded(*restored, kAbandonAddress));
    EXPECT_EQ(proxy.walletTokens(*restored).size(), proxy.getDefaultSPLTokens().size());

    // The send flow's entry is outgoing and pending whatever it is given.
    const auto sol = solCurrency();
    auto entry = proxy.getTransactionInfo(Money::fromInt(5, sol), QDateTime::currentDateTime(),
                                          TransactionDirection::incoming, Money::fromInt(5000, sol),
                                          QString(), QStringLiteral("sig"), false, QString());
    EXPECT_EQ(entry->id(), QStringLiteral("sig"));
    EXPECT_TRUE(entry->isPending());
    EXPECT_EQ(entry->direction(), TransactionDirection::outgoing);
    EXPECT_EQ(proxy.assetOfTransaction(*restored, *entry), sol);
}

TEST_F(QVSolanaTest, TokenAddressesAndAddressLengths) {
    std::shared_ptr<SPLToken> usdc;
    for (const auto& token : proxy.getDefaultSPLTokens())
        if (token->symbol() == QStringLiteral("USDC"))
            usdc = token;
    ASSERT_TRUE(usdc);
    EXPECT_EQ(proxy.getTokenAddress(*usdc), kUsdcMint);
    EXPECT_TRUE(proxy.getDefaultTokenContractAddresses().contains(kUsdcMint));
    EXPECT_TRUE(proxy.getDefaultTokenSymbols().contains(QStringLiteral("BONK")));
    EXPECT_THROW(proxy.getTokenAddress(*solCurrency()), ProxyTypeError);
    const auto lengths = proxy.getValidationLength(*usdc);
    ASSERT_TRUE(lengths);
    EXPECT_EQ(lengths->front(), 32);
    EXPECT_EQ(lengths->back(), 44);
    EXPECT_EQ(lengths->size(), 13);
    EXPECT_FALSE(proxy.getValidationLength(*solCurrency()));
}

} // namespace
