// Wallets attached to a real regtest monerod: where they start scanning, what they find, their refresh
// thread, reads from another thread during a refresh, and a node that speaks TLS only.

#include "layer_fixtures.h"
#include "material.h"
#include "monero_regtest.h"
#include "pass_counter.h"
#include "test_certificate.h"
#include "wallet.h"
#include "wallet_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Monero::Wallet;
using Monero::WalletManagerFactory;
using namespace drazmel_test;

namespace {

class MoneroRefreshRegtest : public WalletFolderTest {};

TEST_F(MoneroRefreshRegtest, ARecoveredWalletFindsItsMinedFundsAsTheIndependentWalletDoes) {
    qv::test::MoneroRegtest node(m_dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
    const uint64_t tip = node.rpc("get_block_count")["count"];

    Wallet* wallet = m_manager->recoveryWallet(at("w"), "", kWords, Monero::MAINNET, 0, 1, "");
    ASSERT_TRUE(wallet->init(node.rpcAddress())) << wallet->errorString();
    EXPECT_TRUE(wallet->trustedDaemon());
    // No connection check yet: the daemon heights read 0 without asking.
    EXPECT_EQ(wallet->daemonBlockChainHeight(), 0u);
    EXPECT_EQ(wallet->getRefreshFromBlockHeight(), 0u);

    PassCounter passes;
    ASSERT_TRUE(synchronise(wallet, passes, tip));
    EXPECT_EQ(wallet->blockChainHeight(), tip);
    EXPECT_EQ(wallet->daemonBlockChainHeight(), tip);

    qv::test::MoneroWalletRpc rpc(m_dir.path(), node.rpcAddress());
    ASSERT_TRUE(rpc.started()) << rpc.error();
    rpc.rpc("restore_deterministic_wallet",
            {{"filename", "there"}, {"password", ""}, {"seed", kWords}, {"restore_height", 0}});
    rpc.rpc("refresh", {{"start_height", 0}});
    const auto there = rpc.rpc("get_balance", {{"account_index", 0}});
    EXPECT_GT(wallet->balance(0), 0u);
    EXPECT_EQ(wallet->balance(0), there["balance"].get<uint64_t>());
    EXPECT_EQ(wallet->unlockedBalance(0), there["unlocked_balance"].get<uint64_t>());

    // A store keeps automatic refresh on: passes go on after it.
    wallet->setListener(&passes);
    wallet->startRefresh();
    ASSERT_TRUE(wallet->store("")) << wallet->errorString();
    const int before = passes.passes();
    EXPECT_TRUE(passes.waitForPass(before + 2));
    EXPECT_TRUE(m_manager->closeWallet(wallet, false));
}

TEST_F(MoneroRefreshRegtest, ANewWalletStartsAtTheTipAndARecoveringOneAtItsHeight) {
    qv::test::MoneroRegtest node(m_dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
    const uint64_t tip = node.rpc("get_block_count")["count"];

    Wallet* created = m_manager->createWallet(at("new"), "", "English", Monero::MAINNET);
    ASSERT_TRUE(created->init(node.rpcAddress()));
    EXPECT_EQ(created->getRefreshFromBlockHeight(), tip);
    Wallet* recovering = m_manager->recoveryWallet(at("old"), "", kWords, Monero::MAINNET, 12, 1, "");
    ASSERT_TRUE(recovering->init(node.rpcAddress()));
    EXPECT_EQ(recovering->getRefreshFromBlockHeight(), 12u);

    // A remote address is not trusted, whatever was set before; a recovering wallet does not dial it.
    recovering->setTrustedDaemon(true);
    ASSERT_TRUE(recovering->init("192.0.2.1:18081"));
    EXPECT_FALSE(recovering->trustedDaemon());
    for (Wallet* each : {created, recovering})
        EXPECT_TRUE(m_manager->closeWallet(each, false));
}

TEST_F(MoneroRefreshRegtest, ReadsFromAnotherThreadDuringARefreshWaitForABatchAtMost) {
    qv::test::MoneroRegtest node(m_dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
    Wallet* wallet = m_manager->recoveryWallet(at("w"), "", kWords, Monero::MAINNET, 0, 1, "");
    ASSERT_TRUE(wallet->init(node.rpcAddress()));

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<uint64_t> lastHeight{0};
    std::atomic<bool> heightWentBack{false};
    std::thread reader([&] {
        while (!done) {
            const uint64_t height = wallet->blockChainHeight();
            if (height < lastHeight)
                heightWentBack = true;
            lastHeight = height;
            (void)wallet->balance(0);
            (void)wallet->unlockedBalance(0);
            (void)wallet->address(0, 0);
            (void)wallet->daemonBlockChainHeight();
            ++reads;
        }
    });
    PassCounter passes;
    const bool synchronised = synchronise(wallet, passes);
    done = true;
    reader.join();
    ASSERT_TRUE(synchronised);
    EXPECT_GT(reads, 1);
    EXPECT_FALSE(heightWentBack);
    EXPECT_GT(wallet->balance(0), 0u);
    EXPECT_TRUE(m_manager->closeWallet(wallet, false));
}

TEST_F(MoneroRefreshRegtest, AStreamOfReadsFromOtherThreadsDoesNotKeepTheRefreshFromTheTip) {
    qv::test::MoneroRegtest node(m_dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
    // Every block of the scan is a chance for the readers to stop it.
    const uint64_t tip = node.rpc("get_block_count")["count"];
    Wallet* wallet = m_manager->recoveryWallet(at("w"), "", kWords, Monero::MAINNET, 0, 1, "");
    ASSERT_TRUE(wallet->init(node.rpcAddress()));

    // Readers that wait for the wallet's data, one right after the other, with no pause between them.
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!done) {
                (void)wallet->numSubaddressAccounts();
                (void)wallet->getSubaddressLabel(0, 0);
                (void)wallet->address(0, 0);
                ++reads;
            }
        });
    PassCounter passes;
    const bool synchronised = synchronise(wallet, passes, tip);
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    ASSERT_TRUE(synchronised) << "at " << wallet->blockChainHeight() << " of " << tip;
    EXPECT_EQ(wallet->blockChainHeight(), tip);
    EXPECT_GT(reads, 4);
    EXPECT_TRUE(m_manager->closeWallet(wallet, false));
}

TEST_F(MoneroRefreshRegtest, ANodeMarkedSslIsReachedOverTlsOnly) {
    const auto made = qv::test::makeSelfSignedCertificate(QStringList{QStringLiteral("IP:127.0.0.1")});
    const std::string certificate = at("node.crt");
    const std::string key = at("node.key");
    std::ofstream(certificate) << made.certificate.toPem().toStdString();
    std::ofstream(key) << made.key.toPem().toStdString();
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
    setenv("SSL_CERT_FILE", certificate.c_str(), 1);

    fs::create_directories(at("tls"));
    fs::create_directories(at("plain"));
    const qv::test::MoneroTls tls{certificate, key};
    qv::test::MoneroRegtest tlsNode(at("tls"), false, &tls);
    ASSERT_TRUE(tlsNode.started()) << tlsNode.error();
    qv::test::MoneroRegtest plainNode(at("plain"));
    ASSERT_TRUE(plainNode.started()) << plainNode.error();

    Wallet* wallet = m_manager->createWallet(at("w"), "", "English", Monero::MAINNET);
    const struct {
        std::string address;
        bool ssl;
        Wallet::ConnectionStatus expected;
    } cases[] = {
        {tlsNode.rpcAddress(), true, Wallet::ConnectionStatus_Connected},
        {plainNode.rpcAddress(), true, Wallet::ConnectionStatus_Disconnected},
        {plainNode.rpcAddress(), false, Wallet::ConnectionStatus_Connected},
        {tlsNode.rpcAddress(), false, Wallet::ConnectionStatus_Connected},
    };
    for (const auto& each : cases) {
        ASSERT_TRUE(wallet->init(each.address, 0, "", "", each.ssl)) << each.address;
        EXPECT_EQ(wallet->connected(), each.expected) << each.address << " ssl " << each.ssl;
    }
    // A certificate the system does not trust is refused when TLS is required.
    unsetenv("SSL_CERT_FILE");
    setenv("SSL_CERT_FILE", at("none.pem").c_str(), 1);
    ASSERT_TRUE(wallet->init(tlsNode.rpcAddress(), 0, "", "", true));
    EXPECT_EQ(wallet->connected(), Wallet::ConnectionStatus_Disconnected);
    unsetenv("SSL_CERT_FILE");
    EXPECT_TRUE(m_manager->closeWallet(wallet, false));
}

} // namespace
