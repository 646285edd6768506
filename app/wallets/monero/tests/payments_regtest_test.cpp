// Payments of the engine on a regtest monerod, as monero-wallet-rpc (the other party) and the node see
// them: one destination, several, a send-all of the chosen coins, coin control with a frozen coin, a
// double spend, and the history and balances that follow.

#include "monero_engine_fixture.h"

#include "core/node.h"
#include "core/sync_status.h"
#include "core/transaction_priority.h"
#include "core/unspent_coins_store.h"
#include "monero_regtest.h"
#include "run_task.h"
#include "wait_until.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_wallet.h"

#include <boxstore/box.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

using namespace qv;
using namespace qv::monero;
using nlohmann::json;

namespace {

constexpr qint64 kXmr = 1000000000000;

class MoneroPaymentsRegtest : public monero_engine_test::MoneroEngineTest {
protected:
    void SetUp() override {
        MoneroEngineTest::SetUp();
        ASSERT_TRUE(m_nodeDir.isValid());
        m_node = std::make_unique<qv::test::MoneroRegtest>(m_nodeDir.path().toStdString(), true);
        ASSERT_TRUE(m_node->started()) << m_node->error();
        m_rpc = std::make_unique<qv::test::MoneroWalletRpc>(m_nodeDir.path().toStdString() + "/rpc",
                                                            m_node->rpcAddress());
        ASSERT_TRUE(m_rpc->started()) << m_rpc->error();
        m_rpc->rpc("create_wallet", {{"filename", "peer"}, {"password", ""}, {"language", "English"}});
        m_peer = m_rpc->rpc("get_address")["address"];
        // The coinbase rows of the chain get ten confirmations and more.
        m_node->generateBlocks(20, m_peer);

        m_boxes = std::make_unique<qvbox::BoxStore>((m_dir.path() + QStringLiteral("/boxes")).toStdString());
        m_boxes->registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
        m_box = m_boxes->openBox(UnspentCoinsInfo::boxName);
        m_store = std::make_unique<UnspentCoinsStore>(m_box);

        restoreWallet(QStringLiteral("payer"), monero_engine_test::kWords, 0);
        MoneroWallet::Options options;
        options.listenerInterval = std::chrono::milliseconds(50);
        m_wallet =
            std::make_unique<MoneroWallet>(info(QStringLiteral("payer"), true, 0), m_box,
                                           QStringLiteral("pw"), std::make_shared<DerivationInfo>(), options);
        qv::test::runTask(m_wallet->init());
        Node::Params params;
        params.uri = QString::fromStdString(m_node->rpcAddress());
        params.type = WalletType::monero;
        params.trusted = true;
        qv::test::runTask(m_wallet->connectToNode(std::make_shared<Node>(params)));
        qv::test::runTask(m_wallet->startSync());
        // The first arrival at the tip of a restore clears its mark; the scan may start over before it.
        ASSERT_TRUE(qv::test::waitUntil([this] { return !m_wallet->walletInfo()->isRecovery; }, 180000));
        ASSERT_TRUE(syncedToTip());
        qv::test::runTask(m_wallet->updateUnspent());
    }
    void TearDown() override {
        m_wallet.reset();
        m_store.reset();
        m_box.reset();
        m_boxes.reset();
        MoneroEngineTest::TearDown();
        m_rpc.reset();
        m_node.reset();
    }

    int tip() const { return m_node->rpc("get_block_count")["count"].get<int>() - 1; }
    // The wallet has scanned every block and reports itself synced.
    bool syncedToTip() {
        const int height = tip() + 1;
        return qv::test::waitUntil(
            [&] {
                return getSyncingHeight() >= height &&
                       isSyncStatus<SyncedSyncStatus>(m_wallet->syncStatus.get());
            },
            180000);
    }
    void mine(int blocks) {
        m_node->generateBlocks(blocks, m_peer);
        ASSERT_TRUE(syncedToTip());
    }

    std::shared_ptr<PendingTransaction> build(std::vector<std::pair<QString, qint64>> destinations,
                                              bool sendAll = false) {
        auto credentials = std::make_shared<MoneroTransactionCreationCredentials>();
        for (const auto& [address, amount] : destinations) {
            credentials->outputs.push_back(
                OutputInfo{Money::fromInt(BigInt(amount), CryptoCurrency::deserialize(currency_raw::xmr)),
                           address,
                           std::nullopt,
                           sendAll,
                           false,
                           std::nullopt,
                           {}});
        }
        credentials->priority = &MoneroTransactionPriority::slow();
        EXPECT_TRUE(syncedToTip());
        return qv::test::runTask(m_wallet->createTransaction(credentials));
    }
    QString peer() const { return QString::fromStdString(m_peer); }

