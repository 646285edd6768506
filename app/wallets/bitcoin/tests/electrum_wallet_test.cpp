// The engine against the scripted Electrum server: connection states, the run's rules, history,
// coins and balances, and the repairs of the bookkeeping faults.

#include "electrum/hostile_electrum_server.h"
#include "electrum_wallet_test_support.h"
#include "queued_work.h"
#include "spy_log.h"

#include "core/wallet_folders.h"
#include "core_services/socket_health_logger.h"
#include "core_services/xchacha20_file_utils.h"
#include "qvcommon/encoding.h"
#include "wallets/bitcoin/tx/address_script.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qv::test {
namespace {

using qvcommon::Bytes;

struct Funding {
    QString txid;
    qint64 value;
    QString hex;
};

class EngineTest : public EngineFixture {
protected:
    // A transaction paying `value` to the record, spending a stranger's coin, served with its parent.
    Funding fund(const AddressRecordPtr& record, qint64 value, int height, std::uint8_t salt = 1) {
        btc::Transaction parent;
        parent.inputs.push_back({Bytes(32, salt), 0, Bytes{0x51}, 0xFFFFFFFFu, {}});
        parent.outputs.push_back(
            {std::uint64_t(value + 1000),
             Bytes{0x00, 0x14, salt, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}});
        btc::Transaction tx;
        const auto parentId = parent.txid();
        tx.inputs.push_back({Bytes(parentId.begin(), parentId.end()), 0, Bytes{0x51}, 0xFFFFFFFEu, {}});
        tx.outputs.push_back({std::uint64_t(value), btc::outputScriptOfAddress(record->address.toStdString(),
                                                                               btc::bitcoinMainnet())});
        serve(parent, 0);
        serve(tx, height);
        const QString txid = QString::fromStdString(tx.txidHex());
        const QString sh = record->getScriptHash(btc::bitcoinMainnet());
        QJsonArray history = histories[sh];
        history.append(QJsonObject{{"tx_hash", txid}, {"height", height}});
        histories[sh] = history;
        server.setHistory(sh, history);
        QJsonArray unspent = unspents[sh];
        unspent.append(QJsonObject{{"tx_hash", txid}, {"tx_pos", 0}, {"value", value}, {"height", height}});
        unspents[sh] = unspent;
        server.setUnspent(sh, unspent);
        balances[sh] += value;
        server.setBalance(sh, height > 0 ? balances[sh] : 0, height > 0 ? 0 : balances[sh]);
        return {txid, value, QString::fromStdString(qvcommon::toHex(tx.serialize()))};
    }
    void serve(const btc::Transaction& tx, int height) {
        const QString hex = QString::fromStdString(qvcommon::toHex(tx.serialize()));
        QJsonObject verbose{{"hex", hex}};
        if (height > 0) {
            verbose.insert("time", 1700000000 + height);
            verbose.insert("confirmations", int(tip - height + 1));
        }
        server.addTransaction(QString::fromStdString(tx.txidHex()), hex, verbose);
    }
    void setTip(qint64 height) {
        tip = height;
        server.setTip(height, QStringLiteral("00"));
    }
    void sync() {
        runTask(wallet->startSync());
        ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()))
            << wallet->syncStatus.get()->toString().toStdString();
        runTask(wallet->resolveQueuedTransactionDetails()); // joins the drain the run started
        spin(std::chrono::milliseconds(50));
    }
    // A run started without waiting for it; the flag turns true when it ended.
    std::shared_ptr<bool> startRun() {
        auto done = std::make_shared<bool>(false);
        [](TestElectrumWallet* w, std::shared_ptr<bool> done) -> QCoro::Task<void> {
            co_await w->startSync();
            *done = true;
        }(wallet.get(), done);
        return done;
    }
    // The next round of a table test: no wallet, no scripted chain state, a new database.
    void startAnew() {
        if (wallet)
            runTask(wallet->close(false));
        wallet.reset();
        server.disconnectClients();
        histories.clear();
        unspents.clear();
        balances.clear();
        closeAppDatabase();
        initDb();
    }
    // The history file holds exactly these transactions; written after every step of a growing
    // history, it would have cost more than three times its size.
    void expectHistoryFileHoldsWrittenWithinThreeTimesItsSize(const QSet<QString>& ids) {
        const QString path = wallet->history().filePath();
        ASSERT_TRUE(files->files.contains(path));
        const QByteArray stored = files->files[path].second;
        const QJsonObject written = QJsonDocument::fromJson(stored).object().value("transactions").toObject();
        const QStringList keys = written.keys();
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()), ids);
        EXPECT_LE(files->bytesWritten[path], 3 * stored.size());
    }
    // The end state: history, coins, balances and every address record with its use.
    QJsonObject walletState() const {
        QJsonObject state;
        QJsonObject history;
        for (const auto& r : wallet->history().records()) {
            QJsonObject j = r->toJson();
            j.remove("date"); // unconfirmed records carry the time they were resolved
            history.insert(r->id(), j);
        }
        state.insert("history", history);
        QJsonObject coinsState;
        for (const auto& c : wallet->unspentCoins())
            coinsState.insert(c->identity(),
                              QJsonArray{c->value(), c->address(), c->isFrozen(),
                                         c->confirmations.value_or(-1),
                                         c->isHogEx.has_value() ? QJsonValue(*c->isHogEx) : QJsonValue()});
        state.insert("coins", coinsState);
        state.insert("balance", QJsonArray{confirmed(), unconfirmed()});
        QJsonObject addresses;
        for (const auto& r : book->allAddresses())
            addresses.insert(r->address,
                             QJsonArray{r->isUsed(), r->txCount, r->balance, r->index, r->isHidden});
        state.insert("addresses", addresses);
        return state;
    }
    // Verbose and raw requests for the transaction so far.
    qsizetype asked(const QString& txid) const {
        return std::ranges::count_if(server.requestsFor(QStringLiteral("blockchain.transaction.get")),
                                     [&](const auto& r) { return r.params.at(0).toString() == txid; });
    }
    qint64 confirmed() const { return wallet->currentBalance().confirmed().amount().convert_to<qint64>(); }
    qint64 unconfirmed() const {
        return wallet->currentBalance().unconfirmed().amount().convert_to<qint64>();
    }

    FakeElectrumServer server;
    qint64 tip = 0;
    std::map<QString, QJsonArray> histories;
    std::map<QString, QJsonArray> unspents;
    std::map<QString, qint64> balances;
};

TEST_F(EngineTest, ConnectionStatusesMapToSyncStatuses) {
    makeWallet();
    using Make = std::function<SyncStatusPtr()>;
    const Make notConnected = [] { return std::make_shared<NotConnectedSyncStatus>(); };
    const Make lost = [] { return std::make_shared<LostConnectionSyncStatus>(); };
    const Make failed = [] { return std::make_shared<FailedSyncStatus>(); };
    const Make connecting = [] { return std::make_shared<ConnectingSyncStatus>(); };
    const Make synced = [] { return std::make_shared<SyncedSyncStatus>(); };
    struct Case {
        ConnectionStatus status;
        Make current;
        const char* expected; // toString of the new status, or nullptr for unchanged
    };
    const Case cases[] = {
        {ConnectionStatus::connected, notConnected, "Connected"},
        {ConnectionStatus::connected, lost, "Connected"},
        // A failed sync stays shown: only the reconnection after it, through "connecting", moves on.
        {ConnectionStatus::connected, failed, nullptr},
        {ConnectionStatus::connected, connecting, "Connected"},
        {ConnectionStatus::connected, synced, nullptr},
        {ConnectionStatus::disconnected, lost, nullptr},
        {ConnectionStatus::disconnected, synced, "Not Connected"},
        {ConnectionStatus::connecting, connecting, nullptr},
        {ConnectionStatus::connecting, notConnected, "Connecting"},
        {ConnectionStatus::failed, lost, nullptr},
        {ConnectionStatus::failed, failed, "Reconnecting"},
    };
    for (const Case& c : cases) {
        const SyncStatusPtr before = c.current();
        wallet->syncStatus.set(before);
        wallet->onConnectionStatusChange(c.status);
        const SyncStatusPtr after = wallet->syncStatus.get();
        if (!c.expected)
            EXPECT_EQ(after, before) << int(c.status) << " " << before->toString().toStdString();
        else
            EXPECT_EQ(after->toString().toStdString(), c.expected) << int(c.status);
    }
}

