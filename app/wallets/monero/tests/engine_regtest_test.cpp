#include "monero_engine_fixture.h"

#include "core/node.h"
#include "core/sync_status.h"
#include "core/transaction_priority.h"
#include "core/unspent_coins_store.h"
#include "holding_relay.h"
#include "monero_regtest.h"
#include "run_task.h"
#include "wait_until.h"
#include "wallets/monero/monero_wallet.h"

#include <boxstore/box.h>
#include <qvreactive/reaction.h>

#include <gtest/gtest.h>

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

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
    std::shared_ptr<Node> localNode() const { return nodeAt(m_node->rpcAddress()); }
    // The restored wallet has scanned every block of the node, reports itself synced and is no longer
    // marked as a restore.
    ::testing::AssertionResult restoredToTip() {
        const int blocks = m_node->rpc("get_block_count")["count"];
        if (qv::test::waitUntil(
                [&] {
                    return !m_wallet->walletInfo()->isRecovery && getSyncingHeight() >= blocks &&
                           isSyncStatus<SyncedSyncStatus>(m_wallet->syncStatus.get());
                },
                180000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << getSyncingHeight() << " of " << blocks;
    }
    static std::shared_ptr<Node> nodeAt(const std::string& address) {
        Node::Params params;
        params.uri = QString::fromStdString(address);
        params.type = WalletType::monero;
        params.trusted = true;
        return std::make_shared<Node>(params);
    }

    QTemporaryDir m_nodeDir;
    std::unique_ptr<qv::test::MoneroRegtest> m_node;
    std::unique_ptr<MoneroWallet> m_wallet;
};

TEST_F(MoneroEngineRegtest, ARestoredWalletConnectsSyncsToTheTipAndShowsItsMinedFunds) {
    // Enough blocks past the restore height that a poll sees a wallet far behind: polls no longer slow the
    // scan, which now goes through a short chain between two of them.
    m_node->generateBlocks(120, monero_engine_test::kAddress);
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
    ASSERT_GE(seen.size(), 4) << walk;
    EXPECT_EQ(seen.mid(0, 3), (QStringList{QStringLiteral("Connecting"), QStringLiteral("Connected"),
                                           QStringLiteral("Attempting")}))
        << walk;
    // Polls no longer slow the scan, so on a busy machine it can go from far behind to the tip between two
    // of them: the catch-up need not show, but when it does it comes before the last "Synced".
    const qsizetype syncing = seen.indexOf(QStringLiteral("Syncing"));
    EXPECT_TRUE(syncing == -1 || syncing > 2) << walk;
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

// Measures how long the test's own thread, the window's thread of the engine, goes without coming back
// to its event loop: every check of a wait's condition is a beat. Should the thread stand still for long,
// the watcher lets the held request go, so that a freeze fails the test instead of hanging it.
class Heartbeat {
public:
    using Clock = std::chrono::steady_clock;
    explicit Heartbeat(qv::test::HoldingRelay& relay) : m_relay(relay), m_last(now()) {
        m_watcher = std::thread([this] {
            std::unique_lock lock(m_mutex);
            while (!m_done) {
                m_wake.wait_for(lock, std::chrono::milliseconds(100));
                if (now() - m_last.load() > kGiveUp.count() && !m_gaveUp) {
                    m_gaveUp = true;
                    m_relay.release();
                }
            }
        });
    }
    ~Heartbeat() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_watcher.join();
    }
    void beat() {
        const std::int64_t at = now();
        m_longest = std::max(m_longest, at - m_last.exchange(at));
    }
    std::chrono::milliseconds longestGap() const { return std::chrono::milliseconds(m_longest); }
    bool gaveUp() const { return m_gaveUp; }

private:
    static constexpr std::chrono::milliseconds kGiveUp{20000};
    static std::int64_t now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    }
    qv::test::HoldingRelay& m_relay;
    std::atomic<std::int64_t> m_last;
    std::int64_t m_longest = 0;
    std::atomic<bool> m_gaveUp{false};
    bool m_done = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_watcher;
};

