#include "wallets/tron/proxy/qv_tron.h"

#include "core/app_database.h"
#include "core/wallet_info.h"
#include "proxies/proxy_guards.h"
#include "wallets/tron/tron_endpoints.h"
#include "wallets/tron/tron_transaction_info.h"
#include "wallets/tron/tron_wallet.h"
#include "wallets/tron/tron_wallet_service.h"

#include "app_directory_scope.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "tron_node/tron_fake_node.h"
#include "wait_until.h"

#include <QJsonArray>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qv::test::runTask;

const QString kAbandon = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
const QString kAbandonAddress = QStringLiteral("TUEZSdKsoDHQMeZwihtdoBiN46zxhGWYdH");
const QString kAbandonKey =
    QStringLiteral("b5a4cea271ff424d7c31dc12a3e43e401df7a40d7412a15750f3f0b6b5449a28");

class QVTronTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(qv::test::useAppDirectory(m_dir.path()));
        initDb();
    }
    void TearDown() override {
        m_wallets.clear();
        closeAppDatabase();
        qv::test::leaveAppDirectory();
    }
    std::shared_ptr<WalletBase> made(std::shared_ptr<WalletCredentials> credentials, bool fromKey = false) {
        credentials->walletInfo = WalletInfo::external(
            WalletBase::idFor(credentials->name, WalletType::tron), credentials->name, WalletType::tron,
            false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
        auto service = proxy.createTronWalletService(false);
        auto wallet = fromKey ? runTask(service->restoreFromKeys(credentials, std::nullopt))
                              : runTask(service->restoreFromSeed(credentials, std::nullopt));
        m_wallets.push_back(wallet);
        return wallet;
    }

    QTemporaryDir m_dir;
    QVTron proxy;
    std::vector<std::shared_ptr<WalletBase>> m_wallets;
};

TEST_F(QVTronTest, TheLifecycleCreatesAndRestoresThroughTheProxy) {
    auto service = proxy.createTronWalletService(false);
    EXPECT_EQ(service->getType(), WalletType::tron);
    auto fresh = proxy.createTronNewWalletCredentials(std::nullopt, QStringLiteral("new"), std::nullopt,
                                                      QStringLiteral("pw"));
    fresh->walletInfo = WalletInfo::external(WalletBase::idFor(QStringLiteral("new"), WalletType::tron),
                                             QStringLiteral("new"), WalletType::tron, false, 0,
                                             QDateTime::currentDateTime(), QString(), QString(), false);
    auto created = runTask(service->create(fresh, std::nullopt));
    EXPECT_EQ(created->seed().split(u' ').size(), 12);
    EXPECT_TRUE(proxy.getAddress(*created).startsWith(u'T'));

    auto seeded = made(proxy.createTronRestoreWalletFromSeedCredentials(kAbandon, QStringLiteral("seed"),
                                                                        QString(), QStringLiteral("pw")));
    EXPECT_EQ(proxy.getAddress(*seeded), kAbandonAddress);
    auto keyed = made(
        proxy.createTronRestoreWalletFromPrivateKey(QStringLiteral("key"), QStringLiteral("pw"), kAbandonKey),
        true);
    EXPECT_EQ(proxy.getAddress(*keyed), kAbandonAddress);
    EXPECT_EQ(proxy.walletTokens(*keyed).size(), 12);
}

TEST_F(QVTronTest, TokensAreFoundExactlyAndAssetsBySymbolInAnyCase) {
    auto wallet = made(proxy.createTronRestoreWalletFromSeedCredentials(kAbandon, QStringLiteral("tokens"),
                                                                        std::nullopt, QStringLiteral("pw")));
    const QString usdt = QStringLiteral("TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t");
    EXPECT_TRUE(proxy.isTokenAlreadyAdded(*wallet, usdt));
    EXPECT_FALSE(proxy.isTokenAlreadyAdded(*wallet, usdt.toLower()));
    EXPECT_EQ(proxy.getDefaultTokenSymbols().size(), 12);
    EXPECT_EQ(proxy.getDefaultTokenContractAddresses().first(), usdt);

    const auto row = [](const QString& symbol) {
        tronwallet::TronTransactionInfo info;
        info.setAmount(Money::fromInt(1, tronwallet::TronTransactionInfo::plainCurrency(symbol, 6)));
        return info;
    };
    const auto found = proxy.assetOfTransaction(*wallet, row(QStringLiteral("usdt")));
    ASSERT_TRUE(std::dynamic_pointer_cast<const TronToken>(found));
    EXPECT_EQ(std::dynamic_pointer_cast<const TronToken>(found)->contractAddress(), usdt);
    EXPECT_EQ(proxy.assetOfTransaction(*wallet, row(QStringLiteral("TRX"))),
              CryptoCurrency::deserialize(currency_raw::trx));
    // No token of that symbol: the transaction's own currency.
    const tronwallet::TronTransactionInfo unknown = row(QStringLiteral("NOPE"));
    EXPECT_EQ(proxy.assetOfTransaction(*wallet, unknown), unknown.amount().currency());

    // The send flow's entry is outgoing and pending whatever it is given.
    const auto entry = proxy.getTransactionInfo(
        Money::fromInt(5, CryptoCurrency::deserialize(currency_raw::trx)), QDateTime::currentDateTime(),
        TransactionDirection::incoming, Money::fromInt(1, CryptoCurrency::deserialize(currency_raw::trx)),
        QStringLiteral("abc"), false);
    EXPECT_EQ(entry->direction(), TransactionDirection::outgoing);
    EXPECT_TRUE(entry->isPending());
    EXPECT_EQ(proxy.getTronBase58AddressFromHex(QStringLiteral("41c8599111f29c1e1e061265b4af93ea1f274ad78a")),
              kAbandonAddress);
    EXPECT_THROW(proxy.getTronBase58AddressFromHex(QStringLiteral("nothing")), std::exception);
}

TEST_F(QVTronTest, SwitchingTronGridOnReadsTheHistoryAtOnceAndRestartsTheTimer) {
    qv::test::TronFakeNode node;
    tronwallet::TronEndpoints::replace({QStringLiteral("http://") + node.hostPort(), QString(), QString()});
    auto wallet = made(proxy.createTronRestoreWalletFromSeedCredentials(kAbandon, QStringLiteral("grid"),
                                                                        std::nullopt, QStringLiteral("pw")));
    auto& engine = static_cast<tronwallet::TronWallet&>(*wallet);
    const auto explorerReads = [&] {
        int n = 0;
        for (const QJsonValue& r :
             node.state()[QStringLiteral("ledger")][QStringLiteral("requests")].toArray())
            n += r[QStringLiteral("path")].toString().startsWith(QStringLiteral("/v1/accounts/")) ? 1 : 0;
        return n;
    };

    // Off: nothing is read and no timer starts.
    proxy.updateTronGridUsageState(*wallet, false);
    EXPECT_FALSE(engine.hasTransactionUpdateTimer());
    EXPECT_FALSE(engine.hasBackgroundWork());
    EXPECT_EQ(explorerReads(), 0);

    // On: both lists are read at once, and the refresh timer runs.
    proxy.updateTronGridUsageState(*wallet, true);
    EXPECT_TRUE(engine.hasTransactionUpdateTimer());
    ASSERT_TRUE(qv::test::waitUntil([&] { return !engine.hasBackgroundWork(); }));
    EXPECT_EQ(explorerReads(), 2);
    runTask(wallet->close(false));
    EXPECT_FALSE(engine.hasTransactionUpdateTimer());
    tronwallet::TronEndpoints::replace({});
}

} // namespace