TEST_F(EngineTest, TheFirstChangeOfASubscribedAddressRefreshesIt) {
    makeWallet();
    setTip(100);
    const auto record = receive(BitcoinAddressType::p2wpkh);
    fund(record, 50000, 90, 1);
    connect(server.port());
    sync();
    ASSERT_EQ(confirmed(), 50000);
    // A payment arrives and the server tells its subscribers, once.
    fund(record, 3000, 100, 2);
    server.setStatus(record->getScriptHash(btc::bitcoinMainnet()), QStringLiteral("changed"));
    EXPECT_TRUE(waitUntil([&] { return confirmed() == 53000; }));
}

// A caller joined to the drain of deferred transactions goes on when the wallet is destroyed before
// that drain ends, instead of staying suspended for good.
TEST_F(EngineTest, ACallerJoinedToADrainGoesOnWhenTheWalletIsDestroyedMidDrain) {
    server.batchesSupported = false;
    makeWallet();
    setTip(100);
    const auto record = receive(BitcoinAddressType::p2wpkh);
    fund(record, 50000, 90, 1);
    connect(server.port());
    sync();
    // A history entry whose transaction the server never serves: the drain its notification starts
    // waits. Its coin is left unlisted, so only the drain asks for it.
    const QString sh = record->getScriptHash(btc::bitcoinMainnet());
    const QJsonArray coinsBefore = server.unspent(sh);
    const Funding late = fund(record, 3000, 100, 2);
    server.setUnspent(sh, coinsBefore);
    server.setBalance(sh, 50000, 0);
    server.silent = [&](const FakeElectrumServer::Request& r) {
        return r.method == "blockchain.transaction.get" && r.params.at(0).toString() == late.txid;
    };
    const auto askedForLate = [&] {
        return std::ranges::any_of(server.requestsFor(QStringLiteral("blockchain.transaction.get")),
                                   [&](const auto& r) { return r.params.at(0).toString() == late.txid; });
    };
    server.setStatus(sh, QStringLiteral("changed"));
    ASSERT_TRUE(waitUntil(askedForLate));
    auto joined = std::make_shared<bool>(false);
    [](TestElectrumWallet* w, std::shared_ptr<bool> done) -> QCoro::Task<void> {
        co_await w->resolveQueuedTransactionDetails();
        *done = true;
    }(wallet.get(), joined);
    ASSERT_FALSE(*joined) << "the drain ended before the wallet went";
    wallet.reset();
    EXPECT_TRUE(waitUntil([&] { return *joined; }, std::chrono::milliseconds(5000)));
}

// The drain of deferred transactions ends with its wallet. A request that the close ends is not
// retried, and a retry's pause ends when the wallet goes: waiting out the pause (an hour here) would
// keep the wallet's work suspended after it stopped, and a program that ends meanwhile would leave
// those frames behind (the sanitizer build reports them as leaks).
TEST_F(EngineTest, TheDrainOfDeferredTransactionsEndsWhenItsWalletStops) {
    enum class Stop { closeWhileTheRequestWaits, destroyWhileTheRetryPauses };
    for (const Stop stop : {Stop::closeWhileTheRequestWaits, Stop::destroyWhileTheRetryPauses}) {
        const bool closing = stop == Stop::closeWhileTheRequestWaits;
        SCOPED_TRACE(closing ? "closed while its request waits" : "destroyed while it pauses to retry");
        server.batchesSupported = false;
        makeWallet();
        wallet->timings.resolveRetry = std::chrono::hours(1);
        setTip(100);
        const auto record = receive(BitcoinAddressType::p2wpkh);
        fund(record, 50000, 90, 1);
        connect(server.port());
        sync();
        // A history entry that only the drain its notification starts asks for: its coin is left
        // unlisted. The server either never answers for it or answers what does not parse.
        const QString sh = record->getScriptHash(btc::bitcoinMainnet());
        const QJsonArray coinsBefore = server.unspent(sh);
        const Funding late = fund(record, 3000, 100, 2);
        server.setUnspent(sh, coinsBefore);
        server.setBalance(sh, 50000, 0);
        if (closing)
            server.silent = [txid = late.txid](const FakeElectrumServer::Request& r) {
                return r.method == "blockchain.transaction.get" && r.params.at(0).toString() == txid;
            };
        else
            server.addTransaction(late.txid, QStringLiteral("zz"), QJsonObject{{"hex", "zz"}});
        const auto askedForLate = [&] {
            return std::ranges::any_of(server.requestsFor(QStringLiteral("blockchain.transaction.get")),
                                       [&](const auto& r) { return r.params.at(0).toString() == late.txid; });
        };
        server.requests.clear(); // the row before asked for the same transaction
        server.setStatus(sh, QStringLiteral("changed"));
        ASSERT_TRUE(waitUntil(askedForLate));
        if (!closing) {
            // Answered: the drain has failed to parse it and waits to ask again.
            ASSERT_TRUE(waitUntil([&] { return wallet->electrumClient().pendingRequests() == 0; }));
            ASSERT_TRUE(runQueuedWork());
        }
        auto joined = std::make_shared<bool>(false);
        [](TestElectrumWallet* w, std::shared_ptr<bool> done) -> QCoro::Task<void> {
            co_await w->resolveQueuedTransactionDetails();
            *done = true;
        }(wallet.get(), joined);
        ASSERT_FALSE(*joined) << "the drain ended before the wallet stopped";
        if (closing) {
            runTask(wallet->close(false));
            // Those joined to a drain go on only when it has ended.
            EXPECT_TRUE(waitUntil([&] { return *joined; }, std::chrono::milliseconds(5000)));
        } else {
            wallet.reset();
            EXPECT_TRUE(waitUntil([&] { return *joined; }, std::chrono::milliseconds(5000)));
        }
        EXPECT_TRUE(runQueuedWork());
        server.silent = nullptr;
        startAnew();
    }
}

TEST_F(EngineTest, ItsValuesAndActionsReachTheSpyUnderTheirNames) {
    SpyLog spy;
    makeWallet();
    setTip(100);
    fund(receive(BitcoinAddressType::p2wpkh), 50000, 90);
    connect(server.port());
    sync();
    EXPECT_TRUE(
        spy.hasInOrder({"start ElectrumWalletBase.connectToNode", "write ElectrumWalletBase.syncStatus",
                        "end ElectrumWalletBase.connectToNode", "start ElectrumWalletBase.startSync",
                        "start BitcoinWalletBase.subscribeForUpdates", "write ElectrumWalletBase.balance",
                        "write ElectrumWalletBase.syncStatus", "end ElectrumWalletBase.startSync"}))
        << ::testing::PrintToString(spy.events());
    EXPECT_TRUE(spy.has("start ElectrumWalletBase._onConnectionStatusChange"));
    EXPECT_TRUE(spy.has("write ElectrumWalletBase.accountBalances"));
}

TEST_F(EngineTest, SyncFindsHistoryCoinsAndBalancesAlikeInBothModes) {
    std::optional<QJsonObject> firstState;
    for (const bool batches : {true, false}) {
        SCOPED_TRACE(batches ? "batch" : "regular");
        server.batchesSupported = batches;
        makeWallet();
        setTip(100);
        const auto a = fund(receive(BitcoinAddressType::p2wpkh), 50000, 90, 1);
        const auto b = fund(receive(BitcoinAddressType::p2tr), 7000, 0, 2);
        const auto c = fund(receive(BitcoinAddressType::p2pkh, 3), 1200, 100, 3);
        connect(server.port());
        sync();
        EXPECT_EQ(wallet->batchSupported, batches);
        ASSERT_EQ(wallet->history().transactions.size(), 3u);
        const auto ra = wallet->history().find(a.txid);
        ASSERT_TRUE(ra);
        EXPECT_EQ(ra->confirmations(), 11);
        EXPECT_EQ(ra->direction(), TransactionDirection::incoming);
        EXPECT_EQ(ra->amount().amount(), 50000);
        EXPECT_EQ(ra->fee()->amount(), 1000);
        EXPECT_TRUE(wallet->history().find(b.txid)->isPending());
        EXPECT_EQ(wallet->history().find(c.txid)->confirmations(), 1);
        EXPECT_EQ(wallet->unspentCoins().size(), 3u);
        for (const auto& coin : wallet->unspentCoins()) {
            EXPECT_EQ(coin->confirmations, wallet->history().find(coin->hash())->confirmations());
            EXPECT_EQ(coin->isHogEx, false);
        }
        EXPECT_TRUE(wallet->unspentsLoaded());
        EXPECT_EQ(confirmed(), 51200);
        EXPECT_EQ(unconfirmed(), 7000);
        EXPECT_TRUE(receive(BitcoinAddressType::p2pkh, 3)->isUsed());
        EXPECT_EQ(receive(BitcoinAddressType::p2wpkh)->balance, 50000);
        // The stored record lists every change address as hidden, and no receive address.
        const QSet<QString> storedHidden = book->walletInfo()->getHiddenAddresses();
        for (const auto& r : book->allAddresses())
            EXPECT_EQ(storedHidden.contains(r->address), r->isHidden) << r->address.toStdString();

        // A new block: confirmations follow it at the next run.
        setTip(101);
        sync();
        EXPECT_EQ(wallet->history().find(a.txid)->confirmations(), 12);

        const QJsonObject state = walletState();
        if (!firstState)
            firstState = state;
        else
            EXPECT_EQ(state, *firstState);
        startAnew();
    }
}

