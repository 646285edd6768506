// Wallets made, opened, attached and refreshed through the exports alone, on a regtest monerod.

#include "../material.h"
#include "drazmel_library.h"
#include "drazmel_wallet_fixture.h"
#include "monero_regtest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

using namespace drazmel_c_test;
using namespace drazmel_test;

namespace {

TEST_F(DrazmelWalletTest, TheManagerMakesOpensFindsAndClosesWallets) {
    EXPECT_EQ(call<void*>("MONERO_WalletManagerFactory_getWalletManager"), m_manager);
    const std::string path = at("made");
    void* wallet =
        call<void*>("MONERO_WalletManager_createWallet", m_manager, path.c_str(), "secret", "English", 0);
    expectOk(wallet);
    const std::string words = text("MONERO_Wallet_seed", wallet, "");
    EXPECT_EQ(std::count(words.begin(), words.end(), ' '), 24);
    const std::string address = text("MONERO_Wallet_address", wallet, uint64_t{0}, uint64_t{0});
    EXPECT_EQ(text("MONERO_Wallet_path", wallet), path);
    EXPECT_EQ(text("MONERO_Wallet_keysFilename", wallet), path + ".keys");
    EXPECT_EQ(call<int>("MONERO_Wallet_nettype", wallet), 0);
    EXPECT_TRUE(call<bool>("MONERO_Wallet_isDeterministic", wallet));
    EXPECT_FALSE(call<bool>("MONERO_Wallet_watchOnly", wallet));
    EXPECT_EQ(text("MONERO_Wallet_getPassword", wallet), "secret");
    EXPECT_TRUE(call<bool>("MONERO_WalletManager_closeWallet", m_manager, wallet, true));
    EXPECT_EQ(text("MONERO_WalletManager_errorString", m_manager), "");

    EXPECT_TRUE(call<bool>("MONERO_WalletManager_walletExists", m_manager, path.c_str()));
    EXPECT_EQ(text("MONERO_WalletManager_findWallets", m_manager, m_dir.path().c_str(), "|"), path);
    EXPECT_EQ(text("MONERO_WalletManager_findWallets", m_manager, (path + ".keys").c_str(), "|"), "");
    EXPECT_TRUE(call<bool>("MONERO_WalletManager_verifyWalletPassword", m_manager, (path + ".keys").c_str(),
                           "secret", false, uint64_t{1}));
    EXPECT_FALSE(call<bool>("MONERO_WalletManager_verifyWalletPassword", m_manager, (path + ".keys").c_str(),
                            "wrong", false, uint64_t{1}));
    EXPECT_EQ(call<int>("MONERO_WalletManager_queryWalletDevice", m_manager, (path + ".keys").c_str(),
                        "secret", uint64_t{1}),
              0);
    // A keys file that cannot be read or opened reports -1, never a device.
    EXPECT_EQ(call<int>("MONERO_WalletManager_queryWalletDevice", m_manager, at("none.keys").c_str(),
                        "secret", uint64_t{1}),
              -1);
    EXPECT_EQ(call<int>("MONERO_WalletManager_queryWalletDevice", m_manager, (path + ".keys").c_str(),
                        "wrong", uint64_t{1}),
              -1);

    void* refused = call<void*>("MONERO_WalletManager_openWallet", m_manager, path.c_str(), "wrong", 0);
    ASSERT_NE(refused, nullptr);
    EXPECT_NE(call<int>("MONERO_Wallet_status", refused), 0);
    EXPECT_NE(text("MONERO_Wallet_errorString", refused), "");
    call<bool>("MONERO_WalletManager_closeWallet", m_manager, refused, false);

    void* opened = call<void*>("MONERO_WalletManager_openWallet", m_manager, path.c_str(), "secret", 0);
    expectOk(opened);
    EXPECT_EQ(text("MONERO_Wallet_address", opened, uint64_t{0}, uint64_t{0}), address);
    EXPECT_TRUE(call<bool>("MONERO_Wallet_setPassword", opened, "other"));
    EXPECT_EQ(text("MONERO_Wallet_getPassword", opened), "other");
    // A view-only copy beside it, and the options a wallet keeps.
    EXPECT_TRUE(call<bool>("MONERO_Wallet_createWatchOnly", opened, at("watch").c_str(), "w", "English"));
    EXPECT_FALSE(call<bool>("MONERO_Wallet_createWatchOnly", opened, at("watch").c_str(), "w", "English"));
    call<void>("MONERO_Wallet_setDefaultMixin", opened, uint32_t{15});
    EXPECT_EQ(call<uint32_t>("MONERO_Wallet_defaultMixin", opened), 15u);
    call<void>("MONERO_Wallet_setOffline", opened, true);
    EXPECT_TRUE(call<bool>("MONERO_Wallet_isOffline", opened));
    call<void>("MONERO_Wallet_setOffline", opened, false);
    EXPECT_FALSE(call<bool>("MONERO_Wallet_isOffline", opened));
    // An open wallet holds its keys file locked.
    EXPECT_TRUE(call<bool>("MONERO_Wallet_isKeysFileLocked", opened));
    EXPECT_FALSE(call<bool>("MONERO_Wallet_lockKeysFile", opened));
    EXPECT_TRUE(call<bool>("MONERO_Wallet_unlockKeysFile", opened));
    EXPECT_FALSE(call<bool>("MONERO_Wallet_isKeysFileLocked", opened));
    EXPECT_TRUE(call<bool>("MONERO_Wallet_lockKeysFile", opened));
    EXPECT_TRUE(call<bool>("MONERO_WalletManager_closeWallet", m_manager, opened, true));

    // No device is attached: the wallet comes back carrying the failure.
    void* device = call<void*>("MONERO_WalletManager_createWalletFromDevice", m_manager, at("device").c_str(),
                               "", 0, "Trezor", uint64_t{0}, "", "", "", uint64_t{1});
    ASSERT_NE(device, nullptr);
    EXPECT_NE(call<int>("MONERO_Wallet_status", device), 0);
    EXPECT_NE(text("MONERO_Wallet_errorString", device), "");
    call<bool>("MONERO_WalletManager_closeWallet", m_manager, device, false);

    // A null wallet closes nothing and leaves the manager's error alone.
    EXPECT_FALSE(
        call<bool>("MONERO_WalletManager_closeWallet", m_manager, static_cast<void*>(nullptr), false));
    EXPECT_EQ(text("MONERO_WalletManager_errorString", m_manager), "");
}

TEST_F(DrazmelWalletTest, RestoresGiveTheKnownWalletAndItsKeys) {
    void* recovered = call<void*>("MONERO_WalletManager_recoveryWallet", m_manager, at("words").c_str(), "",
                                  kWords, 0, uint64_t{0}, uint64_t{0}, "");
    expectOk(recovered);
    EXPECT_EQ(text("MONERO_Wallet_address", recovered, uint64_t{0}, uint64_t{0}), kAddress);
    EXPECT_EQ(text("MONERO_Wallet_secretViewKey", recovered), kViewKey);
    EXPECT_EQ(text("MONERO_Wallet_secretSpendKey", recovered), kSpendKey);
    EXPECT_EQ(text("MONERO_Wallet_publicViewKey", recovered).size(), 64u);
    EXPECT_EQ(text("MONERO_Wallet_publicSpendKey", recovered).size(), 64u);
    EXPECT_EQ(text("MONERO_Wallet_publicMultisigSignerKey", recovered), "");
    EXPECT_EQ(text("MONERO_Wallet_integratedAddress", recovered, kPaymentId), kIntegrated);
    EXPECT_EQ(text("MONERO_Wallet_integratedAddress", recovered, std::string(64, 'a').c_str()), "");
    EXPECT_EQ(text("MONERO_Wallet_getPolyseed", recovered, "any"), "");
    // Indices keep their low 32 bits.
    EXPECT_EQ(text("MONERO_Wallet_address", recovered, uint64_t{1} << 32, uint64_t{0}), kAddress);
    EXPECT_NE(text("MONERO_Wallet_address", recovered, uint64_t{0}, uint64_t{1}), kAddress);
    call<void>("MONERO_Wallet_setSeedLanguage", recovered, "English");
    EXPECT_EQ(text("MONERO_Wallet_getSeedLanguage", recovered), "English");
    EXPECT_TRUE(call<bool>("MONERO_WalletManager_closeWallet", m_manager, recovered, false));

    // The rounds passed are not used: the wallet opens with one pass.
    void* fromKeys = call<void*>("MONERO_WalletManager_createWalletFromKeys", m_manager, at("keys").c_str(),
                                 "pw", "English", 0, uint64_t{0}, kAddress, kViewKey, kSpendKey, uint64_t{5});
    expectOk(fromKeys);
    EXPECT_TRUE(call<bool>("MONERO_WalletManager_closeWallet", m_manager, fromKeys, true));
    void* reopened = call<void*>("MONERO_WalletManager_openWallet", m_manager, at("keys").c_str(), "pw", 0);
    expectOk(reopened);
    EXPECT_EQ(text("MONERO_Wallet_address", reopened, uint64_t{0}, uint64_t{0}), kAddress);
    EXPECT_TRUE(call<bool>("MONERO_WalletManager_closeWallet", m_manager, reopened, false));

    void* fromSpendKey =
        call<void*>("MONERO_WalletManager_createDeterministicWalletFromSpendKey", m_manager,
                    at("spend").c_str(), "", "English", 0, uint64_t{0}, kSpendKey, uint64_t{1});
    expectOk(fromSpendKey);
    EXPECT_EQ(text("MONERO_Wallet_seed", fromSpendKey, ""), kWords);
    EXPECT_TRUE(call<bool>("MONERO_WalletManager_closeWallet", m_manager, fromSpendKey, false));

    const std::string polyseed = text("MONERO_Wallet_createPolyseed", "English");
    void* fromPolyseed =
        call<void*>("MONERO_WalletManager_createWalletFromPolyseed", m_manager, at("poly").c_str(), "", 0,
                    polyseed.c_str(), "", true, uint64_t{0}, uint64_t{1});
    expectOk(fromPolyseed);
    EXPECT_EQ(text("MONERO_Wallet_getPolyseed", fromPolyseed, "one"), polyseed);
    EXPECT_EQ(text("MONERO_Wallet_getPolyseed", fromPolyseed, "two"), polyseed);
    void* again = call<void*>("MONERO_WalletManager_createWalletFromPolyseed", m_manager, at("poly2").c_str(),
                              "", 0, polyseed.c_str(), "", true, uint64_t{123456}, uint64_t{1});
    expectOk(again);
    EXPECT_EQ(text("MONERO_Wallet_address", again, uint64_t{0}, uint64_t{0}),
              text("MONERO_Wallet_address", fromPolyseed, uint64_t{0}, uint64_t{0}));
    EXPECT_TRUE(call<bool>("MONERO_WalletManager_closeWallet", m_manager, fromPolyseed, false));
    EXPECT_TRUE(call<bool>("MONERO_WalletManager_closeWallet", m_manager, again, false));
}

TEST_F(DrazmelWalletTest, ARecoveredWalletRefreshesOnTheNodeAndItsListenerHearsIt) {
    qv::test::MoneroRegtest node(m_dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
    const uint64_t tip = node.rpc("get_block_count")["count"];

    void* wallet = call<void*>("MONERO_WalletManager_recoveryWallet", m_manager, at("w").c_str(), "", kWords,
                               0, uint64_t{0}, uint64_t{0}, "");
    expectOk(wallet);
    void* listener = call<void*>("MONERO_qv_getWalletListener", wallet);
    EXPECT_EQ(call<uint64_t>("MONERO_qv_WalletListener_height", listener), 0u);
    EXPECT_FALSE(call<bool>("MONERO_qv_WalletListener_isNewTransactionExist", listener));
    EXPECT_FALSE(call<bool>("MONERO_qv_WalletListener_isNeedToRefresh", listener));

    call<void>("MONERO_Wallet_setRecoveringFromSeed", wallet, true);
    call<void>("MONERO_Wallet_setRefreshFromBlockHeight", wallet, uint64_t{0});
    const std::string daemon = node.rpcAddress();
    ASSERT_TRUE(call<bool>("MONERO_Wallet_init", wallet, daemon.c_str(), uint64_t{0}, "", "ignored", false,
                           false, ""));
    EXPECT_TRUE(call<bool>("MONERO_Wallet_trustedDaemon", wallet));
    EXPECT_EQ(call<uint64_t>("MONERO_Wallet_daemonBlockChainHeight", wallet), 0u);
    EXPECT_EQ(call<uint64_t>("MONERO_Wallet_getRefreshFromBlockHeight", wallet), 0u);
    call<void>("MONERO_Wallet_setTrustedDaemon", wallet, true);
    const std::string logs = at("logs/wallet.log");
    call<void>("MONERO_Wallet_init3", static_cast<void*>(nullptr), "drazmel_c_api_tests", "wallet",
               logs.c_str(), false);
    EXPECT_TRUE(call<bool>("MONERO_Wallet_connectToDaemon", wallet));
    EXPECT_EQ(call<int>("MONERO_Wallet_connected", wallet), 1);

    call<void>("MONERO_Wallet_setAutoRefreshInterval", wallet, 120000);
    EXPECT_EQ(call<int>("MONERO_Wallet_autoRefreshInterval", wallet), 60000);
    call<void>("MONERO_Wallet_setAutoRefreshInterval", wallet, 50);
    call<void>("MONERO_Wallet_startRefresh", wallet);
    ASSERT_TRUE(waitFor([&] {
        return call<bool>("MONERO_Wallet_synchronized", wallet) &&
               call<uint64_t>("MONERO_Wallet_blockChainHeight", wallet) >= tip;
    }));
    EXPECT_TRUE(waitFor([&] { return call<bool>("MONERO_qv_WalletListener_isNeedToRefresh", listener); }));
    call<void>("MONERO_qv_WalletListener_resetNeedToRefresh", listener);
    EXPECT_FALSE(call<bool>("MONERO_qv_WalletListener_isNeedToRefresh", listener));
    call<void>("MONERO_qv_WalletListener_resetIsNewTransactionExist", listener);
    EXPECT_EQ(call<uint64_t>("MONERO_qv_WalletListener_height", listener), tip - 1);

    // The manager's own daemon connection answers its queries.
    call<void>("MONERO_WalletManager_setDaemonAddress", m_manager, daemon.c_str());
    EXPECT_EQ(call<uint64_t>("MONERO_WalletManager_blockchainHeight", m_manager), tip);
    EXPECT_GE(call<uint64_t>("MONERO_WalletManager_blockchainTargetHeight", m_manager), tip);
    EXPECT_EQ(call<uint64_t>("MONERO_WalletManager_blockTarget", m_manager), 120u);
    EXPECT_GT(call<uint64_t>("MONERO_WalletManager_networkDifficulty", m_manager), 0u);
    EXPECT_FALSE(call<bool>("MONERO_WalletManager_isMining", m_manager));
    EXPECT_EQ(call<double>("MONERO_WalletManager_miningHashRate", m_manager), 0.0);
    EXPECT_TRUE(call<bool>("MONERO_Wallet_useForkRules", wallet, uint8_t{1}, int64_t{0}));

    EXPECT_EQ(call<uint64_t>("MONERO_Wallet_daemonBlockChainHeight", wallet), tip);
    EXPECT_GE(call<uint64_t>("MONERO_Wallet_daemonBlockChainTargetHeight", wallet), tip);
    const uint64_t balance = call<uint64_t>("MONERO_Wallet_balance", wallet, uint32_t{0});
    EXPECT_GT(balance, 0u);
    EXPECT_LE(call<uint64_t>("MONERO_Wallet_unlockedBalance", wallet, uint32_t{0}), balance);
    EXPECT_EQ(call<uint64_t>("MONERO_Wallet_balance", wallet, uint32_t{1}), 0u);
    EXPECT_GT(call<uint64_t>("MONERO_Wallet_estimateBlockChainHeight", wallet), 0u);

    // A rescan with the next pass of the refresh thread scans the chain again to its tip.
    call<void>("MONERO_qv_WalletListener_resetNeedToRefresh", listener);
    call<void>("MONERO_Wallet_rescanBlockchainAsync", wallet);
    EXPECT_TRUE(waitFor([&] { return call<bool>("MONERO_qv_WalletListener_isNeedToRefresh", listener); }));
    EXPECT_TRUE(waitFor([&] { return call<uint64_t>("MONERO_Wallet_blockChainHeight", wallet) >= tip; }));
    EXPECT_EQ(call<uint64_t>("MONERO_Wallet_balance", wallet, uint32_t{0}), balance);
    call<void>("MONERO_qv_WalletListener_resetIsNewTransactionExist", listener);

    // A store during automatic refresh leaves it on: passes go on afterwards.
    ASSERT_TRUE(call<bool>("MONERO_Wallet_store", wallet, ""));
    EXPECT_TRUE(waitFor([&] { return call<bool>("MONERO_qv_WalletListener_isNeedToRefresh", listener); }));

    // Asking again gives the wallet's one listener, which goes on hearing its events.
    void* second = call<void*>("MONERO_qv_getWalletListener", wallet);
    EXPECT_EQ(second, listener);
    call<void>("MONERO_qv_WalletListener_resetNeedToRefresh", second);
    // Blocks that pay the synchronised wallet: the money events set the flag until it is reset.
    node.generateBlocks(2, kAddress);
    ASSERT_TRUE(
        waitFor([&] { return call<uint64_t>("MONERO_qv_WalletListener_height", second) == tip + 1; }));
    EXPECT_TRUE(
        waitFor([&] { return call<bool>("MONERO_qv_WalletListener_isNewTransactionExist", second); }));
    EXPECT_TRUE(call<bool>("MONERO_qv_WalletListener_isNewTransactionExist", second));
    call<void>("MONERO_qv_WalletListener_resetIsNewTransactionExist", second);
    EXPECT_FALSE(call<bool>("MONERO_qv_WalletListener_isNewTransactionExist", second));
    EXPECT_TRUE(call<bool>("MONERO_Wallet_refresh", wallet));
    call<void>("MONERO_Wallet_pauseRefresh", wallet);
    call<void>("MONERO_Wallet_stop", wallet);
    EXPECT_TRUE(call<bool>("MONERO_WalletManager_closeWallet", m_manager, wallet, true));
}

} // namespace