TEST_F(MoneroEngineRegtest, TheWindowsThreadKeepsTurningWhileTheNodeHoldsThePoolRequestAndTheTipComesAfter) {
    m_node->generateBlocks(20, monero_engine_test::kAddress);
    qv::test::HoldingRelay relay(m_node->rpcPort());
    ASSERT_TRUE(relay.started());
    // Every refresh pass of the library ends with this request: held, the pass keeps the wallet meanwhile.
    const std::string poolRequest = "/get_transaction_pool_hashes.bin";
    relay.hold(poolRequest);
    restoreWallet(QStringLiteral("stalled"), monero_engine_test::kWords, 0);
    std::atomic<int> polls{0};
    MoneroWallet::Options options;
    options.listenerInterval = std::chrono::milliseconds(50);
    SyncListener::Sources native = SyncListener::Sources::native();
    options.listenerSources = SyncListener::Sources{native.isNewTransactionExist,
                                                    [&polls, height = native.syncingHeight] {
                                                        ++polls;
                                                        return height();
                                                    },
                                                    native.nodeHeight};
    m_wallet =
        std::make_unique<MoneroWallet>(info(QStringLiteral("stalled"), true, 0), nullptr,
                                       QStringLiteral("pw"), std::make_shared<DerivationInfo>(), options);
    qv::test::runTask(m_wallet->init());
    qv::test::runTask(m_wallet->connectToNode(nodeAt(relay.address())));
    ASSERT_TRUE(isSyncStatus<ConnectedSyncStatus>(m_wallet->syncStatus.get()))
        << m_wallet->syncStatus.get()->toString().toStdString();
    qv::test::runTask(m_wallet->startSync());

    ASSERT_TRUE(qv::test::waitUntil([&] { return relay.waiting() > 0; }, 180000)) << [&] {
        std::set<std::string> seen;
        for (const std::string& path : relay.paths())
            seen.insert(path);
        std::string text = "asked:";
        for (const std::string& path : seen)
            text += " " + path;
        return text;
    }();
    // Twenty polls while the node holds the request: new blocks, the fifth unchanged poll's new announcement
    // and what each makes the engine read (history, balances, accounts, subaddresses).
    Heartbeat heart(relay);
    const int pollsAtHold = polls;
    ASSERT_TRUE(qv::test::waitUntil(
        [&] {
            heart.beat();
            return polls >= pollsAtHold + 20 || heart.gaveUp();
        },
        120000));
    const bool stillHeld = relay.waiting() > 0;
    const std::chrono::milliseconds longest = heart.longestGap();
    relay.release();
    EXPECT_FALSE(heart.gaveUp()) << "the window's thread stood still until the node answered";
    EXPECT_TRUE(stillHeld) << "the pool request was answered before the polls were done";
    EXPECT_LT(longest.count(), 3000) << "the window's thread stood still for " << longest.count() << " ms";

    // Let go, the wallet reaches the tip, and takes the blocks that come after.
    const int tip = m_node->rpc("get_block_count")["count"];
    ASSERT_TRUE(qv::test::waitUntil(
        [&] {
            return isSyncStatus<SyncedSyncStatus>(m_wallet->syncStatus.get()) && getCurrentHeight() >= tip;
        },
        180000))
        << getCurrentHeight() << " of " << tip << ", "
        << m_wallet->syncStatus.get()->toString().toStdString();
    m_node->generateBlocks(3, monero_engine_test::kAddress);
    const int next = m_node->rpc("get_block_count")["count"];
    ASSERT_TRUE(qv::test::waitUntil([&] { return getCurrentHeight() >= next; }, 120000))
        << getCurrentHeight() << " of " << next;
    const auto entry = m_wallet->balance.get(m_wallet->currency());
    ASSERT_TRUE(entry);
    const auto balance = std::dynamic_pointer_cast<MoneroBalance>(*entry);
    ASSERT_TRUE(balance);
    EXPECT_GT(balance->unlockedBalance(), 0u);
    EXPECT_GE(relay.heldSoFar(), 1);
}

} // namespace