TEST_F(EngineTest, AFirstSyncEndsInTheSameStateWhetherItsCoinsPassReusesTheHistoryPassAnswersOrAsksAgain) {
    // Without the reuse: the server's tip header changes (same height, nothing else) as the coins pass
    // begins, so that each coin's transaction is asked for once more.
    // With batches and without: each mode holds its own history pass's answers.
    for (const bool batches : {true, false}) {
        std::optional<QJsonObject> reusedState;
        std::map<QString, qsizetype> reusedAsks;
        for (const bool reuse : {true, false}) {
            SCOPED_TRACE(batches ? "batch" : "regular");
            SCOPED_TRACE(reuse ? "reused" : "asked again");
            server.requests.clear();
            server.batchesSupported = batches;
            makeWallet();
            setTip(100);
            const QStringList ids{fund(receive(BitcoinAddressType::p2wpkh), 50000, 90, 1).txid,
                                  fund(receive(BitcoinAddressType::p2tr), 7000, 0, 2).txid,
                                  fund(receive(BitcoinAddressType::p2pkh, 3), 1200, 100, 3).txid,
                                  fund(change(BitcoinAddressType::p2wpkh, 1), 800, 99, 4).txid};
            bool coinsPassBegun = false;
            server.silent = [&](const FakeElectrumServer::Request& r) {
                if (!reuse && !coinsPassBegun &&
                    r.method == QLatin1String("blockchain.scripthash.listunspent")) {
                    coinsPassBegun = true;
                    server.setTip(100, QStringLiteral("01"));
                }
                return false;
            };
            connect(server.port());
            sync();
            server.silent = nullptr;
            ASSERT_EQ(wallet->unspentCoins().size(), 4u);
            const QJsonObject state = walletState();
            if (reuse) {
                for (const QString& id : ids)
                    reusedAsks[id] = asked(id);
                reusedState = state;
            } else {
                for (const QString& id : ids)
                    EXPECT_EQ(asked(id), reusedAsks[id] + 1) << id.toStdString();
                EXPECT_EQ(state, *reusedState);
            }
            startAnew();
        }
    }
}

TEST_F(EngineTest, TheCoinsPassAsksAgainForWhatTheHistoryPassResolvedAtAnotherTip) {
    // A transaction of block 90 resolved at tip 100 (11 confirmations); then the chain moves, or not.
    struct Case {
        const char* name;
        std::function<void(const Funding&)> between;
        qsizetype asks;
        int confirmations;
    };
    const Case cases[] = {
        {"the same tip", [](const Funding&) {}, 0, 11},
        // The block that held it was replaced: the server's answer now has it in the mempool.
        {"a block replaced at the same height",
         [this](const Funding& f) {
             server.addTransaction(f.txid, f.hex, QJsonObject{{"hex", f.hex}});
             server.setTip(100, QStringLiteral("01"));
         },
         1, 0},
        {"a new block",
         [this](const Funding& f) {
             server.addTransaction(f.txid, f.hex,
                                   QJsonObject{{"hex", f.hex}, {"time", 1700000090}, {"confirmations", 12}});
             setTip(101);
         },
         1, 12},
    };
    // With batches and without, through each mode's own look-ups.
    for (const bool batches : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(batches ? "batch" : "regular");
            SCOPED_TRACE(c.name);
            server.batchesSupported = batches;
            makeWallet();
            setTip(100);
            const Funding f = fund(receive(BitcoinAddressType::p2wpkh), 50000, 90, 1);
            connect(server.port());
            runTask(wallet->checkIfBatchSupported());
            ASSERT_EQ(wallet->batchSupported, batches);
            runTask(wallet->getUpdatedChainTip());
            const auto records = batches
                                     ? runTask(wallet->fetchTransactionInfoBatch({f.txid}, {{f.txid, 90}}))
                                     : runTask(wallet->fetchTransactionInfoEach({f.txid}, {{f.txid, 90}}));
            ASSERT_TRUE(records.contains(f.txid));
            EXPECT_EQ(records.at(f.txid)->confirmations(), 11);
            c.between(f);
            const auto coinFacts = [&] {
                return batches ? runTask(wallet->fetchCoinFactsBatch({f.txid}))
                               : runTask(wallet->fetchCoinFactsEach({f.txid}));
            };
            const qsizetype before = asked(f.txid);
            auto facts = coinFacts();
            EXPECT_EQ(asked(f.txid) - before, c.asks);
            ASSERT_TRUE(facts.contains(f.txid));
            EXPECT_EQ(facts.at(f.txid).confirmations, c.confirmations);
            // A coins pass keeps nothing of its own: the next one asks again, at any tip.
            facts = coinFacts();
            EXPECT_EQ(asked(f.txid) - before, c.asks + 1);
            EXPECT_EQ(facts.at(f.txid).confirmations, c.confirmations);
            startAnew();
        }
}

TEST_F(EngineTest, ACoinsPassTakesWhatTheHistoryPassHeldAndAsksOnlyForTheRest) {
    for (const bool batches : {true, false}) {
        SCOPED_TRACE(batches ? "batch" : "regular");
        server.batchesSupported = batches;
        makeWallet();
        setTip(100);
        const Funding held = fund(receive(BitcoinAddressType::p2wpkh), 50000, 90, 1);
        const Funding other = fund(receive(BitcoinAddressType::p2tr), 7000, 96, 2);
        connect(server.port());
        runTask(wallet->checkIfBatchSupported());
        ASSERT_EQ(wallet->batchSupported, batches);
        runTask(wallet->getUpdatedChainTip());
        const auto records = batches
                                 ? runTask(wallet->fetchTransactionInfoBatch({held.txid}, {{held.txid, 90}}))
                                 : runTask(wallet->fetchTransactionInfoEach({held.txid}, {{held.txid, 90}}));
        ASSERT_TRUE(records.contains(held.txid));
        const qsizetype heldBefore = asked(held.txid);
        const qsizetype otherBefore = asked(other.txid);
        const auto facts = batches ? runTask(wallet->fetchCoinFactsBatch({held.txid, other.txid}))
                                   : runTask(wallet->fetchCoinFactsEach({held.txid, other.txid}));
        EXPECT_EQ(asked(held.txid), heldBefore);
        EXPECT_EQ(asked(other.txid) - otherBefore, 1);
        ASSERT_TRUE(facts.contains(held.txid));
        ASSERT_TRUE(facts.contains(other.txid));
        EXPECT_EQ(facts.at(held.txid).confirmations, 11);
        EXPECT_EQ(facts.at(other.txid).confirmations, 5);
        startAnew();
    }
}

// A server's answer is checked against the id asked for, whatever the case of its digits.
TEST_F(EngineTest, ABatchLookUpTakesOnlyTheTransactionItAskedForInEitherCase) {
    server.batchesSupported = true;
    makeWallet();
    setTip(100);
    const Funding asked = fund(receive(BitcoinAddressType::p2wpkh), 50000, 90, 1);
    const Funding served = fund(receive(BitcoinAddressType::p2tr), 7000, 96, 2);
    // Another transaction under the first one's id, and the second one under its id in upper case.
    server.addTransaction(asked.txid, served.hex, QJsonObject{{"hex", served.hex}});
    const QString upper = served.txid.toUpper();
    server.addTransaction(upper, served.hex, QJsonObject{{"hex", served.hex}});
    connect(server.port());
    runTask(wallet->checkIfBatchSupported());
    ASSERT_EQ(wallet->batchSupported, true);
    runTask(wallet->getUpdatedChainTip());
    const auto records = runTask(wallet->fetchTransactionInfoBatch({asked.txid, upper}, {}));
    EXPECT_FALSE(records.contains(asked.txid));
    ASSERT_TRUE(records.contains(upper));
    EXPECT_EQ(records.at(upper)->id(), upper);
    const auto facts = runTask(wallet->fetchCoinFactsBatch({asked.txid}));
    EXPECT_FALSE(facts.contains(asked.txid));
}

