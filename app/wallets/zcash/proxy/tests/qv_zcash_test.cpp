// The Zcash proxy over the real engine library: registration, a wallet created through the proxy's service
// and credentials, its keys and receive type, and the database password handed over by start-up.

#include "wallets/zcash/proxy/qv_zcash.h"
#include "wallets/zcash/proxy/zcash_proxy_registration.h"

#include "core/app_database.h"
#include "core/wallet_base.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "proxies/proxy_globals.h"
#include "proxies/proxy_guards.h"
#include "settings/proxy_coins.h"
#include "wallets/zcash/zcash_taddress_rotation.h"
#include "wallets/zcash/zcash_wallet.h"
#include "wallets/zcash/zcash_wallet_addresses.h"

#include "app_directory_scope.h"
#include "qstring_printer.h"
#include "run_task.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using namespace qv;
using qv::test::runTask;

const QString kPhrase =
    QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                   "abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                   "abandon abandon abandon abandon abandon art");

class QVZcashTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(qv::test::useAppDirectory(m_dir.filePath(QStringLiteral("app"))));
        ASSERT_NE(dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
        initDb();
        zcashwallet::ZcashWallet::setEngineDirectory(QStringLiteral(QV_ZENVIK_DIR));
        registerZcashProxy();
        registerZcashProxy(); // a second start-up call changes nothing
        ASSERT_NE(qv::zcash(), nullptr);
    }
    void TearDown() override {
        closeAppDatabase();
        qv::test::leaveAppDirectory();
    }
    std::shared_ptr<WalletBase> create(const QString& name) {
        auto credentials = qv::zcash()->createZcashNewWalletCredentials(kPhrase, name, 2, std::nullopt,
                                                                        QStringLiteral("pw"));
        credentials->walletInfo =
            WalletInfo::external(WalletBase::idFor(name, WalletType::zcash), name, WalletType::zcash, false,
                                 0, QDateTime::currentDateTime(), QString(), QString(), false);
        return runTask(qv::zcash()->createZcashWalletService()->create(credentials, std::nullopt));
    }

    QTemporaryDir m_dir;
};

// A Zcash wallet's fee priority is kept in codes of the Monero kind: the one the user chose is read back at
// the next start, and a wallet without one starts at Automatic.
TEST_F(QVZcashTest, StoredFeePrioritiesDecodeAsMoneroCodesWithAutomaticByDefault) {
    const ProxyFeePriorities& decoder = proxyFeePriorities();
    const std::tuple<qint64, const TransactionPriority*> table[] = {
        {0, &MoneroTransactionPriority::automatic()},
        {1, &MoneroTransactionPriority::slow()},
        {3, &MoneroTransactionPriority::fast()},
        {4, &MoneroTransactionPriority::fastest()},
        {9, &MoneroTransactionPriority::medium()},
    };
    for (const auto& [code, expected] : table)
        EXPECT_EQ(decoder.decode(WalletType::zcash, code), expected) << code;
    EXPECT_EQ(decoder.defaultPriority(WalletType::zcash), &MoneroTransactionPriority::automatic());
}