    // Chooses exactly the coins with these key images for sending; `frozen` ones are frozen.
    void choose(const std::set<QString>& sending, const std::set<QString>& frozen = {}) {
        for (const auto& [key, record] : m_store->entriesOf(m_wallet->walletInfo()->id)) {
            const QString image = record->keyImage().value_or(QString());
            UnspentCoinsInfo changed = *record;
            changed.isSending = sending.count(image) > 0;
            changed.isFrozen = frozen.count(image) > 0;
            m_store->put(key, changed);
        }
        qv::test::runTask(m_wallet->updateUnspent());
    }
    // The unlocked coins of the wallet, largest first.
    std::vector<std::shared_ptr<MoneroUnspent>> unlockedCoins() const {
        std::vector<std::shared_ptr<MoneroUnspent>> out;
        for (const auto& coin : m_wallet->unspentCoins())
            if (coin->isUnlocked())
                out.push_back(coin);
        return out;
    }
    // The key images a transaction in the pool or the chain spends.
    std::set<QString> inputsOf(const QString& hash) const {
        const json answer = m_node->call("/get_transactions",
                                         {{"txs_hashes", {hash.toStdString()}}, {"decode_as_json", true}});
        std::set<QString> images;
        const json tx = json::parse(answer["txs"][0]["as_json"].get<std::string>());
        for (const auto& in : tx["vin"])
            images.insert(QString::fromStdString(in["key"]["k_image"].get<std::string>()));
        return images;
    }
    bool inPool(const QString& hash) const {
        const json pool = m_node->call("/get_transaction_pool");
        for (const auto& tx : pool.value("transactions", json::array()))
            if (tx["id_hash"] == hash.toStdString())
                return true;
        return false;
    }
    std::shared_ptr<MoneroTransactionInfo> historyRow(const QString& hash) const {
        for (const auto& row : m_wallet->transactionHistory().transactions.values())
            if (row->txHash() == hash)
                return std::dynamic_pointer_cast<MoneroTransactionInfo>(row);
        return nullptr;
    }
    json peerTransfer(const QString& hash) const {
        m_rpc->rpc("refresh");
        return m_rpc->rpc("get_transfer_by_txid", {{"txid", hash.toStdString()}});
    }