TEST_F(EngineTest, ACoinsPassWithoutBatchesLooksUpEachTransactionOnceForAllTheAddressesItPays) {
    server.batchesSupported = false;
    makeWallet();
    setTip(100);
    const auto first = receive(BitcoinAddressType::p2wpkh);
    const auto second = receive(BitcoinAddressType::p2tr);
    fund(first, 4000, 90, 1);
    // One transaction paying both addresses, and the first twice.
    btc::Transaction parent;
    parent.inputs.push_back({Bytes(32, 9), 0, Bytes{0x51}, 0xFFFFFFFFu, {}});
    parent.outputs.push_back({9000u, Bytes{0x51}});
    serve(parent, 0);
    const auto parentId = parent.txid();
    btc::Transaction tx;
    tx.inputs.push_back({Bytes(parentId.begin(), parentId.end()), 0, Bytes{0x51}, 0xFFFFFFFEu, {}});
    const auto& network = btc::bitcoinMainnet();
    const auto firstScript = btc::outputScriptOfAddress(first->address.toStdString(), network);
    const auto secondScript = btc::outputScriptOfAddress(second->address.toStdString(), network);
    tx.outputs.push_back({1000u, firstScript});
    tx.outputs.push_back({2000u, secondScript});
    tx.outputs.push_back({3000u, firstScript});
    serve(tx, 95);
    const QString txid = QString::fromStdString(tx.txidHex());
    const auto pay = [&](const AddressRecordPtr& record, std::initializer_list<int> outputs) {
        const QString sh = record->getScriptHash(network);
        QJsonArray unspent = unspents[sh];
        for (const int o : outputs)
            unspent.append(
                QJsonObject{{"tx_hash", txid}, {"tx_pos", o}, {"value", 1000 * (o + 1)}, {"height", 95}});
        server.setUnspent(sh, unspent);
    };
    pay(first, {0, 2});
    pay(second, {1});
    connect(server.port());
    runTask(wallet->checkIfBatchSupported());
    ASSERT_EQ(wallet->batchSupported, false);
    const auto before = asked(txid);
    runTask(wallet->updateAllUnspents());
    EXPECT_EQ(asked(txid) - before, 1);
    std::map<int, std::tuple<QString, qint64, std::optional<int>>> found;
    for (const auto& coin : wallet->unspentCoins())
        if (coin->hash() == txid)
            found[coin->vout()] = {coin->address(), coin->value(), coin->confirmations};
    const std::map<int, std::tuple<QString, qint64, std::optional<int>>> expected{
        {0, {first->address, 1000, 6}}, {1, {second->address, 2000, 6}}, {2, {first->address, 3000, 6}}};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(wallet->unspentCoins().size(), 4u);
    EXPECT_EQ(first->balance, 8000);
    EXPECT_EQ(second->balance, 2000);
    EXPECT_TRUE(wallet->unspentsLoaded());
}

TEST_F(EngineTest, CoinsOfOneTransactionAtOneAddressShareItsLookupWithoutBatches) {
    server.batchesSupported = false;
    makeWallet();
    setTip(100);
    const auto record = receive(BitcoinAddressType::p2wpkh);
    const auto single = fund(record, 4000, 90, 1);
    // A second transaction paying the same address three times.
    btc::Transaction parent;
    parent.inputs.push_back({Bytes(32, 9), 0, Bytes{0x51}, 0xFFFFFFFFu, {}});
    parent.outputs.push_back({7000u, Bytes{0x51}});
    serve(parent, 0);
    const auto parentId = parent.txid();
    btc::Transaction tx;
    tx.inputs.push_back({Bytes(parentId.begin(), parentId.end()), 0, Bytes{0x51}, 0xFFFFFFFEu, {}});
    const auto script = btc::outputScriptOfAddress(record->address.toStdString(), btc::bitcoinMainnet());
    for (const std::uint64_t value : {1000u, 2000u, 3000u})
        tx.outputs.push_back({value, script});
    serve(tx, 95);
    const QString txid = QString::fromStdString(tx.txidHex());
    const QString sh = record->getScriptHash(btc::bitcoinMainnet());
    QJsonArray unspent = unspents[sh];
    for (int i = 0; i < 3; ++i)
        unspent.append(
            QJsonObject{{"tx_hash", txid}, {"tx_pos", i}, {"value", 1000 * (i + 1)}, {"height", 95}});
    server.setUnspent(sh, unspent);
    connect(server.port());
    runTask(wallet->checkIfBatchSupported());
    ASSERT_EQ(wallet->batchSupported, false);
    const auto asked = [&](const QString& hash) {
        return std::ranges::count_if(server.requestsFor(QStringLiteral("blockchain.transaction.get")),
                                     [&](const auto& r) { return r.params.at(0).toString() == hash; });
    };
    const auto before = asked(txid);
    runTask(wallet->updateAllUnspents());
    EXPECT_EQ(asked(txid) - before, 1);
    std::map<int, std::pair<qint64, std::optional<int>>> found;
    for (const auto& coin : wallet->unspentCoins())
        if (coin->hash() == txid)
            found[coin->vout()] = {coin->value(), coin->confirmations};
    const std::map<int, std::pair<qint64, std::optional<int>>> expected{
        {0, {1000, 6}}, {1, {2000, 6}}, {2, {3000, 6}}};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(wallet->unspentCoins().size(), 4u);
    EXPECT_EQ(coins->entriesOf(wallet->walletInfo()->id).size(), 4u);
    (void)single;
}

TEST_F(EngineTest, AHistoryStepWritesTheAddressBookOnceForAllItsAddressTypes) {
    // Every write of the book rewrites its hidden list, so the rows of one change address count them.
    // Each is a commit on the window's thread; one per address type made the first sync stall it.
    for (const bool batches : {true, false}) {
        SCOPED_TRACE(batches ? "batch" : "regular");
        server.batchesSupported = batches;
        makeWallet();
        setTip(100);
        fund(receive(BitcoinAddressType::p2tr), 7000, 90, 2);
        AppDatabase& db = appDatabase();
        db.execute("CREATE TEMP TABLE BookWrites (n INTEGER)");
        db.execute(
            QStringLiteral("CREATE TEMP TRIGGER CountBookWrites AFTER INSERT ON main.WalletInfoAddress "
                           "WHEN NEW.address = '%1' BEGIN INSERT INTO BookWrites VALUES (1); END")
                .arg(change(BitcoinAddressType::p2wpkh)->address));
        const auto writes = [&db] {
            return db.rawQuery("SELECT COUNT(*) AS n FROM BookWrites").first()["n"].toInt();
        };
        connect(server.port());
        sync();
        EXPECT_EQ(writes(), 1);
        const QSet<QString> storedHidden = book->walletInfo()->getHiddenAddresses();
        for (const auto& r : book->allAddresses())
            EXPECT_EQ(storedHidden.contains(r->address), r->isHidden) << r->address.toStdString();
        // Nothing new: nothing written.
        sync();
        EXPECT_EQ(writes(), 1);
        startAnew();
    }
}

TEST_F(EngineTest, ALongFirstSyncWritesItsWholeHistoryWithoutRewritingItAtEveryChunk) {
    server.batchesSupported = true;
    makeWallet();
    setTip(1000);
    constexpr int kTransactions = 900; // six chunks of resolution
    QSet<QString> ids;
    for (int i = 0; i < kTransactions; ++i)
        ids.insert(fund(receive(BitcoinAddressType::p2wpkh, i % 20), 10000 + i, 1 + i, std::uint8_t(i)).txid);
    connect(server.port());
    sync();
    ASSERT_EQ(wallet->history().transactions.size(), std::size_t(kTransactions));
    expectHistoryFileHoldsWrittenWithinThreeTimesItsSize(ids);
    // All of them were found by one address type's scan: the file was written once, at its end.
    const QString path = wallet->history().filePath();
    EXPECT_EQ(files->bytesWritten[path], files->files[path].second.size());
}