namespace {

TEST_F(MoneroEngineRegtest, NewRowsTxKeysAndARowsAddressAndLabelAreReadWithoutStoppingTheWindowsThread) {
    // Coinbase outputs unlock after 60 blocks: the wallet can then pay, and its payment has a tx key.
    m_node->generateBlocks(80, monero_engine_test::kAddress);
    qv::test::HoldingRelay relay(m_node->rpcPort());
    ASSERT_TRUE(relay.started());
    restoreWallet(QStringLiteral("keys"), monero_engine_test::kWords, 0);
    MoneroWallet::Options options;
    options.listenerInterval = std::chrono::milliseconds(50);
    m_wallet = std::make_unique<MoneroWallet>(info(QStringLiteral("keys"), true, 0), nullptr,
                                              QStringLiteral("pw"), std::make_shared<DerivationInfo>(), options);
    qv::test::runTask(m_wallet->init());
    qv::test::runTask(m_wallet->connectToNode(nodeAt(relay.address())));
    qv::test::runTask(m_wallet->startSync());
    ASSERT_TRUE(restoredToTip());

    auto credentials = std::make_shared<MoneroTransactionCreationCredentials>();
    credentials->outputs.push_back(
        OutputInfo{Money::fromInt(BigInt(1000000000000), CryptoCurrency::deserialize(currency_raw::xmr)),
                   QString::fromLatin1(monero_engine_test::kAddress),
                   std::nullopt,
                   false,
                   false,
                   std::nullopt,
                   {}});
    credentials->priority = &MoneroTransactionPriority::slow();
    const auto pending = qv::test::runTask(m_wallet->createTransaction(credentials));
    qv::test::runTask(pending->commit());
    const QString sent = pending->id();
    std::vector<Transaction> before;
    const auto sentRow = [&sent](const std::vector<Transaction>& rows) {
        return std::find_if(rows.begin(), rows.end(), [&sent](const Transaction& t) { return t.hash == sent; });
    };
    ASSERT_TRUE(qv::test::waitUntil(
        [&] {
            qv::test::runTask(refreshTransactions());
            before = qv::test::runTask(getAllTransactions());
            return sentRow(before) != before.end();
        },
        60000));
    void* const w = currentWallet();
    const Transaction row = *sentRow(before);
    const QByteArray sentId = sent.toUtf8();
    const QString sentKey = takeText(DRAZMEL(MONERO_Wallet_getTxKey)(w, sentId.constData()));
    // The tx key, then one per additional key, each 64 hexadecimal digits.
    ASSERT_FALSE(sentKey.isEmpty());
    ASSERT_EQ(sentKey.size() % 64, 0) << sentKey.toStdString();
    const QString label = takeText(DRAZMEL(MONERO_Wallet_getSubaddressLabel)(
        w, static_cast<std::uint32_t>(row.accountIndex), static_cast<std::uint32_t>(row.addressIndex)));
    const QString address = getAddress(row.accountIndex, row.addressIndex);

    // The engine goes, so that only the reads below wait for the history lock; the wallet stays open and
    // the library goes on refreshing it. Every row is new to the next read, which asks for its key again.
    m_wallet.reset();
    const QString path = currentWalletPath();
    qv::test::runTask([](QString forgotten) -> QCoro::Task<void> {
        AsyncMutex::Lock held = co_await txHistoryMutex().lock();
        clearTransactionCaches(forgotten);
    }(path));
    relay.hold("/get_transaction_pool_hashes.bin");
    ASSERT_TRUE(qv::test::waitUntil([&] { return relay.waiting() > 0; }, 120000));

    Heartbeat heart(relay);
    std::optional<std::vector<Transaction>> rows;
    std::optional<QVariantMap> details;
    // Coroutines that take what they fill as arguments: a capture would die with its lambda.
    auto readRows = [](std::optional<std::vector<Transaction>>* out) -> QCoro::Task<void> {
        *out = co_await getAllTransactions();
    };
    auto readDetails = [](const Transaction* shown, std::optional<QVariantMap>* out) -> QCoro::Task<void> {
        *out = co_await shown->toMap();
    };
    auto reading = readRows(&rows);
    auto showing = readDetails(&row, &details);
    // Forty turns of a timer of the window's thread while the reads wait on the wallet.
    int turns = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&turns] { ++turns; });
    timer.start(50);
    ASSERT_TRUE(qv::test::waitUntil(
        [&] {
            heart.beat();
            return turns >= 40 || heart.gaveUp();
        },
        120000));
    const bool stillHeld = relay.waiting() > 0;
    const bool waitedForTheWallet = !rows && !details;
    const std::chrono::milliseconds longest = heart.longestGap();
    relay.release();
    EXPECT_FALSE(heart.gaveUp()) << "the window's thread stood still until the node answered";
    EXPECT_TRUE(stillHeld) << "the pool request was answered before the polls were done";
    EXPECT_TRUE(waitedForTheWallet) << "the reads did not wait for the wallet the library's refresh held";
    EXPECT_LT(longest.count(), 3000) << "the window's thread stood still for " << longest.count() << " ms";

    ASSERT_TRUE(qv::test::waitUntil([&] { return rows && details; }, 120000));
    ASSERT_EQ(rows->size(), before.size());
    for (const Transaction& t : *rows) {
        if (t.hash == QLatin1String("pending"))
            continue;
        const QByteArray id = t.hash.toUtf8();
        QString key = takeText(DRAZMEL(MONERO_Wallet_getTxKey)(w, id.constData()));
        if (walletStatus(w) != 0) {
            (void)walletErrorString(w);
            key.clear();
        }
        EXPECT_EQ(t.key, key) << t.hash.toStdString();
    }
    EXPECT_EQ(sentRow(*rows)->key, sentKey);
    EXPECT_EQ(details->value(QStringLiteral("address")).toString(), address);
    EXPECT_EQ(details->value(QStringLiteral("subaddressLabel")).toString(), label);
    EXPECT_EQ(details->value(QStringLiteral("hash")).toString(), sent);
    // Kept: a second call reads nothing from the wallet, and a third still finds what the first read.
    EXPECT_EQ(qv::test::runTask(row.address()), address);
    EXPECT_EQ(qv::test::runTask(row.address()), address);
    EXPECT_EQ(qv::test::runTask(row.subaddressLabel()), label);
    EXPECT_EQ(qv::test::runTask(row.subaddressLabel()), label);
    // The cached record of the read took the key too: a row read again keeps it.
    EXPECT_EQ(cachedTransaction(sent).value_or(Transaction{}).key, sentKey);
    EXPECT_EQ(qv::test::runTask(getTxKey(sent)), sentKey);

    // A record that getTransaction stores is the cache's own: answered, it is copied, not emptied, and the
    // next read finds it whole.
    qv::test::runTask([](QString forgotten) -> QCoro::Task<void> {
        AsyncMutex::Lock held = co_await txHistoryMutex().lock();
        clearTransactionCaches(forgotten);
    }(path));
    const Transaction single = qv::test::runTask(getTransaction(sent));
    EXPECT_EQ(single.hash, sent);
    EXPECT_EQ(single.key, sentKey);
    ASSERT_TRUE(cachedTransaction(sent));
    EXPECT_EQ(cachedTransaction(sent)->hash, sent);
    EXPECT_EQ(cachedTransaction(sent)->amount, single.amount);
    const std::vector<Transaction> again = qv::test::runTask(getAllTransactions());
    ASSERT_EQ(again.size(), rows->size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].hash, (*rows)[i].hash) << i;
        EXPECT_EQ(again[i].key, (*rows)[i].key) << i;
        if (again[i].hash != QLatin1String("pending")) { // made at each read
            EXPECT_EQ(again[i].timeStamp, (*rows)[i].timeStamp) << i;
        }
    }
}