    QTemporaryDir m_nodeDir;
    std::unique_ptr<qv::test::MoneroRegtest> m_node;
    std::unique_ptr<qv::test::MoneroWalletRpc> m_rpc;
    std::string m_peer;
    std::unique_ptr<qvbox::BoxStore> m_boxes;
    std::shared_ptr<qvbox::Box> m_box;
    std::unique_ptr<UnspentCoinsStore> m_store;
    std::unique_ptr<MoneroWallet> m_wallet;
};

TEST_F(MoneroPaymentsRegtest, TheLockedRowShowsWhatWasLockedWhenItsRowsWereReadNotAPaymentSentSince) {
    const auto pending = build({{peer(), kXmr}});
    const auto* monero = dynamic_cast<const PendingMoneroTransaction*>(pending.get());
    ASSERT_TRUE(monero);
    // From here on only the test reads the history: the engine's poller is stopped, the wallet stays open.
    qv::test::runTask(m_wallet->close(false));
    void* const w = currentWallet();
    ASSERT_NE(w, nullptr);
    const auto locked = [w] {
        return DRAZMEL(MONERO_Wallet_balance)(w, 0) - DRAZMEL(MONERO_Wallet_unlockedBalance)(w, 0);
    };
    const auto lockedRow = [](const std::vector<Transaction>& rows) -> std::optional<std::uint64_t> {
        for (const Transaction& row : rows)
            if (row.hash == QLatin1String("pending"))
                return row.amount;
        return std::nullopt;
    };
    qv::test::runTask(refreshTransactions());
    const std::uint64_t lockedBefore = locked();
    ASSERT_GT(lockedBefore, 0u) << "the youngest coinbase outputs are locked";

    // Committed after the rows were read, as a payment sent while a read of the history is under way.
    (void)qv::test::runTask(commitTransactionFromPointerAddress(monero->description().pointerAddress, false));
    ASSERT_TRUE(inPool(pending->id()));
    const std::uint64_t lockedAfter = locked();
    ASSERT_GT(lockedAfter, lockedBefore) << "the change is locked too";
    // Those rows know nothing of the payment: the row for locked funds keeps what was locked then, and
    // does not show the change as money coming in.
    EXPECT_EQ(lockedRow(qv::test::runTask(getAllTransactions())), std::optional<std::uint64_t>(lockedBefore));

    // Read again, the payment is there, unconfirmed, and explains what is locked: the row goes.
    qv::test::runTask(refreshTransactions());
    const std::vector<Transaction> fresh = qv::test::runTask(getAllTransactions());
    EXPECT_EQ(lockedRow(fresh), std::nullopt);
    EXPECT_TRUE(std::any_of(fresh.begin(), fresh.end(), [&](const Transaction& row) {
        return row.hash == pending->id() && row.isSpend && !row.isConfirmed();
    }));
}

TEST_F(MoneroPaymentsRegtest, OnePaymentIsPendingUntilItsTenthConfirmationAndTheLockedRowMakesWay) {
    // Every row is confirmed but the youngest coinbase outputs are still locked: one row explains them.
    qv::test::runTask(m_wallet->updateTransactions());
    const auto locked = historyRow(QStringLiteral("pending"));
    ASSERT_TRUE(locked);
    void* const w = currentWallet();
    EXPECT_EQ(locked->amount().amount(),
              BigInt(DRAZMEL(MONERO_Wallet_balance)(w, 0) - DRAZMEL(MONERO_Wallet_unlockedBalance)(w, 0)));
    EXPECT_EQ(locked->direction(), TransactionDirection::incoming);

    const auto pending = build({{peer(), kXmr}});
    EXPECT_EQ(pending->amount().amount(), BigInt(kXmr));
    EXPECT_GT(pending->fee().amount(), 0);
    EXPECT_FALSE(pending->shouldCommitUR());
    const QString hash = pending->id();
    // The wallet's status is shared with its refresh thread: an error left there by an unrelated call must
    // not turn a broadcast that went through into a failure.
    takeText(DRAZMEL(MONERO_Wallet_getTxKey)(w, "not a transaction id"));
    ASSERT_NE(walletStatus(w), 0);
    qv::test::runTask(pending->commit());
    EXPECT_TRUE(inPool(hash));
    ASSERT_TRUE(qv::test::waitUntil([&] { return historyRow(hash) != nullptr; }, 60000));
    EXPECT_TRUE(historyRow(hash)->isPending());
    EXPECT_EQ(historyRow(hash)->direction(), TransactionDirection::outgoing);
    EXPECT_FALSE(historyRow(QStringLiteral("pending"))) << "an unconfirmed row explains the locked funds";

    ASSERT_TRUE(m_node->mineTransaction(hash.toStdString(), m_peer));
    // The engine's history follows new blocks on its own: eight more give the ninth confirmation.
    auto confirmationsAfter = [&](int blocks) {
        mine(blocks);
        const int tipNow = tip();
        EXPECT_TRUE(qv::test::waitUntil(
            [&] {
                const auto row = historyRow(hash);
                return row && row->height() && *row->height() + row->confirmations() > tipNow;
            },
            60000));
        return historyRow(hash) ? historyRow(hash)->confirmations() : -1;
    };
    EXPECT_EQ(confirmationsAfter(8), 9);
    EXPECT_TRUE(historyRow(hash)->isPending());
    EXPECT_EQ(confirmationsAfter(1), 10);
    EXPECT_FALSE(historyRow(hash)->isPending());
    EXPECT_FALSE(historyRow(hash)->additionalInfo().value(QStringLiteral("key")).toString().isEmpty());

    const json seen = peerTransfer(hash);
    EXPECT_EQ(seen["transfer"]["amount"].get<qint64>(), kXmr);
    EXPECT_EQ(seen["transfer"]["type"], "in");

    m_wallet->askForUpdateBalance();
    const auto balance =
        std::dynamic_pointer_cast<MoneroBalance>(*m_wallet->balance.get(m_wallet->currency()));
    ASSERT_TRUE(balance);
    EXPECT_EQ(balance->fullBalance(), DRAZMEL(MONERO_Wallet_balance)(w, 0));
    EXPECT_EQ(balance->unlockedBalance(), DRAZMEL(MONERO_Wallet_unlockedBalance)(w, 0));
}

TEST_F(MoneroPaymentsRegtest, SeveralDestinationsAndASendAllOfTheChosenCoinsReachThePeer) {
    const QString sub =
        QString::fromStdString(m_rpc->rpc("create_address", {{"account_index", 0}})["address"]);
    // More destinations than one transaction can pay: the library splits the payment, which is refused
    // with the count, and nothing reaches the node.
    {
        std::vector<std::pair<QString, qint64>> many;
        for (int i = 0; i < 20; ++i)
            many.emplace_back(i % 2 ? peer() : sub, kXmr / 10 + i);
        try {
            build(many);
            ADD_FAILURE() << "a payment the library split was built";
        } catch (const MoneroTransactionCreationException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("This payment would be split into 2 transactions. Send "
                                                  "smaller transaction to yourself first."));
        }
        const json pool = m_node->call("/get_transaction_pool");
        EXPECT_FALSE(pool.contains("transactions") && !pool["transactions"].empty()) << pool.dump();
    }
    const auto multi = build({{peer(), kXmr + kXmr / 2}, {sub, kXmr / 4}});
    const QString multiHash = multi->id();
    qv::test::runTask(multi->commit());
    ASSERT_TRUE(m_node->mineTransaction(multiHash.toStdString(), m_peer));
    const json seen = peerTransfer(multiHash);
    qint64 received = 0;
    for (const auto& transfer : seen["transfers"])
        received += transfer["amount"].get<qint64>();
    EXPECT_EQ(received, kXmr + kXmr / 2 + kXmr / 4);
    ASSERT_TRUE(syncedToTip());