TEST_F(EngineTest, ASyncEndedBetweenTwoStepsLeavesEachWrittenStepWholeInAHistoryFileThatLoads) {
    // The native segwit scan resolves its 250 transactions (two chunks) and writes them; the taproot
    // scan is cut off when its address's history is asked for, by the server dropping the connection
    // or by the wallet closing. The file on disk, through the real encrypted files, holds all of the
    // first step and nothing of the second, and a fresh history loads it.
    enum class End { serverDrops, walletCloses };
    for (const End end : {End::serverDrops, End::walletCloses}) {
        SCOPED_TRACE(end == End::serverDrops ? "server drops" : "wallet closes");
        server.batchesSupported = true;
        auto disk = encryptionFileUtilsFor(false);
        makeWallet(btc::bitcoinMainnet(), WalletType::bitcoin, disk);
        setTip(1000);
        QSet<QString> firstStep;
        for (int i = 0; i < 250; ++i)
            firstStep.insert(
                fund(receive(BitcoinAddressType::p2wpkh, i % 20), 10000 + i, 1 + i, std::uint8_t(i)).txid);
        const AddressRecordPtr taproot = receive(BitcoinAddressType::p2tr);
        const QString secondStep = fund(taproot, 7000, 300, 251).txid;
        const QString taprootHash = taproot->getScriptHash(btc::bitcoinMainnet());
        bool cut = false;
        // Unanswered until the file was read, so that no run reaches the second step meanwhile.
        server.silent = [&](const FakeElectrumServer::Request& r) {
            if (r.method != "blockchain.scripthash.get_history" || r.params.at(0).toString() != taprootHash)
                return false;
            if (std::exchange(cut, true))
                return true;
            if (end == End::serverDrops)
                QMetaObject::invokeMethod(
                    &server, [this] { server.disconnectClients(); }, Qt::QueuedConnection);
            return true;
        };
        const auto info = wallet->walletInfo();
        QFile::remove(wallet->history().filePath()); // the row before left its own
        connect(server.port());
        const auto done = startRun();
        ASSERT_TRUE(waitUntil([&] { return cut; }, std::chrono::milliseconds(30000)));
        if (end == End::walletCloses) {
            runTask(wallet->close(false));
            wallet.reset();
        } else {
            // The run ends either way: a scan that failed counts as one, and the next pass repeats it.
            ASSERT_TRUE(waitUntil([&] { return *done; }, std::chrono::milliseconds(30000)));
        }
        auto reloaded = std::make_shared<ElectrumTransactionHistory>(disk, QStringLiteral("pw"), info);
        runTask(reloaded->init());
        QSet<QString> held;
        for (const auto& record : reloaded->records())
            held.insert(record->id());
        EXPECT_EQ(held, firstStep);
        EXPECT_FALSE(held.contains(secondStep));
        server.silent = {};

        if (end == End::serverDrops) {
            // The next run on a new connection writes the rest.
            connect(server.port());
            sync();
            auto after = std::make_shared<ElectrumTransactionHistory>(disk, QStringLiteral("pw"), info);
            runTask(after->init());
            QSet<QString> all = firstStep;
            all.insert(secondStep);
            QSet<QString> heldAfter;
            for (const auto& record : after->records())
                heldAfter.insert(record->id());
            EXPECT_EQ(heldAfter, all);
        }
        startAnew();
    }
}

TEST_F(EngineTest, AHistoryFoundByDiscoveryIsNotRewrittenAtEveryRunOfAddresses) {
    // 300 used receive addresses: discovery finds most of them a run at a time, and each run's
    // transactions are resolved as they prove use.
    server.batchesSupported = true;
    makeWallet();
    setTip(1000);
    constexpr int kAddresses = 300;
    QSet<QString> ids;
    for (int i = 0; i < kAddresses; ++i) {
        const auto record = book->createNewAddresses(1, 0, false, i, BitcoinAddressType::p2wpkh).front();
        for (int j = 0; j < 2; ++j)
            ids.insert(fund(record, 10000 + 2 * i + j, 1 + i, std::uint8_t(j)).txid);
    }
    connect(server.port());
    sync();
    ASSERT_EQ(wallet->history().transactions.size(), std::size_t(2 * kAddresses));
    expectHistoryFileHoldsWrittenWithinThreeTimesItsSize(ids);
}

TEST_F(EngineTest, APreviousTransactionParsedOnceIsNotAskedForAgainByLaterChunks) {
    // 400 payments (three chunks of resolution), each spending its own output of one stranger's
    // transaction: every fee is still read from it, and it is asked for once.
    server.batchesSupported = true;
    makeWallet();
    setTip(1000);
    constexpr int kPayments = 400;
    btc::Transaction parent;
    parent.inputs.push_back({Bytes(32, 7), 0, Bytes{0x51}, 0xFFFFFFFFu, {}});
    for (int k = 0; k < kPayments; ++k) {
        Bytes stranger(22, 9); // a P2WPKH script of nobody in the wallet
        stranger[0] = 0x00;
        stranger[1] = 0x14;
        stranger[2] = std::uint8_t(k);
        stranger[3] = std::uint8_t(k >> 8);
        parent.outputs.push_back({std::uint64_t(10000 + k), stranger});
    }
    serve(parent, 1);
    const auto parentId = parent.txid();
    std::map<QString, qint64> feeOf;
    for (int k = 0; k < kPayments; ++k) {
        const auto record = receive(BitcoinAddressType::p2wpkh, k % 20);
        btc::Transaction tx;
        tx.inputs.push_back(
            {Bytes(parentId.begin(), parentId.end()), std::uint32_t(k), Bytes{0x51}, 0xFFFFFFFEu, {}});
        tx.outputs.push_back(
            {9000, btc::outputScriptOfAddress(record->address.toStdString(), btc::bitcoinMainnet())});
        const int height = 2 + k;
        serve(tx, height);
        const QString txid = QString::fromStdString(tx.txidHex());
        const QString sh = record->getScriptHash(btc::bitcoinMainnet());
        histories[sh].append(QJsonObject{{"tx_hash", txid}, {"height", height}});
        server.setHistory(sh, histories[sh]);
        feeOf[txid] = 1000 + k;
    }
    connect(server.port());
    sync();
    ASSERT_EQ(wallet->history().transactions.size(), std::size_t(kPayments));
    for (const auto& [txid, fee] : feeOf) {
        const auto record = wallet->history().find(txid);
        ASSERT_TRUE(record && record->fee()) << txid.toStdString();
        EXPECT_EQ(record->fee()->amount(), fee) << txid.toStdString();
    }
    const QByteArray parentText = QByteArray::fromStdString(parent.txidHex());
    const auto asks = std::count_if(server.lines.begin(), server.lines.end(),
                                    [&](const QByteArray& line) { return line.contains(parentText); });
    EXPECT_EQ(asks, 1);
}

TEST_F(EngineTest, ASecondRunWaitsUnlessTheFirstIsStuck) {
    makeWallet();
    setTip(10);
    fund(receive(BitcoinAddressType::p2wpkh), 1000, 5);
    connect(server.port());
    server.holdReplies = true;
    auto first = startRun();
    // The first run's request is in before the count is taken.
    ASSERT_TRUE(waitUntil([&] { return !server.requests.isEmpty(); }));
    ASSERT_TRUE(wallet->syncInProgress());
    const auto before = server.requests.size();
    runTask(wallet->startSync()); // admitted only after 120 s
    EXPECT_EQ(server.requests.size(), before);
    clock = clock.addSecs(121);
    auto second = startRun();
    // Sent right behind whatever the second run sent, on the same connection: once it is in, so is
    // that, and nothing a timer sends (a ping, the first run giving up) can be ahead of it.
    const auto marker = start(wallet->electrumClient().call(QStringLiteral("server.banner")));
    const auto markerAt = [&] {
        for (qsizetype i = 0; i < server.requests.size(); ++i) {
            if (server.requests[i].method == QLatin1String("server.banner"))
                return i;
        }
        return qsizetype(-1);
    };
    ASSERT_TRUE(waitUntil([&] { return markerAt() >= 0; }));
    EXPECT_GT(markerAt(), before);
    server.holdReplies = false;
    server.releaseHeldReplies(false);
    ASSERT_TRUE(waitUntil([&] { return *first && *second; }));
    EXPECT_FALSE(wallet->syncInProgress());
}

