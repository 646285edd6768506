// The history of a Zcash wallet on the real engine library: the engine reads of a refresh on a new
// account (its own addresses with the receivers of its unified one, no entry yet, a tip of 1 without a
// server) and a refresh bringing the wallet's history to what the engine lists.

#include "wallets/zcash/zcash_mempool_service.h"
#include "wallets/zcash/zcash_wallet.h"
#include "wallets/zcash/zcash_wallet_addresses.h"
#include "wallets/zcash/zcash_wallet_history.h"
#include "wallets/zcash/zcash_wallet_service.h"

#include "core/app_database.h"
#include "core/wallet_info.h"

#include "app_directory_scope.h"
#include "qstring_printer.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <dlfcn.h>

namespace {

using namespace qv;
using namespace qv::zcashwallet;
using qv::test::runTask;

const QString kPhrase =
    QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                   "abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                   "abandon abandon abandon abandon abandon art");

TEST(ZcashHistoryOnTheEngine, ANewAccountReadsItsOwnAddressesAndARefreshDropsWhatTheEngineLacks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(qv::test::useAppDirectory(dir.filePath(QStringLiteral("app"))));
    ASSERT_NE(dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
    initDb();
    ZcashWallet::setEngineDirectory(QStringLiteral(QV_ZENVIK_DIR));
    ZcashWallet::setPassword(QStringLiteral("aGVsbG8td29ybGQtcGFzc3dvcmQtMzItYnl0"));

    ZcashWalletService service;
    auto credentials = std::make_shared<ZcashNewWalletCredentials>();
    credentials->name = QStringLiteral("alice");
    credentials->password = QStringLiteral("pw");
    credentials->walletInfo = WalletInfo::external(WalletBase::idFor(credentials->name, WalletType::zcash),
                                                   credentials->name, WalletType::zcash, false, 0,
                                                   QDateTime::currentDateTime(), QString(), QString(), false);
    credentials->mnemonic = kPhrase;
    credentials->zcashNetwork = 2;
    auto wallet = std::dynamic_pointer_cast<ZcashWallet>(runTask(service.create(credentials, std::nullopt)));
    ASSERT_TRUE(wallet);
    EXPECT_TRUE(ZcashMempoolService::instance().onAccountsChanged)
        << "the engine start installs the refresh hook";

    const ZcashEngineHistory read = runTask(ZcashWallet::runWithCoin<ZcashEngineHistory>(
        wallet->accountId(), [](qv::zenvik::Coin coin) -> QCoro::Task<ZcashEngineHistory> {
            co_return co_await ZcashWalletHistory::readEngine(std::move(coin), {},
                                                              [] { return ZcashWallet::sharedCoin(); });
        }));
    EXPECT_TRUE(read.entries.empty());
    EXPECT_EQ(read.tip, 1u) << "no server: the height query fails";
    ZcashWalletAddresses& book = wallet->zcashAddresses();
    for (const QString& address :
         {book.transparentAddress.get(), book.saplingAddress.get(), book.orchardAddress.get()})
        EXPECT_TRUE(read.owned.contains(address)) << address.toStdString();
    const QString unified = *std::find_if(read.owned.begin(), read.owned.end(), [](const QString& a) {
        return a.startsWith(QStringLiteral("uregtest1"));
    });
    const qv::zenvik::Receivers receivers =
        qv::zenvik::api::account::receiversFromUa(unified.toStdString(), ZcashWallet::sharedCoin());
    for (const auto& receiver : {receivers.taddr, receivers.saddr, receivers.oaddr}) {
        if (receiver) {
            EXPECT_TRUE(read.owned.contains(QString::fromStdString(*receiver))) << *receiver;
        }
    }

    // A row the engine does not list leaves the history at the next refresh.
    auto stale = std::make_shared<ZcashTransactionInfo>(
        Money::zero(wallet->currency()), 0, QDateTime::currentDateTime(), TransactionDirection::incoming,
        Money::zero(wallet->currency()), 0, QStringLiteral("00ff"), true, std::nullopt, QString(),
        ZcashTransactionInfo::Flags{});
    wallet->transactionHistory().transactions.set(QStringLiteral("tx_00ff"), stale);
    runTask(wallet->updateTransactions());
    EXPECT_TRUE(wallet->transactionHistory().transactions.empty());
    EXPECT_TRUE(runTask(wallet->fetchTransactions()).empty());

    runTask(wallet->close(false));
    closeAppDatabase();
    qv::test::leaveAppDirectory();
}

} // namespace
