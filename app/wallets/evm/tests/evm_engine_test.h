#pragma once
// The base of the engine tests that run wallets on a local node: each test has its own application
// folder and database, the explorer points at a closed loopback port, and the wallets it makes are
// closed after it.

#include "app_directory_scope.h"
#include "core/app_database.h"
#include "core_services/xchacha20_file_utils.h"
#include "ganache_node.h"
#include "run_task.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qv::test {

class EvmEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(useAppDirectory(m_dir.path()));
        initDb();
        m_endpoints = evmchain::EvmEndpoints::current();
        evmchain::EvmEndpoints local = m_endpoints;
        local.explorerHost = QStringLiteral("127.0.0.1:9");
        local.explorerKey.clear();
        evmchain::EvmEndpoints::replace(local);
    }
    void TearDown() override {
        for (auto& wallet : m_wallets)
            runTask(wallet->close(false));
        m_wallets.clear();
        evmchain::EvmEndpoints::replace(m_endpoints);
        closeAppDatabase();
        leaveAppDirectory();
    }

    static std::shared_ptr<Node> nodeOf(const GanacheNode& ganache, WalletType type) {
        Node::Params params;
        params.uri = ganache.hostPort();
        params.type = type;
        params.useSSL = false;
        return std::make_shared<Node>(params);
    }

    // A wallet of the key on the chain, connected to the node, its balances read.
    evmchain::EVMChainWallet& keyWallet(const QString& name, const QString& key, GanacheNode& ganache,
                                        int chainId = 1, WalletType type = WalletType::ethereum) {
        auto info = WalletInfo::external(WalletBase::idFor(name, type), name, type, false, 0,
                                         QDateTime::currentDateTime(), QString(), QString(), false);
        info->derivationInfo = std::make_shared<DerivationInfo>();
        m_wallets.push_back(std::make_unique<evmchain::EVMChainWallet>(
            info, evmchain::EVMChainWallet::Keys{std::nullopt, key, std::nullopt}, QStringLiteral("pw"),
            m_files, chainId));
        evmchain::EVMChainWallet& wallet = *m_wallets.back();
        runTask(wallet.init());
        runTask(wallet.connectToNode(nodeOf(ganache, type)));
        runTask(wallet.updateBalance());
        return wallet;
    }

    QTemporaryDir m_dir;
    evmchain::EvmEndpoints m_endpoints;
    std::shared_ptr<EncryptionFileUtils> m_files = encryptionFileUtilsFor(false);
    std::vector<std::unique_ptr<evmchain::EVMChainWallet>> m_wallets;
};

} // namespace qv::test