TEST_F(EngineTest, NotConnectedStatusesReconnectOnceAndSyncedTipSettles) {
    makeWallet();
    connect(server.port());
    const int connections = server.connections();
    wallet->syncStatus.set(std::make_shared<LostConnectionSyncStatus>());
    wallet->syncStatus.set(std::make_shared<FailedSyncStatus>());
    wallet->syncStatus.set(std::make_shared<NotConnectedSyncStatus>());
    ASSERT_TRUE(waitUntil([&] { return server.connections() > connections; }));
    spin(std::chrono::milliseconds(400));
    EXPECT_EQ(server.connections(), connections + 1);

    wallet->syncStatus.set(std::make_shared<SyncedTipSyncStatus>(5));
    ASSERT_TRUE(waitUntil([&] {
        return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()) &&
               !isSyncStatus<SyncedTipSyncStatus>(wallet->syncStatus.get());
    }));
}

TEST_F(EngineTest, AnEmptyBatchProbeMeansNoBatches) {
    makeWallet();
    runTask(wallet->checkIfBatchSupported()); // not connected: the answer is empty
    EXPECT_EQ(wallet->batchSupported, false);
    connect(server.port());
    runTask(wallet->checkIfBatchSupported());
    EXPECT_EQ(wallet->batchSupported, true);
    server.batchesSupported = false;
    wallet->batchSupported.reset();
    runTask(wallet->checkIfBatchSupported());
    EXPECT_EQ(wallet->batchSupported, false);
}

TEST_F(EngineTest, AHealthProbeThatNeverAnswersIsBounded) {
    makeWallet();
    wallet->timings.healthProbe = std::chrono::milliseconds(300);
    connect(server.port());
    server.silent = [](const FakeElectrumServer::Request& r) { return r.method == "server.version"; };
    auto check = start(wallet->checkSocketHealth());
    ASSERT_TRUE(waitUntil([&] { return check->done; }, std::chrono::milliseconds(10000)));
    EXPECT_EQ(check->value, true);
    const auto& logs = SocketHealthLogger::instance().logs();
    EXPECT_TRUE(std::ranges::any_of(
        logs, [](const auto& e) { return e.trigger == "socket_health_check_server_state_failed"; }));
}

TEST_F(EngineTest, APartialFailureKeepsTheUsersNotesAndMarks) {
    makeWallet();
    setTip(10);
    const auto a = fund(receive(BitcoinAddressType::p2wpkh), 1000, 5, 1);
    const auto b = fund(receive(BitcoinAddressType::p2tr), 2000, 5, 2);
    connect(server.port());
    sync();
    const QString walletId = wallet->walletInfo()->id;
    auto records = coins->entriesOf(walletId);
    ASSERT_EQ(records.size(), 2u);
    for (auto& [key, info] : records) {
        info->note = QStringLiteral("rent");
        info->isSending = false;
        coins->put(key, *info);
    }
    // One coin's transaction cannot be looked up, then one address fails altogether.
    server.silent = [&](const FakeElectrumServer::Request& r) {
        return r.method == "blockchain.transaction.get" && r.params.at(0).toString() == b.txid;
    };
    runTask(wallet->updateAllUnspents());
    server.silent = [&](const FakeElectrumServer::Request& r) {
        return r.method == "blockchain.scripthash.listunspent" &&
               r.params.at(0).toString() ==
                   receive(BitcoinAddressType::p2wpkh)->getScriptHash(btc::bitcoinMainnet());
    };
    runTask(wallet->updateAllUnspents());
    records = coins->entriesOf(walletId);
    ASSERT_EQ(records.size(), 2u);
    for (const auto& [_, info] : records) {
        EXPECT_EQ(info->note, "rent");
        EXPECT_FALSE(info->isSending);
    }
    // A refresh that sees everything again still finds both coins and keeps the marks.
    server.silent = {};
    runTask(wallet->updateAllUnspents());
    EXPECT_EQ(coins->entriesOf(walletId).size(), 2u);
    for (const auto& coin : wallet->unspentCoins())
        EXPECT_FALSE(coin->isSending()) << coin->hash().toStdString();
    (void)a;
}

// A refresh that saw every coin drops the records of coins no longer listed; a frozen one stays.
TEST_F(EngineTest, AFullRefreshDropsTheRecordsOfCoinsNoLongerListed) {
    makeWallet();
    setTip(10);
    const auto a = fund(receive(BitcoinAddressType::p2wpkh), 1000, 5, 1);
    const auto b = fund(receive(BitcoinAddressType::p2tr), 2000, 5, 2);
    const QString walletId = wallet->walletInfo()->id;
    const QString frozen = QStringLiteral("ee").repeated(32);
    coins->add(UnspentCoinsInfo(walletId, frozen, true, false, "kept",
                                receive(BitcoinAddressType::p2wpkh)->address, 500, 0, false));
    connect(server.port());
    sync();
    const auto hashes = [&] {
        QSet<QString> out;
        for (const auto& [_, info] : coins->entriesOf(walletId))
            out.insert(info->hash() + QLatin1Char(':') + QString::number(info->vout()));
        return out;
    };
    const QString aKey = a.txid + QStringLiteral(":0");
    const QString bKey = b.txid + QStringLiteral(":0");
    const QString frozenKey = frozen + QStringLiteral(":0");
    EXPECT_EQ(hashes(), (QSet<QString>{aKey, bKey, frozenKey}));
    // The second coin was spent elsewhere: the server lists it no more.
    server.setUnspent(receive(BitcoinAddressType::p2tr)->getScriptHash(btc::bitcoinMainnet()), QJsonArray{});
    runTask(wallet->updateAllUnspents());
    EXPECT_EQ(hashes(), (QSet<QString>{aKey, frozenKey}));
}

TEST_F(EngineTest, RecordsOfAnotherWalletNeverApply) {
    makeWallet();
    setTip(10);
    const auto a = fund(receive(BitcoinAddressType::p2wpkh), 1000, 5);
    // Another wallet whose id contains this one's, with a record for a hash this one's contains.
    const QString other = wallet->walletInfo()->id + QStringLiteral("2");
    coins->add(UnspentCoinsInfo(other, a.txid.left(20), true, false, "theirs", "x", 1000, 0, false));
    coins->add(UnspentCoinsInfo(other, a.txid, true, false, "theirs",
                                receive(BitcoinAddressType::p2wpkh)->address, 1000, 0, false));
    connect(server.port());
    sync();
    ASSERT_EQ(wallet->unspentCoins().size(), 1u);
    EXPECT_FALSE(wallet->unspentCoins()[0]->isFrozen());
    EXPECT_EQ(wallet->unspentCoins()[0]->note(), "");
    EXPECT_EQ(wallet->currentBalance().frozen().amount(), 0);
    EXPECT_EQ(coins->entriesOf(other).size(), 2u);
}

// The user's marks are read from the store as of its latest change: an update after a mark is set or taken
// away through the store shows it, however many updates read the store before.
TEST_F(EngineTest, AMarkChangedInTheStoreCountsAtTheNextUpdate) {
    makeWallet();
    setTip(10);
    const auto a = fund(receive(BitcoinAddressType::p2wpkh), 1000, 5);
    connect(server.port());
    sync();
    const QString walletId = wallet->walletInfo()->id;
    const auto markOf = [&] {
        EXPECT_EQ(wallet->unspentCoins().size(), 1u);
        return wallet->unspentCoins().empty()
                   ? std::make_pair(false, QString())
                   : std::make_pair(wallet->unspentCoins()[0]->isFrozen(), wallet->unspentCoins()[0]->note());
    };
    runTask(wallet->updateAllUnspents());
    EXPECT_EQ(markOf(), std::make_pair(false, QString()));
    for (const bool frozen : {true, false, true}) {
        SCOPED_TRACE(frozen);
        const auto records = coins->entriesOf(walletId);
        ASSERT_EQ(records.size(), 1u);
        UnspentCoinsInfo changed = *records.front().second;
        changed.isFrozen = frozen;
        changed.note = frozen ? QStringLiteral("kept") : QString();
        coins->put(records.front().first, changed);
        runTask(wallet->updateAllUnspents());
        EXPECT_EQ(markOf(), std::make_pair(frozen, changed.note));
        runTask(wallet->updateAllUnspents());
        EXPECT_EQ(markOf(), std::make_pair(frozen, changed.note));
    }
    (void)a;
}

