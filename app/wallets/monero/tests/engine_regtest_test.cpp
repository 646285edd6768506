#include "monero_engine_fixture.h"

#include "core/node.h"
#include "core/sync_status.h"
#include "monero_regtest.h"
#include "run_task.h"
#include "wait_until.h"
#include "wallets/monero/monero_wallet.h"

#include <qvreactive/reaction.h>

#include <gtest/gtest.h>

#include <QStringList>

using namespace qv;
using namespace qv::monero;

namespace {

class MoneroEngineRegtest : public monero_engine_test::MoneroEngineTest {
protected:
    void SetUp() override {
        MoneroEngineTest::SetUp();
        ASSERT_TRUE(m_nodeDir.isValid());
        m_node = std::make_unique<qv::test::MoneroRegtest>(m_nodeDir.path().toStdString(), true);
        ASSERT_TRUE(m_node->started()) << m_node->error();
    }
    void TearDown() override {
        m_wallet.reset();
        MoneroEngineTest::TearDown();
        m_node.reset();
    }
    std::shared_ptr<Node> localNode() const {
        Node::Params params;
        params.uri = QString::fromStdString(m_node->rpcAddress());
        params.type = WalletType::monero;
        params.trusted = true;
        return std::make_shared<Node>(params);
    }

    QTemporaryDir m_nodeDir;
    std::unique_ptr<qv::test::MoneroRegtest> m_node;
    std::unique_ptr<MoneroWallet> m_wallet;
};

TEST_F(MoneroEngineRegtest, ARestoredWalletConnectsSyncsToTheTipAndShowsItsMinedFunds) {
    // Enough blocks past the restore height that the first poll sees a wallet far behind.
    m_node->generateBlocks(20, monero_engine_test::kAddress);
    restoreWallet(QStringLiteral("mined"), monero_engine_test::kWords, 0);
    MoneroWallet::Options options;
    options.listenerInterval = std::chrono::milliseconds(50);
    m_wallet =
        std::make_unique<MoneroWallet>(info(QStringLiteral("mined"), true, 0), nullptr, QStringLiteral("pw"),
                                       std::make_shared<DerivationInfo>(), options);
    QStringList seen;
    auto recording = reactive::reaction([this] { return m_wallet->syncStatus.get(); },
                                        [&seen](const SyncStatusPtr& status) {
                                            const QString name = isSyncStatus<SyncingSyncStatus>(status)
                                                                     ? QStringLiteral("Syncing")
                                                                     : status->toString();
                                            if (seen.isEmpty() || seen.back() != name)
                                                seen.push_back(name);
                                        });
    qv::test::runTask(m_wallet->init());
    EXPECT_EQ(m_wallet->walletAddresses().address(), QString::fromLatin1(monero_engine_test::kAddress));

    qv::test::runTask(m_wallet->connectToNode(localNode()));
    ASSERT_TRUE(isSyncStatus<ConnectedSyncStatus>(m_wallet->syncStatus.get()))
        << m_wallet->syncStatus.get()->toString().toStdString();
    qv::test::runTask(m_wallet->startSync());
    ASSERT_TRUE(qv::test::waitUntil(
        [this] { return isSyncStatus<SyncedSyncStatus>(m_wallet->syncStatus.get()); }, 180000))
        << seen.join(QStringLiteral(" -> ")).toStdString();
    // The library may report its scanned height at the tip once before the restore's scan starts over,
    // so a first "Synced" can come before the catch-up; the catch-up itself must show.
    const std::string walk = seen.join(QStringLiteral(" -> ")).toStdString();
    ASSERT_GE(seen.size(), 5) << walk;
    EXPECT_EQ(seen.mid(0, 3), (QStringList{QStringLiteral("Connecting"), QStringLiteral("Connected"),
                                           QStringLiteral("Attempting")}))
        << walk;
    const qsizetype syncing = seen.indexOf(QStringLiteral("Syncing"));
    EXPECT_GT(syncing, 2) << walk;
    EXPECT_EQ(seen.back(), QStringLiteral("Synced")) << walk;
    EXPECT_GT(seen.lastIndexOf(QStringLiteral("Synced")), syncing) << walk;

    const auto entry = m_wallet->balance.get(m_wallet->currency());
    ASSERT_TRUE(entry);
    const auto balance = std::dynamic_pointer_cast<MoneroBalance>(*entry);
    ASSERT_TRUE(balance);
    EXPECT_GT(balance->fullBalance(), 0u);
    EXPECT_GT(balance->unlockedBalance(), 0u);
    // The first arrival at the tip saves once, then clears the restore mark.
    EXPECT_TRUE(qv::test::waitUntil([this] { return !m_wallet->walletInfo()->isRecovery; }, 60000));
    const int tip = m_node->rpc("get_block_count")["count"];
    EXPECT_GE(getCurrentHeight(), tip - 1);
}

} // namespace