// An update keeps the object of an output that did not change: what it shows must still be what a new
// object would show, whatever an earlier update gave it, and a record changed between two updates must
// reach it even when the outputs are the same.
TEST_F(MoneroEngineRegtest, AnOutputKeptBetweenUpdatesFollowsItsRecordAsANewOneWould) {
    QTemporaryDir boxDir;
    ASSERT_TRUE(boxDir.isValid());
    qvbox::BoxStore boxes((boxDir.path() + QStringLiteral("/boxes")).toStdString());
    boxes.registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
    const std::shared_ptr<qvbox::Box> box = boxes.openBox(UnspentCoinsInfo::boxName);
    UnspentCoinsStore store(box);
    restoreWallet(QStringLiteral("kept"), monero_engine_test::kWords, 0);
    MoneroWallet::Options options;
    options.listenerInterval = std::chrono::milliseconds(50);
    m_wallet = std::make_unique<MoneroWallet>(info(QStringLiteral("kept"), true, 0), box, QStringLiteral("pw"),
                                              std::make_shared<DerivationInfo>(), options);
    qv::test::runTask(m_wallet->init());
    qv::test::runTask(m_wallet->connectToNode(localNode()));
    qv::test::runTask(m_wallet->startSync());
    ASSERT_TRUE(restoredToTip());
    // No block comes from here on: the outputs stay as they are.
    qv::test::runTask(m_wallet->updateUnspent());
    const std::vector<std::shared_ptr<MoneroUnspent>> first = m_wallet->unspentCoins();
    ASSERT_GE(first.size(), 2u);
    const QString id = m_wallet->walletInfo()->id;
    ASSERT_EQ(store.entriesOf(id).size(), first.size());

    // The record of one coin and of another by key image.
    const auto recordOf = [&](const std::shared_ptr<MoneroUnspent>& coin) {
        for (auto& [key, record] : store.entriesOf(id))
            if (record->keyImage() == coin->keyImage())
                return std::make_pair(key, *record);
        ADD_FAILURE() << "no record of " << coin->keyImage().value_or(QString()).toStdString();
        return std::make_pair(std::int64_t{-1}, UnspentCoinsInfo(id, {}, false, true, {}, {}, 0, 0, false));
    };
    const auto coinOf = [&](const std::shared_ptr<MoneroUnspent>& kept) -> std::shared_ptr<MoneroUnspent> {
        for (const auto& coin : m_wallet->unspentCoins())
            if (coin->keyImage() == kept->keyImage())
                return coin;
        return nullptr;
    };
    // The library's own flag, as its coins read now.
    const auto libraryFrozen = [](const std::shared_ptr<MoneroUnspent>& coin) {
        return qv::test::runTask([](QString image) -> QCoro::Task<bool> {
            AsyncMutex::Lock held = co_await coinsMutex().lock();
            for (int i = 0; i < countOfCoins(); ++i)
                if (void* const read = getCoin(i);
                    read != nullptr && takeText(DRAZMEL(MONERO_CoinsInfo_keyImage)(read)) == image)
                    co_return DRAZMEL(MONERO_CoinsInfo_frozen)(read);
            co_return false;
        }(coin->keyImage().value_or(QString())));
    };
    const std::shared_ptr<MoneroUnspent> chosen = first[0], other = first[1];
    auto [chosenKey, chosenRecord] = recordOf(chosen);
    chosenRecord.isFrozen = true;
    chosenRecord.isSending = false;
    chosenRecord.note = QStringLiteral("rent");
    store.put(chosenKey, chosenRecord);
    auto [otherKey, otherRecord] = recordOf(other);
    otherRecord.note = QStringLiteral("gift");
    store.put(otherKey, otherRecord);
    qv::test::runTask(m_wallet->updateUnspent());
    EXPECT_EQ(m_wallet->unspentCoins(), first) << "an unchanged output was made again";
    EXPECT_TRUE(chosen->isFrozen());
    EXPECT_FALSE(chosen->isSending());
    EXPECT_EQ(chosen->note(), QStringLiteral("rent"));
    EXPECT_EQ(other->note(), QStringLiteral("gift"));
    EXPECT_EQ(m_wallet->frozenBalance(), static_cast<std::uint64_t>(chosen->value()));
    // The stored flag reaches the library's coin, which the next reads report.
    ASSERT_TRUE(qv::test::waitUntil([&] {
        qv::test::runTask(m_wallet->updateUnspent());
        return libraryFrozen(chosen);
    }));
    EXPECT_EQ(coinOf(chosen), chosen);
    EXPECT_TRUE(chosen->isFrozen());

    // Changed back, and the other coin's record gone: the kept objects show the stored choices, and the
    // coin without a record what a new coin shows (chosen for sending, no note), with a record made anew.
    chosenRecord.isFrozen = false;
    chosenRecord.isSending = true;
    chosenRecord.note = QString();
    store.put(chosenKey, chosenRecord);
    store.removeAll({otherKey});
    qv::test::runTask(m_wallet->updateUnspent());
    ASSERT_EQ(coinOf(chosen), chosen);
    EXPECT_FALSE(chosen->isFrozen());
    EXPECT_TRUE(chosen->isSending());
    EXPECT_TRUE(chosen->note().isEmpty());
    const auto otherNow = coinOf(other);
    ASSERT_TRUE(otherNow);
    EXPECT_TRUE(otherNow->isSending());
    EXPECT_TRUE(otherNow->note().isEmpty());
    const auto [madeKey, made] = recordOf(other);
    EXPECT_NE(madeKey, otherKey);
    EXPECT_TRUE(made.note.isEmpty());
    EXPECT_TRUE(made.isSending);
    EXPECT_EQ(m_wallet->frozenBalance(), 0u);
    ASSERT_TRUE(qv::test::waitUntil([&] {
        qv::test::runTask(m_wallet->updateUnspent());
        return !libraryFrozen(chosen);
    }));
    EXPECT_FALSE(chosen->isFrozen());
    // Each output has one record still: none was added twice by updates that changed nothing.
    EXPECT_EQ(store.entriesOf(id).size(), first.size());
}

} // namespace