TEST_F(EngineTest, ALaggingHistoryDeletesOnlyAfterTwoMissesAMinuteApart) {
    makeWallet();
    setTip(10);
    const auto record = receive(BitcoinAddressType::p2wpkh);
    const auto a = fund(record, 1000, 5, 1);
    const auto b = fund(record, 2000, 6, 2);
    const auto pending = fund(record, 3000, 0, 3);
    connect(server.port());
    sync();
    ASSERT_EQ(wallet->history().transactions.size(), 3u);
    // The server forgets b and the pending one but still lists a.
    const QString sh = record->getScriptHash(btc::bitcoinMainnet());
    server.setHistory(sh, QJsonArray{QJsonObject{{"tx_hash", a.txid}, {"height", 5}}});
    runTask(wallet->fetchAddressHistory(record, 10));
    EXPECT_EQ(wallet->history().transactions.size(), 3u);
    clock = clock.addSecs(30);
    runTask(wallet->fetchAddressHistory(record, 10));
    EXPECT_EQ(wallet->history().transactions.size(), 3u); // the second miss came too soon
    clock = clock.addSecs(31);
    runTask(wallet->fetchAddressHistory(record, 10));
    EXPECT_FALSE(wallet->history().transactions.contains(b.txid));
    EXPECT_TRUE(wallet->history().transactions.contains(pending.txid)); // pending and young
    clock = clock.addDays(2);
    runTask(wallet->fetchAddressHistory(record, 10));
    EXPECT_FALSE(wallet->history().transactions.contains(pending.txid));
    EXPECT_TRUE(wallet->history().transactions.contains(a.txid));
}

// The check looks at the records that pay an address now: one whose outputs changed, or that left and
// came back, after the engine first stored it.
TEST_F(EngineTest, ALaggingHistoryChecksTheStoredRecordsAsTheyAreNow) {
    makeWallet();
    setTip(10);
    const auto first = receive(BitcoinAddressType::p2wpkh, 0);
    const auto second = receive(BitcoinAddressType::p2wpkh, 1);
    const auto a = fund(first, 1000, 5, 1);
    const auto b = fund(second, 2000, 6, 2);
    connect(server.port());
    sync();
    ASSERT_EQ(wallet->history().transactions.size(), 2u);
    const auto paysBoth = [&] {
        auto changed = ElectrumTransactionHistory::copyOf(*wallet->history().find(b.txid));
        changed->setOutputAddresses(QStringList{second->address, first->address});
        return changed;
    };
    const auto missTwice = [&] {
        runTask(wallet->fetchAddressHistory(first, 10));
        clock = clock.addSecs(61);
        runTask(wallet->fetchAddressHistory(first, 10));
    };
    // The first address's history, which lists only a, does not speak for b while b pays only the
    // second address.
    missTwice();
    EXPECT_TRUE(wallet->history().transactions.contains(b.txid));
    const auto stored = paysBoth();
    wallet->history().addOne(stored);
    missTwice();
    EXPECT_FALSE(wallet->history().transactions.contains(b.txid));
    EXPECT_TRUE(wallet->history().transactions.contains(a.txid));
    // Back again, it is checked again.
    wallet->history().addOne(stored);
    clock = clock.addSecs(61);
    missTwice();
    EXPECT_FALSE(wallet->history().transactions.contains(b.txid));
    EXPECT_TRUE(wallet->history().transactions.contains(a.txid));
}

TEST_F(EngineTest, AReorgMakesAStoredTransactionPendingAndConfirmationsNeverGoNegative) {
    makeWallet();
    setTip(10);
    const auto record = receive(BitcoinAddressType::p2wpkh);
    const auto a = fund(record, 1000, 8);
    connect(server.port());
    sync();
    ASSERT_EQ(wallet->history().find(a.txid)->confirmations(), 3);
    const QString sh = record->getScriptHash(btc::bitcoinMainnet());
    server.setHistory(sh, QJsonArray{QJsonObject{{"tx_hash", a.txid}, {"height", 0}}});
    runTask(wallet->fetchAddressHistory(record, 9));
    auto stored = wallet->history().find(a.txid);
    EXPECT_TRUE(stored->isPending());
    EXPECT_EQ(stored->confirmations(), 0);
    // Mined again, but the caller's tip lags behind the block.
    server.setHistory(sh, QJsonArray{QJsonObject{{"tx_hash", a.txid}, {"height", 12}}});
    runTask(wallet->fetchAddressHistory(record, 10));
    EXPECT_EQ(wallet->history().find(a.txid)->confirmations(), 0);
    const auto pendingRecord = wallet->history().find(a.txid);
    const auto revision = wallet->history().revision.get();
    runTask(wallet->fetchAddressHistory(record, 12));
    stored = wallet->history().find(a.txid);
    EXPECT_EQ(stored->confirmations(), 1);
    EXPECT_FALSE(stored->isPending());
    // A changed state is a new record, so that the history's readers see the change; the one they
    // hold keeps the state it showed.
    EXPECT_NE(stored, pendingRecord);
    EXPECT_TRUE(pendingRecord->isPending());
    EXPECT_GT(wallet->history().revision.get(), revision);
}

// Bytes the wallet's files hold once it has saved.
qsizetype savedBytes(TestElectrumWallet& wallet, const MemoryFiles& files) {
    runTask(wallet.save());
    qsizetype total = 0;
    for (const auto& [_, file] : files.files)
        total += file.second.size();
    return total;
}

qsizetype receiveRecords(const ElectrumWalletAddresses& book, BitcoinAddressType type) {
    return std::ranges::count_if(book.allAddresses(), [type](const AddressRecordPtr& r) {
        return r->type == type && !r->isHidden && r->accountIndex == 0 && !r->isLegacyDerivation;
    });
}

// A server that lies about histories (every address used by a transaction it cannot serve, entries
// that are no entries) fails the sync: no address is derived, the receive address stays, the files do
// not grow. An honest server afterwards syncs the same wallet as before.
// Also: a state rebuilt from the keys keeps the backup copy as it is until a sync completes, which no
// lying server's sync does.
// No more than 21 million bitcoin can ever exist: a balance above that, told by one address or by the
// sum of several, is the server's lie. The sync fails with its text and the balance shown stays.
TEST_F(EngineTest, ABalanceAboveTheCoinsSupplyFailsTheSyncAndIsNotShown) {
    constexpr qint64 supply = 2100000000000000;
    const struct {
        const char* what;
        qint64 first, second;
        bool refused;
    } cases[] = {
        {"the whole supply", supply, 0, false},
        {"one satoshi more", supply + 1, 0, true},
        {"two addresses past it together", supply / 2 + 1, supply / 2, true},
        {"an unconfirmed part past it", supply, 0, true},
        {"far past it", qint64(1) << 62, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeWallet();
        setTip(100);
        fund(receive(BitcoinAddressType::p2wpkh), 50000, 90, 1);
        // The server still answers the last round's balance for the other address.
        server.setBalance(receive(BitcoinAddressType::p2tr)->getScriptHash(btc::bitcoinMainnet()), 0, 0);
        connect(server.port());
        sync();
        ASSERT_EQ(confirmed(), 50000);
        const bool unconfirmedPart = std::string(c.what) == "an unconfirmed part past it";
        server.setBalance(receive(BitcoinAddressType::p2wpkh)->getScriptHash(btc::bitcoinMainnet()), c.first,
                          unconfirmedPart ? 1 : 0);
        server.setBalance(receive(BitcoinAddressType::p2tr)->getScriptHash(btc::bitcoinMainnet()), c.second,
                          0);
        runTask(wallet->startSync());
        const SyncStatusPtr status = wallet->syncStatus.get();
        if (c.refused) {
            EXPECT_TRUE(isSyncStatus<FailedSyncStatus>(status)) << status->toString().toStdString();
            EXPECT_TRUE(
                status->toString().contains(QStringLiteral("more than the 21000000 BTC that can ever exist")))
                << status->toString().toStdString();
            EXPECT_EQ(confirmed(), 50000) << "the balance shown stays as it was";
            EXPECT_EQ(unconfirmed(), 0);
        } else {
            EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(status)) << status->toString().toStdString();
            EXPECT_EQ(confirmed(), supply);
        }
        startAnew();
    }
}