    // Send-all spends what is chosen for sending, and only that.
    qv::test::runTask(m_wallet->updateUnspent());
    const auto coins = unlockedCoins();
    ASSERT_GE(coins.size(), 3u);
    const std::set<QString> chosen{*coins[0]->keyImage(), *coins[1]->keyImage()};
    choose(chosen);
    const auto all = build({{peer(), 0}}, true);
    const QString allHash = all->id();
    EXPECT_EQ(all->amount().amount() + all->fee().amount(), BigInt(coins[0]->value() + coins[1]->value()));
    qv::test::runTask(all->commit());
    EXPECT_EQ(inputsOf(allHash), chosen);
    ASSERT_TRUE(m_node->mineTransaction(allHash.toStdString(), m_peer));
    EXPECT_EQ(peerTransfer(allHash)["transfer"]["amount"].get<qint64>(),
              static_cast<qint64>(all->amount().amount()));
}

TEST_F(MoneroPaymentsRegtest, CoinControlSpendsOnlyTheChosenCoinAndLeavesTheFrozenOne) {
    const auto coins = unlockedCoins();
    ASSERT_GE(coins.size(), 2u);
    const QString spend = *coins[0]->keyImage(), keep = *coins[1]->keyImage();
    choose({spend}, {keep});
    // The stored flag reaches the library's coin.
    ASSERT_TRUE(qv::test::waitUntil([&] {
        for (const auto& coin : m_wallet->unspentCoins())
            if (coin->keyImage() == keep)
                return coin->isFrozen();
        return false;
    }));
    const QString before = QString::number(m_wallet->frozenBalance());
    EXPECT_EQ(m_wallet->frozenBalance(), static_cast<std::uint64_t>(coins[1]->value()));

    const auto pending = build({{peer(), kXmr}});
    const QString hash = pending->id();
    qv::test::runTask(pending->commit());
    EXPECT_EQ(inputsOf(hash), std::set<QString>{spend});
    ASSERT_TRUE(m_node->mineTransaction(hash.toStdString(), m_peer));
    ASSERT_TRUE(syncedToTip());
    qv::test::runTask(m_wallet->updateUnspent());

    bool frozenStill = false;
    for (const auto& coin : m_wallet->unspentCoins()) {
        EXPECT_NE(coin->keyImage(), spend) << "the spent coin is listed";
        if (coin->keyImage() == keep)
            frozenStill = coin->isFrozen();
    }
    EXPECT_TRUE(frozenStill);
    // The spent coin's record goes; the frozen one's stays.
    bool spentRecord = false, frozenRecord = false;
    for (const auto& [key, record] : m_store->entriesOf(m_wallet->walletInfo()->id)) {
        spentRecord = spentRecord || record->keyImage() == spend;
        frozenRecord = frozenRecord || (record->keyImage() == keep && record->isFrozen);
    }
    EXPECT_FALSE(spentRecord);
    EXPECT_TRUE(frozenRecord);
    EXPECT_EQ(QString::number(m_wallet->frozenBalance()), before);
}

TEST_F(MoneroPaymentsRegtest, ACoinTheSameSeedSpentFirstGivesTheDoubleSpendText) {
    const auto coins = unlockedCoins();
    ASSERT_GE(coins.size(), 1u);
    const QString coin = *coins[0]->keyImage();
    choose({coin});
    const auto pending = build({{peer(), kXmr}});

    // The other wallet of the same seed spends that coin first.
    m_rpc->rpc("restore_deterministic_wallet", {{"filename", "twin"},
                                                {"password", ""},
                                                {"seed", monero_engine_test::kWords},
                                                {"restore_height", 0}});
    m_rpc->rpc("refresh");
    m_rpc->rpc("sweep_single", {{"address", m_peer}, {"key_image", coin.toStdString()}});

    try {
        qv::test::runTask(pending->commit());
        ADD_FAILURE() << "the double spend was committed";
    } catch (const DoubleSpendException& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("This transaction cannot be committed. This can be due to many reasons including "
                           "the wallet not being synced, there is not enough XMR in your available balance, "
                           "or previous transactions are not yet fully processed."));
    }
    EXPECT_FALSE(inPool(pending->id()));
}

} // namespace
