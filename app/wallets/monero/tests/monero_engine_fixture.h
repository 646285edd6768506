#pragma once
// A folder of the test's own as the application directory with its database, the built Monero library
// bound from the build tree, and native wallets made through it.

#include "app_directory_scope.h"
#include "core/app_database.h"
#include "core/wallet_base.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "wait_until.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/monero_coins.h"
#include "wallets/monero/monero_transaction_history.h"
#include "wallets/monero/monero_wallet_addresses.h"
#include "wallets/monero/monero_wallet_api.h"

#include "wait_until.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>

namespace monero_engine_test {

using namespace qv;
using namespace qv::monero;

// The wallet of the premined regtest chain (made by monero-wallet-rpc): 100 blocks were mined to it.
inline constexpr const char* kWords =
    "unusual itches wipeout tsunami lipstick layout february smelting attire mops woken educated upon "
    "adhesive edgy alley code eccentric syringe already bovine directed rejoices runway itches";
inline constexpr const char* kAddress =
    "44MbreMoKaia5ba4ZifrpGKVepaiZgxQ8QuMZnbqzFhH2Q2g1mT52iyBMPJQ8GHGej5ruuM466wPCYNAemycSaqRJZ229Mf";

// Connects the native wallet to the daemon, trusted, and lets it refresh until it holds the chain up to
// `tip`; `onceConnected` runs between the two (a start height set before connecting would be moved).
// The wallet goes on refreshing.
inline ::testing::AssertionResult synchronise(void* wallet, const QByteArray& daemon, std::uint64_t tip,
                                              const std::function<void()>& onceConnected = {}) {
    if (!DRAZMEL(MONERO_Wallet_init)(wallet, daemon.constData(), 0, "", "", false, false, ""))
        return ::testing::AssertionFailure() << "no connection to " << daemon.toStdString();
    DRAZMEL(MONERO_Wallet_setTrustedDaemon)(wallet, true);
    DRAZMEL(MONERO_Wallet_setAutoRefreshInterval)(wallet, 50);
    if (onceConnected)
        onceConnected();
    DRAZMEL(MONERO_Wallet_startRefresh)(wallet);
    if (!qv::test::waitUntil(
            [&] {
                return DRAZMEL(MONERO_Wallet_synchronized)(wallet) &&
                       DRAZMEL(MONERO_Wallet_blockChainHeight)(wallet) >= tip;
            },
            120000))
        return ::testing::AssertionFailure()
               << "at " << DRAZMEL(MONERO_Wallet_blockChainHeight)(wallet) << " of " << tip;
    return ::testing::AssertionSuccess();
}

class MoneroEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Drazmel::setDirectory(QStringLiteral(QV_DRAZMEL_DIR)); }

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(qv::test::useAppDirectory(m_dir.path()));
        qputenv("HOME", (m_dir.path() + QStringLiteral("/home")).toUtf8());
        initDb();
        resetNodeHeightCache();
        resetStoreBookkeeping();
    }
    void TearDown() override {
        // Stores, coins and history workers started by an engine finish before their wallet is closed.
        qv::test::waitUntil([] {
            return !storeMutex().isLocked() && !coinsMutex().isLocked() && !txHistoryMutex().isLocked();
        });
        for (auto& [path, wallet] : openedWalletsByPath()) {
            clearWalletCaches(path);
            DRAZMEL(MONERO_WalletManager_closeWallet)(walletManager(), wallet, false);
        }
        openedWalletsByPath().clear();
        setCurrentWallet(nullptr);
        closeAppDatabase();
        qv::test::leaveAppDirectory();
    }

    std::shared_ptr<WalletInfo> info(const QString& name, bool isRecovery = false, qint64 restoreHeight = 0,
                                     const QDateTime& date = QDateTime::currentDateTime()) {
        auto record =
            WalletInfo::external(WalletBase::idFor(name, WalletType::monero), name, WalletType::monero,
                                 isRecovery, restoreHeight, date, QString(), QString(), false);
        record->derivationInfo = std::make_shared<DerivationInfo>();
        return record;
    }

    // Registers the native wallet as the service would and makes it current.
    void* adopt(void* wallet, const QString& name) {
        EXPECT_NE(wallet, nullptr);
        EXPECT_EQ(DRAZMEL(MONERO_Wallet_status)(wallet), 0)
            << takeText(DRAZMEL(MONERO_Wallet_errorString)(wallet)).toStdString();
        openedWalletsByPath()[pathForWallet(name, WalletType::monero)] = wallet;
        setCurrentWallet(wallet);
        return wallet;
    }
    void* createWallet(const QString& name) {
        QDir().mkpath(pathForWalletDir(name, WalletType::monero));
        const QByteArray path = pathForWallet(name, WalletType::monero).toUtf8();
        return adopt(
            DRAZMEL(MONERO_WalletManager_createWallet)(walletManager(), path.constData(), "pw", "English", 0),
            name);
    }
    void* restoreWallet(const QString& name, const char* words, std::uint64_t height) {
        QDir().mkpath(pathForWalletDir(name, WalletType::monero));
        const QByteArray path = pathForWallet(name, WalletType::monero).toUtf8();
        return adopt(DRAZMEL(MONERO_WalletManager_recoveryWallet)(walletManager(), path.constData(), "pw",
                                                                  words, 0, height, 1, ""),
                     name);
    }

    QTemporaryDir m_dir;
};

} // namespace monero_engine_test