TEST_F(QVZcashTest, AWalletMadeThroughTheProxyShowsItsKeysAndReceiveTypes) {
    qv::zcash()->setDatabasePassword(QStringLiteral("c3RhcnQtdXAtbWFkZS1wYXNzd29yZC0zMmI="));
    std::shared_ptr<WalletBase> wallet = create(QStringLiteral("proxy"));
    ASSERT_TRUE(wallet);
    EXPECT_EQ(wallet->type(), WalletType::zcash);
    EXPECT_TRUE(wallet->isTestnet());

    const QList<QPair<QString, QString>> keys = qv::zcash()->getKeys(*wallet);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0], qMakePair(QStringLiteral("seed"), kPhrase));
    EXPECT_EQ(keys[1].first, QStringLiteral("privateViewKey"));
    EXPECT_TRUE(keys[1].second.startsWith(QStringLiteral("uview"))) << keys[1].second.toStdString();

    const ReceivePageOption selected = qv::zcash()->getSelectedAddressType(*wallet);
    EXPECT_EQ(selected.value, QStringLiteral("Shielded"));
    EXPECT_EQ(selected.description, QStringLiteral("Default (Orchard)"));
    EXPECT_FALSE(qv::zcash()->hasSelectedTransparentAddress(*wallet));
    EXPECT_FALSE(qv::zcash()->ironwoodActive(*wallet));
    EXPECT_FALSE(qv::zcash()->orchardMigratable(*wallet));

    auto& book = dynamic_cast<zcashwallet::ZcashWalletAddresses&>(wallet->walletAddresses());
    const QList<ReceivePageOption> options = book.receivePageOptions();
    ASSERT_EQ(options.size(), 5);
    runTask(qv::zcash()->setAddressType(*wallet, options[4]));
    EXPECT_EQ(qv::zcash()->getSelectedAddressType(*wallet).value, QStringLiteral("Public"));
    EXPECT_EQ(wallet->walletAddresses().address(), book.transparentAddress.get());
    runTask(qv::zcash()->setAddressType(*wallet, options[3]));
    EXPECT_TRUE(qv::zcash()->hasSelectedTransparentAddress(*wallet));
    // The disposable address of the wallet's companion account, and the numbered list of them.
    const std::optional<QString> disposable = runTask(zcashwallet::ZcashTaddressRotation::addressForAccount(
        std::dynamic_pointer_cast<zcashwallet::ZcashWallet>(wallet)->accountId()));
    ASSERT_TRUE(disposable);
    EXPECT_EQ(wallet->walletAddresses().address(), *disposable);
    EXPECT_NE(*disposable, book.transparentAddress.get());
    const auto infos = qv::zcash()->getAddressInfos(*wallet);
    ASSERT_FALSE(infos.isEmpty());
    EXPECT_EQ(infos.front().first, *disposable);
    EXPECT_THROW(runTask(qv::zcash()->setAddressType(*wallet, ReceivePageOption(QStringLiteral("mainnet")))),
                 ProxyTypeError);
}

// The birth height is the engine account's (the restore height given), not the record's.
TEST_F(QVZcashTest, TheBirthHeightIsTheEngineAccountsRestoreHeight) {
    qv::zcash()->setDatabasePassword(QStringLiteral("c3RhcnQtdXAtbWFkZS1wYXNzd29yZC0zMmI="));
    const QString name = QStringLiteral("born");
    auto credentials = qv::zcash()->createZcashRestoreWalletFromSeedCredentials(
        1700, kPhrase, name, 2, std::nullopt, QStringLiteral("pw"));
    credentials->walletInfo =
        WalletInfo::external(WalletBase::idFor(name, WalletType::zcash), name, WalletType::zcash, true, 5,
                             QDateTime::currentDateTime(), QString(), QString(), false);
    std::shared_ptr<WalletBase> wallet =
        runTask(qv::zcash()->createZcashWalletService()->restoreFromSeed(credentials, std::nullopt));
    ASSERT_TRUE(wallet);
    EXPECT_EQ(runTask(qv::zcash()->getBirthHeight(*wallet)), 1700);
}

TEST_F(QVZcashTest, WithoutThePasswordFromStartUpTheWalletIsLockedAndNoDatabaseIsMade) {
    qv::zcash()->setDatabasePassword(std::nullopt);
    try {
        create(QStringLiteral("locked"));
        ADD_FAILURE() << "a wallet was made without the database password";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Zcash wallet locked! Please contact support");
    }
    const QString dir = pathForWalletTypeDir(WalletType::zcash);
    EXPECT_EQ(QDir(dir).entryList({QStringLiteral("zec*")}, QDir::Files), QStringList());
}

} // namespace