TEST_F(EngineTest, ALyingServerFailsTheSyncAndMovesNoAddress) {
    using Mode = HostileElectrumMode;
    for (const Mode mode :
         {Mode::allUsedFailingTransactions, Mode::junkEntries, Mode::wrongTypes, Mode::invalidJsonStream}) {
        for (const bool batches : {true, false}) {
            SCOPED_TRACE(std::string(hostileModeName(mode)) + (batches ? ", batch" : ", regular"));
            FakeElectrumServer hostile;
            hostile.batchesSupported = batches;
            hostile.setTip(100, QStringLiteral("00"));
            makeHostile(hostile, mode);
            makeWallet();
            // A server's bad answer fails the sync; it is no fault of the wallet to report.
            QStringList errors;
            wallet->setExceptionHandler([&errors](std::exception_ptr e) { errors << describeError(e); });
            const QString name = wallet->walletInfo()->name;
            markRebuiltFromKeys(name, WalletType::bitcoin);
            const QString receiveAddress = book->address();
            const std::size_t records = book->allAddresses().size();
            const qsizetype bytes = savedBytes(*wallet, *files);

            connect(hostile.port());
            runTask(wallet->startSync());
            // A stream of lines that are no JSON drops the server: the wallet reconnects.
            const SyncStatusPtr status = wallet->syncStatus.get();
            EXPECT_TRUE(isSyncStatus<FailedSyncStatus>(status) ||
                        (mode == Mode::invalidJsonStream && isSyncStatus<LostConnectionSyncStatus>(status)))
                << status->toString().toStdString();
            if (mode != Mode::invalidJsonStream) {
                EXPECT_NE(status->toString(), NotConnectedSyncStatus().toString()) << "a failure says why";
            }
            EXPECT_EQ(book->address(), receiveAddress);
            EXPECT_EQ(book->allAddresses().size(), records);
            EXPECT_TRUE(
                std::ranges::none_of(book->allAddresses(), [](const auto& r) { return r->isUsed(); }));
            EXPECT_LE(savedBytes(*wallet, *files), bytes + 4096);
            EXPECT_TRUE(isRebuiltFromKeys(name, WalletType::bitcoin));

            server.batchesSupported = batches;
            setTip(100);
            connect(server.port());
            sync();
            EXPECT_EQ(book->address(), receiveAddress);
            EXPECT_EQ(book->allAddresses().size(), records);
            EXPECT_FALSE(isRebuiltFromKeys(name, WalletType::bitcoin));
            EXPECT_EQ(errors, QStringList());

            startAnew();
        }
    }
}

// A sync in which some address's history was not heard does not count as completed: the state rebuilt
// from the keys may still lack what that address holds.
TEST_F(EngineTest, OnlyASyncThatHeardEveryAddressSettlesARebuiltState) {
    for (const bool batches : {true, false}) {
        SCOPED_TRACE(batches ? "batch" : "regular");
        FakeElectrumServer busy;
        busy.batchesSupported = batches;
        busy.setTip(100, QStringLiteral("00"));
        busy.setError(QStringLiteral("blockchain.scripthash.get_history"), QStringLiteral("server busy"));
        makeWallet();
        const QString name = wallet->walletInfo()->name;
        markRebuiltFromKeys(name, WalletType::bitcoin);
        connect(busy.port());
        runTask(wallet->startSync());
        EXPECT_TRUE(isRebuiltFromKeys(name, WalletType::bitcoin));

        server.batchesSupported = batches;
        setTip(100);
        connect(server.port());
        sync();
        EXPECT_FALSE(isRebuiltFromKeys(name, WalletType::bitcoin));
        startAnew();
    }
}

// One address with a history far past what a wallet keeps fails the sync, whose status names the size;
// a server's bad answer is no fault of the wallet, so nothing reaches the error report, and the status
// names no address. Nothing of the history is stored.
TEST_F(EngineTest, AHistoryPastTheLimitFailsTheSyncNamingItsSize) {
    server.batchesSupported = true;
    makeWallet();
    setTip(800000);
    const auto first = receive(BitcoinAddressType::p2wpkh);
    server.setHistory(first->getScriptHash(btc::bitcoinMainnet()), hugeHistory(200000));
    QStringList errors;
    wallet->setExceptionHandler([&errors](std::exception_ptr e) { errors << describeError(e); });
    const std::size_t records = book->allAddresses().size();
    connect(server.port());
    runTask(wallet->startSync());
    const SyncStatusPtr status = wallet->syncStatus.get();
    ASSERT_TRUE(isSyncStatus<FailedSyncStatus>(status));
    EXPECT_TRUE(status->toString().contains(QStringLiteral("200000"))) << status->toString().toStdString();
    EXPECT_FALSE(status->toString().contains(first->address));
    EXPECT_EQ(errors, QStringList());
    EXPECT_TRUE(wallet->history().transactions.empty());
    EXPECT_TRUE(wallet->missingHistoryQueue().empty());
    EXPECT_EQ(book->allAddresses().size(), records);
}

// The keep-alive pings answered on the connection a sync failed on leave the failure shown; the
// reconnection that follows a failure is what starts anew.
TEST_F(EngineTest, KeepAlivePingsLeaveAFailedSyncFailed) {
    FakeElectrumServer hostile;
    hostile.setTip(100, QStringLiteral("00"));
    makeHostile(hostile, HostileElectrumMode::junkEntries);
    makeWallet();
    wallet->timings.reconnectDelay = std::chrono::hours(1);
    wallet->electrumClient().keepAlivePeriod = std::chrono::milliseconds(20);
    connect(hostile.port());
    runTask(wallet->startSync());
    ASSERT_TRUE(isSyncStatus<FailedSyncStatus>(wallet->syncStatus.get()));

    const auto pings = [&] { return hostile.requestsFor(QStringLiteral("server.ping")).size(); };
    const qsizetype before = pings();
    // Each answer is read before the next ping goes out.
    ASSERT_TRUE(waitUntil([&] { return pings() >= before + 4; }));
    EXPECT_TRUE(wallet->electrumClient().isConnected());
    EXPECT_TRUE(isSyncStatus<FailedSyncStatus>(wallet->syncStatus.get()))
        << wallet->syncStatus.get()->toString().toStdString();
}

// Discovery goes on past the last addresses only for a use that a fetched transaction proves: one that
// hashes to the listed id and pays to or spends from the address.
TEST_F(EngineTest, DiscoveryGoesOnOnlyForAProvenUse) {
    enum class Listed { payingTheAddress, payingAStranger, servedUnderAnotherId };
    for (const Listed listed :
         {Listed::payingTheAddress, Listed::payingAStranger, Listed::servedUnderAnotherId}) {
        for (const bool batches : {true, false}) {
            SCOPED_TRACE(std::to_string(int(listed)) + (batches ? " batch" : " regular"));
            server.batchesSupported = batches;
            makeWallet();
            setTip(100);
            const auto type = BitcoinAddressType::p2wpkh;
            const qsizetype initial = receiveRecords(*book, type);
            const auto last = receive(type, int(initial) - 1);
            ASSERT_TRUE(last);
            const QString lastHash = last->getScriptHash(btc::bitcoinMainnet());
            // Beyond the addresses the wallet has: found only if discovery goes on.
            const auto beyond = book->createNewAddresses(1, 0, false, int(initial) + 5, type).front();
            fund(beyond, 3000, 95, 9);
            switch (listed) {
            case Listed::payingTheAddress:
                fund(last, 5000, 90, 7);
                break;
            case Listed::payingAStranger: {
                const auto stranger = book->createNewAddresses(1, 0, false, 500, type).front();
                const auto paid = fund(stranger, 5000, 90, 7);
                server.setHistory(lastHash, QJsonArray{QJsonObject{{"tx_hash", paid.txid}, {"height", 90}}});
                break;
            }
            case Listed::servedUnderAnotherId: {
                btc::Transaction tx;
                tx.inputs.push_back({Bytes(32, 7), 0, Bytes{0x51}, 0xFFFFFFFFu, {}});
                tx.outputs.push_back(
                    {5000, btc::outputScriptOfAddress(last->address.toStdString(), btc::bitcoinMainnet())});
                const QString other(64, u'a');
                server.addTransaction(other, QString::fromStdString(qvcommon::toHex(tx.serialize())));
                server.setHistory(lastHash, QJsonArray{QJsonObject{{"tx_hash", other}, {"height", 90}}});
                break;
            }
            }
            connect(server.port());
            runTask(wallet->startSync());
            if (listed == Listed::payingTheAddress) {
                ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()));
                EXPECT_TRUE(last->isUsed());
                const auto found = receive(type, int(initial) + 5);
                ASSERT_TRUE(found);
                EXPECT_TRUE(found->isUsed());
                EXPECT_GE(receiveRecords(*book, type), initial + 20);
                EXPECT_LE(receiveRecords(*book, type), initial + 40);
            } else {
                EXPECT_TRUE(isSyncStatus<FailedSyncStatus>(wallet->syncStatus.get()));
                EXPECT_FALSE(last->isUsed());
                EXPECT_EQ(receiveRecords(*book, type), initial);
            }
            startAnew();
        }
    }
}

} // namespace
} // namespace qv::test
