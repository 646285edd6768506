// A Litecoin wallet with MWEB on following a scripted daemon, with the Electrum side on the scripted
// Electrum server and every timer on a hand-driven clock: the start, the status tick and its mirror,
// restarts after failures, rescans, and the bookkeeping of received and spent MWEB outputs.

#include "core/mweb_utxo.h"
#include "core/unspent_coins_info.h"
#include "core/wallet_info.h"
#include "core_services/one_shot.h"
#include "wallets/bitcoin/litecoin/litecoin_wallet.h"
#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"
#include "wallets/bitcoin/spend/pending_bitcoin_transaction.h"
#include "wallets/bitcoin/tx/address_script.h"

#include "address_book_test_support.h"
#include "electrum/fake_electrum_server.h"
#include "loopback_node.h"
#include "run_task.h"
#include "spy_log.h"
#include "test_electrum_wallet.h"
#include "queued_work.h"
#include "wait_until.h"

#include <boxstore/box.h>
#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>
#include <qvreactive/scheduler.h>

#include <set>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::waitUntil;

const char* const kAbandon =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

std::string outputId(int n) {
    std::string id(64, '0');
    const std::string tail = std::to_string(n);
    id.replace(64 - tail.size(), tail.size(), tail);
    return id;
}

StatusResponse heights(int headers, int mwebHeaders, int utxos, std::uint32_t time = 1700000000) {
    StatusResponse s;
    s.set_block_header_height(headers);
    s.set_mweb_header_height(mwebHeaders);
    s.set_mweb_utxos_height(utxos);
    s.set_block_time(time);
    return s;
}

// The daemon as the wallet sees it: answers set by the test, requests kept.
class ScriptedMweb : public MwebSyncClient {
public:
    class Subscription : public MwebUtxoSubscription {
    public:
        explicit Subscription(ScriptedMweb& daemon) : m_daemon(daemon) {}
        QCoro::Task<void> cancel() override {
            m_daemon.handlers = {};
            ++m_daemon.cancels;
            co_return;
        }

    private:
        ScriptedMweb& m_daemon;
    };

    QCoro::Task<StatusResponse> status() override {
        ++statusCalls;
        if (const auto gate = statusGate)
            co_await gate->wait(-1ms);
        co_return StatusResponse(statusAnswer); // a copy: a returned member would be moved from
    }
    QCoro::Task<SpentResponse> spent(SpentRequest request) override {
        spentRequests.push_back(request);
        SpentResponse answer;
        if (spentAnswer) {
            for (const auto& id : *spentAnswer)
                answer.add_output_id(id);
        } else {
            for (const auto& id : request.output_id())
                if (spentIds.contains(id))
                    answer.add_output_id(id);
        }
        co_return answer;
    }
    QCoro::Task<void> stop() override {
        ++stops;
        co_return;
    }
    QCoro::Task<std::shared_ptr<MwebUtxoSubscription>> utxos(UtxosRequest request,
                                                             MwebUtxoHandlers given) override {
        utxoRequests.push_back(request);
        if (refuseStreams > 0) {
            --refuseStreams;
            co_return std::shared_ptr<MwebUtxoSubscription>();
        }
        handlers = std::move(given);
        co_return std::make_shared<Subscription>(*this);
    }
    QCoro::Task<BroadcastResponse> broadcast(BroadcastRequest request) override {
        broadcasts.push_back(request);
        if (broadcastRefusal)
            throw MwebBroadcastRejected(*broadcastRefusal);
        if (broadcastFailure)
            throw QovaException(*broadcastFailure);
        BroadcastResponse answer;
        answer.set_txid(broadcastId);
        co_return answer;
    }
    std::optional<QString> unavailableReason() const override { return unavailable; }

    bool streamOpen() const { return bool(handlers.onUtxo); }
    void push(int height, std::uint64_t value, const QString& address, const std::string& id,
              std::uint32_t time = 1700000000) {
        Utxo u;
        u.set_height(height);
        u.set_value(value);
        u.set_address(address.toStdString());
        u.set_output_id(id);
        u.set_block_time(time);
        ASSERT_TRUE(streamOpen());
        handlers.onUtxo(u);
    }

    StatusResponse statusAnswer;
    std::set<std::string> spentIds;
    std::optional<std::vector<std::string>> spentAnswer;
    std::shared_ptr<OneShot> statusGate;
    int refuseStreams = 0;
    std::optional<QString> unavailable;
    std::optional<QString> broadcastRefusal;
    std::optional<QString> broadcastFailure;
    std::string broadcastId = std::string(64, 'c');
    std::vector<BroadcastRequest> broadcasts;
    int statusCalls = 0;
    int stops = 0;
    int cancels = 0;
    std::vector<UtxosRequest> utxoRequests;
    std::vector<SpentRequest> spentRequests;
    MwebUtxoHandlers handlers;
};

class LitecoinMwebSyncTest : public test::AddressBookTest {
protected:
    void SetUp() override {
        AddressBookTest::SetUp();
        qvbox::BoxStore::setWarningHandler([](const std::string&) {});
        boxes = std::make_shared<qvbox::BoxStore>(m_dir.filePath(QStringLiteral("boxes")).toStdString());
        boxes->registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
        boxes->registerAdapter(std::make_shared<MwebUtxoAdapter>());
        coins = std::make_shared<UnspentCoinsStore>(boxes->openBox("Unspent"));
        server.setTip(kTip, QStringLiteral("00"));
        mweb->statusAnswer = heights(kTip, kTip, kTip);

        LitecoinWalletParams p;
        p.engine.seedBytes = qvcommon::bip39::toSeed(kAbandon);
        p.engine.mnemonic = QString::fromLatin1(kAbandon);
        p.engine.alwaysScan = true;
        p.engine.walletInfo = WalletInfo::external(
            WalletBase::idFor(QStringLiteral("m w"), WalletType::litecoin), QStringLiteral("m w"),
            WalletType::litecoin, false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
        p.engine.derivationInfo = p.engine.walletInfo->getDerivationInfo();
        p.engine.derivationInfo->derivationType = DerivationType::bip39;
        p.engine.derivationInfo->derivationPath = QStringLiteral("m/84'/2'/0'");
        p.engine.password = QStringLiteral("pw");
        p.engine.encryptionFileUtils = std::make_shared<test::MemoryFiles>();
        p.engine.unspentCoinsInfo = coins;
        p.boxStore = boxes;
        p.mwebClient = mweb;
        wallet = std::make_shared<LitecoinWallet>(std::move(p));
        wallet->useScheduler(clock);
        runTask(wallet->init());
        runTask(wallet->connectToNode(
            std::make_shared<Node>(test::loopbackNode(server.port(), WalletType::litecoin))));
        ASSERT_TRUE(wallet->electrumClient().isConnected());
    }
    void TearDown() override {
        if (wallet)
            runTask(wallet->close(false));
        // The close ends every request still waiting; what awaited them resumes and ends.
        EXPECT_TRUE(test::runQueuedWork());
        // Work still waiting on the clock belongs to the closed wallet.
        clock.advance(10s);
        EXPECT_TRUE(test::runQueuedWork());
        wallet.reset();
        coins.reset();
        boxes.reset();
        AddressBookTest::TearDown();
    }

    // The daemon's heights all at the tip, and the first tick after the start.
    void startSynced() {
        runTask(wallet->startSync());
        ASSERT_TRUE(mweb->streamOpen());
        tick();
        ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->mwebSyncStatus.get()))
            << wallet->mwebSyncStatus.get()->toString().toStdString();
    }
    // One status tick, run to its end.
    void tick() {
        const int before = wallet->mwebTicksRun();
        clock.advance(3s);
        ASSERT_TRUE(waitUntil([&] { return wallet->mwebTicksRun() > before; }, 10000));
    }
    // Work started on the UI loop without waiting for it (an output taken in, a restart) has ended.
    void settle() {
        for (int i = 0; i < 5; ++i)
            test::AddressBookTest::nextTurn();
        waitUntil([] { return false; }, 50);
    }
    QString mwebAddress(int index) const {
        return wallet->litecoinAddresses().mwebAddrs().at(std::size_t(index));
    }
    std::optional<MwebUtxo> stored(const std::string& id) const {
        const auto value = wallet->mwebUtxosBox()->get(id);
        if (!value)
            return std::nullopt;
        return *value->as<MwebUtxo>();
    }
    void store(int height, qint64 value, const QString& address, const std::string& id, bool spent = false) {
        MwebUtxo u;
        u.height = height;
        u.value = value;
        u.address = address;
        u.outputId = QString::fromStdString(id);
        u.blockTime = 1700000000;
        u.spent = spent;
        wallet->mwebUtxosBox()->put(id, qvbox::Value::object(u));
    }
    qint64 second(bool confirmed) const {
        const auto b = runTask(wallet->fetchBalances());
        const auto& m = confirmed ? b.secondConfirmed() : b.secondUnconfirmed();
        return m ? m->amount().convert_to<qint64>() : -1;
    }

    static constexpr int kTip = 2'000'000;
    test::FakeElectrumServer server;
    reactive::ManualScheduler clock;
    std::shared_ptr<ScriptedMweb> mweb = std::make_shared<ScriptedMweb>();
    std::shared_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<UnspentCoinsStore> coins;
    std::shared_ptr<LitecoinWallet> wallet;
};

TEST_F(LitecoinMwebSyncTest, TheStartOpensTheStreamFromTheRestoreHeightAndTheTickReportsTheDaemonsHeights) {
    wallet->walletInfo()->restoreHeight = 1'990'000;
    runTask(wallet->startSync());
    ASSERT_EQ(mweb->utxoRequests.size(), 1u);
    EXPECT_EQ(mweb->utxoRequests[0].from_height(), 1'990'000);
    const auto secret = wallet->scanSecret();
    EXPECT_EQ(mweb->utxoRequests[0].scan_secret(), std::string(secret.begin(), secret.end()));
    EXPECT_EQ(wallet->litecoinAddresses().mwebAddrs().size(), 1021u);
    EXPECT_TRUE(isSyncStatus<SyncronizingSyncStatus>(wallet->mwebSyncStatus.get()));
    EXPECT_TRUE(isSyncStatus<SyncronizingSyncStatus>(wallet->syncStatus.get()));

    struct Case {
        StatusResponse status;
        int blocksLeft; // 0: synced
        double progress;
    };
    const Case cases[] = {
        {heights(kTip - 1000, kTip, kTip), 1000, 0.9995},
        {heights(kTip, kTip - 20, kTip), 20, 0.99999},
        {heights(kTip, kTip, kTip - 1), 1, 0.999},
        // The daemon's zeros: it cannot be reached.
        {heights(0, 0, 0, 0), kTip, 0.0},
        {heights(kTip, kTip, kTip), 0, 1.0},
    };
    for (const Case& c : cases) {
        mweb->statusAnswer = c.status;
        tick();
        const auto status = wallet->mwebSyncStatus.get();
        if (c.blocksLeft == 0) {
            EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(status)) << status->toString().toStdString();
            EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()));
            continue;
        }
        const auto* syncing = dynamic_cast<const SyncingSyncStatus*>(status.get());
        ASSERT_TRUE(syncing) << status->toString().toStdString();
        EXPECT_EQ(syncing->blocksLeft(), c.blocksLeft);
        EXPECT_NEAR(syncing->progress(), c.progress, 1e-9);
        EXPECT_EQ(wallet->syncStatus.get(), status);
    }
    // Caught up, the scan position moved to the daemon's output-set height.
    EXPECT_EQ(wallet->walletInfo()->restoreHeight, kTip);
}

TEST_F(LitecoinMwebSyncTest, ABurstOfOutputsKeepsTheStatusFromSyncedForTwoSeconds) {
    startSynced();
    mweb->push(kTip, 1000, mwebAddress(1), outputId(1));
    EXPECT_TRUE(isSyncStatus<SyncronizingSyncStatus>(wallet->mwebSyncStatus.get()));
    EXPECT_TRUE(wallet->processingUtxos());
    // Later outputs of the burst leave the guard as it is.
    clock.advance(1500ms);
    mweb->push(kTip, 2000, mwebAddress(2), outputId(2));
    tick(); // the guard ended at 5 s, the tick at 6 s reports synced
    EXPECT_FALSE(wallet->processingUtxos());
    EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->mwebSyncStatus.get()));

    // A tick inside the guard leaves the status synchronizing; the first one after it reports synced.
    mweb->push(kTip, 3000, mwebAddress(3), outputId(3)); // at 7.5 s: the guard runs to 9.5 s
    const int before = wallet->mwebTicksRun();
    clock.advance(1500ms); // the tick at 9 s
    ASSERT_TRUE(waitUntil([&] { return wallet->mwebTicksRun() > before; }, 10000));
    EXPECT_TRUE(wallet->processingUtxos());
    EXPECT_TRUE(isSyncStatus<SyncronizingSyncStatus>(wallet->mwebSyncStatus.get()));
    tick(); // the guard ends at 9.5 s, the tick at 12 s
    EXPECT_FALSE(wallet->processingUtxos());
    EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->mwebSyncStatus.get()));
}

TEST_F(LitecoinMwebSyncTest, AnElectrumTipOfZeroFailsTheMwebSideAndTheNextTickStopsTheTimer) {
    startSynced();
    const int stops = mweb->stops;
    server.setTip(0, QStringLiteral("00"));
    tick();
    const auto failed = std::dynamic_pointer_cast<const FailedSyncStatus>(wallet->mwebSyncStatus.get());
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->error(), QStringLiteral("litecoin node isn't connected"));
    settle();
    // Without a tip the mirror does not restart anything.
    EXPECT_EQ(mweb->stops, stops);
    tick(); // finds the failure and cancels the timer
    const int ran = wallet->mwebTicksRun();
    const int statusCalls = mweb->statusCalls;
    clock.advance(30s);
    settle();
    EXPECT_EQ(wallet->mwebTicksRun(), ran);
    EXPECT_EQ(mweb->statusCalls, statusCalls);
    EXPECT_EQ(mweb->utxoRequests.size(), 1u);
}

TEST_F(LitecoinMwebSyncTest, AFailedStartEndsFailedAndStartsAgainFiveSecondsLater) {
    mweb->refuseStreams = 1;
    runTask(wallet->startSync());
    EXPECT_TRUE(isSyncStatus<FailedSyncStatus>(wallet->syncStatus.get()));
    const auto failed = std::dynamic_pointer_cast<const FailedSyncStatus>(wallet->mwebSyncStatus.get());
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->error(), QStringLiteral("failed to get utxos stream!"));
    ASSERT_TRUE(waitUntil([&] { return mweb->stops == 1; }, 10000));
    clock.advance(4900ms);
    settle();
    EXPECT_EQ(mweb->utxoRequests.size(), 1u);
    clock.advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return mweb->streamOpen(); }, 10000));
    EXPECT_EQ(mweb->utxoRequests.size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return wallet->mwebSyncTimerActive(); }, 10000));
    tick();
    EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->mwebSyncStatus.get()));
}

TEST_F(LitecoinMwebSyncTest, AnErrorOnTheStreamFailsTheStatusAndTheMirrorStartsAgain) {
    startSynced();
    mweb->handlers.onError(QStringLiteral("stream broke"));
    const auto failed = std::dynamic_pointer_cast<const FailedSyncStatus>(wallet->mwebSyncStatus.get());
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->error(), QStringLiteral("stream broke"));
    mweb->handlers = {};
    ASSERT_TRUE(waitUntil([&] { return mweb->stops == 1; }, 10000));
    clock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return mweb->streamOpen(); }, 10000));
    EXPECT_EQ(mweb->utxoRequests.size(), 2u);
}

TEST_F(LitecoinMwebSyncTest, ATickThatFindsThePreviousOneRunningDoesNothing) {
    startSynced();
    mweb->statusGate = std::make_shared<OneShot>();
    const int calls = mweb->statusCalls;
    clock.advance(3s);
    ASSERT_TRUE(waitUntil([&] { return mweb->statusCalls > calls; }, 10000));
    clock.advance(3s);
    clock.advance(3s);
    EXPECT_EQ(wallet->mwebTicksSkipped(), 2);
    EXPECT_EQ(mweb->statusCalls, calls + 1);
    const int ran = wallet->mwebTicksRun();
    auto gate = std::exchange(mweb->statusGate, nullptr);
    gate->fire();
    ASSERT_TRUE(waitUntil([&] { return wallet->mwebTicksRun() == ran + 1; }, 10000));
    tick();
    EXPECT_EQ(wallet->mwebTicksSkipped(), 2);
}

TEST_F(LitecoinMwebSyncTest, ARescanForgetsTheOutputsAboveItsHeightAndStreamsFromThere) {
    startSynced();
    store(100, 1, mwebAddress(1), outputId(1));
    store(200, 2, mwebAddress(1), outputId(2));
    store(201, 3, mwebAddress(1), outputId(3));
    store(0, 4, mwebAddress(1), outputId(4));
    runTask(wallet->rescan(200));
    EXPECT_TRUE(stored(outputId(1)));
    EXPECT_TRUE(stored(outputId(2)));
    EXPECT_FALSE(stored(outputId(3)));
    EXPECT_TRUE(stored(outputId(4)));
    EXPECT_EQ(wallet->walletInfo()->restoreHeight, 200);
    ASSERT_EQ(mweb->utxoRequests.size(), 2u);
    EXPECT_EQ(mweb->utxoRequests[1].from_height(), 200);
    tick();
    EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->mwebSyncStatus.get()));

    mweb->push(kTip, 5000, mwebAddress(2), outputId(9));
    ASSERT_TRUE(
        waitUntil([&] { return wallet->history().find(QString::fromStdString(outputId(9))) != nullptr; }));
    tick(); // past the burst guard
    ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->mwebSyncStatus.get()));
    runTask(wallet->rescan(0));
    EXPECT_EQ(wallet->mwebUtxosBox()->size(), 0u);
    EXPECT_TRUE(wallet->history().records().empty());
    EXPECT_EQ(mweb->utxoRequests.back().from_height(), 0);
}

TEST_F(LitecoinMwebSyncTest, ARescanDuringABurstEndsFailedAndTheMirrorStartsAgainFromItsHeight) {
    startSynced();
    mweb->push(kTip, 1000, mwebAddress(1), outputId(1));
    ASSERT_TRUE(isSyncStatus<SyncronizingSyncStatus>(wallet->mwebSyncStatus.get()));
    runTask(wallet->rescan(1'500'000));
    EXPECT_TRUE(isSyncStatus<FailedSyncStatus>(wallet->mwebSyncStatus.get()));
    EXPECT_FALSE(wallet->processingUtxos());
    ASSERT_TRUE(waitUntil([&] { return mweb->stops == 1; }, 10000));
    const std::size_t requests = mweb->utxoRequests.size();
    clock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return mweb->utxoRequests.size() == requests + 1; }, 10000));
    EXPECT_EQ(mweb->utxoRequests.back().from_height(), 1'500'000);
    ASSERT_TRUE(waitUntil([&] { return wallet->mwebSyncTimerActive(); }, 10000));
    tick();
    EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->mwebSyncStatus.get()));
}

TEST_F(LitecoinMwebSyncTest, AReceiptIsPendingUntilMinedThenCountsTheDaemonsConfirmationsAndTheBlocksDate) {
    startSynced();
    const QString id = QString::fromStdString(outputId(7));
    mweb->push(0, 150'000, mwebAddress(3), outputId(7), 0);
    ASSERT_TRUE(waitUntil([&] { return wallet->history().find(id) != nullptr; }));
    auto entry = wallet->history().find(id);
    EXPECT_TRUE(entry->isPending());
    EXPECT_EQ(entry->confirmations(), 0);
    EXPECT_EQ(entry->direction(), TransactionDirection::incoming);
    EXPECT_EQ(entry->amount().amount().convert_to<qint64>(), 150'000);
    EXPECT_LE(std::abs(entry->date().secsTo(QDateTime::currentDateTimeUtc())), 60);
    EXPECT_EQ(entry->outputAddresses(), (QStringList{id, mwebAddress(3)}));
    const auto records = wallet->litecoinAddresses().allAddresses();
    const auto record =
        std::ranges::find_if(records, [&](const auto& r) { return r->address == mwebAddress(3); });
    ASSERT_NE(record, records.end());
    EXPECT_TRUE((*record)->isUsed());
    EXPECT_EQ((*record)->balance, 150'000);

    // Mined at h, with the daemon's headers at h + 5.
    const int h = kTip - 5;
    mweb->statusAnswer = heights(h + 5, h + 5, h + 5);
    mweb->push(h, 150'000, mwebAddress(3), outputId(7), 1700001234);
    ASSERT_TRUE(waitUntil([&] { return stored(outputId(7))->height == h; }));
    EXPECT_EQ(stored(outputId(7))->blockTime, 1700001234);
    // Reported again, the output changes its stored height only; its entry follows in handleIncoming.
    EXPECT_TRUE(wallet->history().find(id)->isPending());
    runTask(wallet->handleIncoming(*stored(outputId(7))));
    entry = wallet->history().find(id);
    EXPECT_FALSE(entry->isPending());
    EXPECT_EQ(entry->confirmations(), 6);
    EXPECT_EQ(entry->height(), h);
    EXPECT_EQ(entry->date().toSecsSinceEpoch(), 1700001234);
    EXPECT_EQ(wallet->history().records().size(), 1u);
}

TEST_F(LitecoinMwebSyncTest, OutputsTheDaemonCannotHaveMeantAreDropped) {
    startSynced();
    struct Case {
        const char* what;
        std::string id;
        std::uint64_t value;
        bool kept;
    };
    std::string upper = outputId(11);
    upper[0] = 'A';
    const Case cases[] = {
        {"upper-case id", upper, 1, false},
        {"63 digits", outputId(12).substr(1), 1, false},
        {"not hex", std::string(63, '0') + "g", 1, false},
        {"more than all coins", outputId(13), 8'400'000'000'000'001ULL, false},
        {"all coins", outputId(14), 8'400'000'000'000'000ULL, true},
    };
    for (const Case& c : cases)
        mweb->push(kTip, c.value, mwebAddress(1), c.id);
    ASSERT_TRUE(waitUntil([&] { return stored(outputId(14)).has_value(); }));
    settle();
    EXPECT_EQ(wallet->mwebUtxosBox()->size(), 1u);
}

TEST_F(LitecoinMwebSyncTest, SpendsSeenFromOutsideMakeOneEntryAndAnOutputWithoutItsAddressIsLeftAlone) {
    startSynced();
    const QString a = mwebAddress(4);
    store(kTip - 10, 1200, a, outputId(21));
    store(kTip - 9, 800, a, outputId(22));
    store(kTip - 8, 500, QStringLiteral("ltcmweb1someoneelse"), outputId(23));
    store(kTip - 7, 700, mwebAddress(5), outputId(24));
    // In the daemon's order; the output without an address record sits between the two.
    mweb->spentAnswer = std::vector<std::string>{outputId(22), outputId(23), outputId(21)};
    runTask(wallet->checkMwebUtxosSpent());
    EXPECT_FALSE(stored(outputId(21)));
    EXPECT_FALSE(stored(outputId(22)));
    EXPECT_TRUE(stored(outputId(23)));
    EXPECT_TRUE(stored(outputId(24)));

    const auto both = qvcommon::fromHex(outputId(22) + outputId(21));
    const QString digest = QString::fromStdString(qvcommon::toHex(qvcommon::sha256(both)));
    const auto entry = wallet->history().find(digest);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->direction(), TransactionDirection::outgoing);
    EXPECT_FALSE(entry->isPending());
    EXPECT_EQ(entry->amount().amount().convert_to<qint64>(), 2000);
    EXPECT_EQ(entry->inputAddresses(), QStringList{a});
    EXPECT_EQ(entry->height(), kTip);
    EXPECT_EQ(entry->confirmations(), 1);
    EXPECT_EQ(entry->date().toSecsSinceEpoch(), 1700000000);

    // Daemon heights off the Electrum tip: nothing is decided.
    store(kTip - 6, 900, a, outputId(25));
    mweb->spentAnswer = std::vector<std::string>{outputId(25)};
    mweb->statusAnswer = heights(kTip, kTip, kTip - 1);
    runTask(wallet->checkMwebUtxosSpent());
    EXPECT_TRUE(stored(outputId(25)));
}

TEST_F(LitecoinMwebSyncTest, MwebTotalsCountConfirmedSpentOutputsUntilTheyAreDeleted) {
    startSynced();
    store(kTip - 3, 5, mwebAddress(1), outputId(31));
    store(0, 3, mwebAddress(1), outputId(32));
    store(kTip - 3, 2, mwebAddress(2), outputId(33), true);
    store(0, 4, mwebAddress(2), outputId(34), true);
    EXPECT_EQ(second(true), 7);
    EXPECT_EQ(second(false), 1);
    // The unspent ones are the wallet's coins beside the Electrum ones, index 0 being change.
    store(kTip - 3, 6, mwebAddress(0), outputId(35));
    runTask(wallet->updateAllUnspents());
    std::map<QString, int> vouts;
    for (const auto& coin : wallet->unspentCoins())
        vouts[coin->hash()] = coin->vout();
    EXPECT_EQ(vouts, (std::map<QString, int>{{QString::fromStdString(outputId(31)), 1},
                                             {QString::fromStdString(outputId(32)), 1},
                                             {QString::fromStdString(outputId(35)), 0}}));
    for (const auto& coin : wallet->unspentCoins())
        EXPECT_EQ(coin->isChange(), coin->vout() == 0);
}

TEST_F(LitecoinMwebSyncTest, ASpentOutputIsDeletedOnlyTwoBlocksDeepAndWhileTheDaemonSaysSo) {
    startSynced();
    store(kTip - 1, 1, mwebAddress(1), outputId(41), true);
    store(kTip - 2, 2, mwebAddress(1), outputId(42), true);
    store(kTip - 5, 3, mwebAddress(1), outputId(43), true);
    store(kTip - 9, 4, mwebAddress(1), outputId(44));
    // The daemon no longer sees 43 spent (a reorganisation) and names 44, which nobody asked about.
    mweb->spentAnswer = std::vector<std::string>{outputId(41), outputId(42), outputId(44)};
    runTask(wallet->deleteSpentUtxos());
    ASSERT_FALSE(mweb->spentRequests.empty());
    const auto& asked = mweb->spentRequests.back().output_id();
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()),
              (std::set<std::string>{outputId(42), outputId(43)}));
    EXPECT_TRUE(stored(outputId(41)));
    EXPECT_FALSE(stored(outputId(42)));
    EXPECT_TRUE(stored(outputId(43)));
    EXPECT_TRUE(stored(outputId(44)));
}

TEST_F(LitecoinMwebSyncTest, AnOwnSendIsConfirmedWhenTheDaemonReportsExactlyItsSpentIds) {
    startSynced();
    const QString a = QString::fromStdString(outputId(51));
    const QString b = QString::fromStdString(outputId(52));
    const QString c = QString::fromStdString(outputId(53));
    const QString d = QString::fromStdString(outputId(54));
    const auto entry = [&](const QString& id, QStringList in, QStringList out, bool pending) {
        ElectrumTransactionInfo::Options o;
        o.height = pending ? 0 : kTip - 1;
        o.inputAddresses = std::move(in);
        o.outputAddresses = std::move(out);
        return std::make_shared<ElectrumTransactionInfo>(
            WalletType::litecoin, id, Money(10, wallet->currency()), Money(1, wallet->currency()),
            TransactionDirection::outgoing, pending, QDateTime::currentDateTimeUtc(), 0, o);
    };
    const QString mine = mwebAddress(1);
    // A later, mined send spends c.
    wallet->history().addOne(entry(QStringLiteral("later"), {c, mine}, {}, false));
    struct Case {
        const char* what;
        std::set<std::string> spent;
        QStringList outputs;
        bool confirmed;
    };
    const Case cases[] = {
        {"exactly a, b and c", {outputId(51), outputId(52), outputId(53)}, {c, d}, true},
        {"c not yet spent", {outputId(51), outputId(52)}, {c, d}, false},
        {"d spent as well", {outputId(51), outputId(52), outputId(53), outputId(54)}, {c, d}, false},
        {"no MWEB text in either list", {outputId(51), outputId(52)}, {}, false},
    };
    int n = 0;
    for (const Case& k : cases) {
        const QString id = QStringLiteral("own%1").arg(++n);
        QStringList inputs{a, b};
        if (!k.outputs.isEmpty())
            inputs.append(mine);
        auto own = entry(id, inputs, k.outputs, true);
        wallet->history().addOne(own);
        mweb->spentIds = k.spent;
        mweb->statusAnswer = heights(kTip, kTip, kTip);
        EXPECT_EQ(runTask(wallet->isConfirmed(own)), k.confirmed) << k.what;
        const auto after = wallet->history().find(id);
        EXPECT_EQ(after->isPending(), !k.confirmed) << k.what;
        if (k.confirmed) {
            EXPECT_EQ(after->height(), kTip);
            EXPECT_EQ(after->confirmations(), 1);
        }
    }
}

TEST_F(LitecoinMwebSyncTest, TheTickConfirmsEveryEntryAtTheDaemonsHeightOnceItMoves) {
    startSynced();
    const auto add = [&](const QString& id, int height, int confirmations) {
        ElectrumTransactionInfo::Options o;
        o.height = height;
        wallet->history().addOne(std::make_shared<ElectrumTransactionInfo>(
            WalletType::litecoin, id, Money(10, wallet->currency()), Money(0, wallet->currency()),
            TransactionDirection::incoming, height == 0, QDateTime::currentDateTimeUtc(), confirmations, o));
    };
    add(QStringLiteral("unmined"), 0, 0);
    add(QStringLiteral("mined"), kTip - 1, 2);
    server.setTip(kTip + 2, QStringLiteral("00"));
    mweb->statusAnswer = heights(kTip + 2, kTip + 2, kTip + 2);
    tick();
    EXPECT_EQ(wallet->walletInfo()->restoreHeight, kTip + 2);
    EXPECT_EQ(wallet->history().find(QStringLiteral("unmined"))->height(), kTip + 2);
    const auto mined = wallet->history().find(QStringLiteral("mined"));
    EXPECT_EQ(mined->confirmations(), 4);
    EXPECT_FALSE(mined->isPending());
}

TEST_F(LitecoinMwebSyncTest, StopAndCloseEndTheStreamAndEveryTimer) {
    startSynced();
    runTask(wallet->stopSync());
    EXPECT_GE(mweb->stops, 1);
    settle();
    EXPECT_FALSE(mweb->streamOpen());
    const int ran = wallet->mwebTicksRun();
    clock.advance(60s);
    settle();
    EXPECT_EQ(wallet->mwebTicksRun(), ran);
    // stopSync leaves the MWEB status as it was.
    EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->mwebSyncStatus.get()));
}

TEST_F(LitecoinMwebSyncTest,
       AnOwnMwebSendIsBroadcastByTheDaemonAndMarksItsOutputsSpentEvenWithoutTheirAddress) {
    startSynced();
    const QString gone = QStringLiteral("ltcmweb1anaddressthewalletnolongerholds");
    // A spend that makes a new MWEB output and pays a regular address: the coins it spends.
    const auto send = [&](int first) {
        store(kTip - 3, 4000, mwebAddress(2), outputId(first));
        store(kTip - 3, 1000, gone, outputId(first + 1));
        btc::Transaction tx;
        for (const int n : {first, first + 1})
            tx.inputs.push_back({btc::txidFromHex(outputId(n)), 2, {}, 0xFFFFFFFFu, {}});
        tx.outputs.push_back(
            {3000, btc::outputScriptOfAddress(
                       wallet->litecoinAddresses().allAddresses().front()->address.toStdString(),
                       btc::litecoinMainnet())});
        PendingBitcoinTransaction::Details details;
        details.isMweb = true;
        auto pending = std::make_shared<PendingBitcoinTransaction>(
            tx, std::vector<bool>{false}, WalletType::litecoin, 0, Money(3000, wallet->currency()), nullptr,
            Money(2000, wallet->currency()), QStringLiteral("1"), false, false, btc::litecoinMainnet(),
            details);
        pending->outputAddresses = QStringList{QString::fromStdString(outputId(first + 2))};
        wallet->addTransactionListener(*pending, {}, false, true);
        wallet->broadcastThroughMweb(*pending);
        return pending;
    };

    auto pending = send(61);
    runTask(pending->commit());
    ASSERT_EQ(mweb->broadcasts.size(), 1u);
    const auto raw = pending->tx().serialize();
    EXPECT_EQ(mweb->broadcasts[0].raw_tx(), std::string(raw.begin(), raw.end()));
    EXPECT_EQ(pending->id(), QString(64, QLatin1Char('c')));
    const auto entry = wallet->history().find(pending->id());
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isPending());
    EXPECT_EQ(entry->direction(), TransactionDirection::outgoing);
    const QStringList inputs = entry->inputAddresses().value_or(QStringList());
    for (const QString& expected :
         {QString::fromStdString(outputId(61)), QString::fromStdString(outputId(62)), mwebAddress(2), gone})
        EXPECT_TRUE(inputs.contains(expected)) << expected.toStdString();
    EXPECT_EQ(entry->outputAddresses(), QStringList{QString::fromStdString(outputId(63))});
    EXPECT_EQ(entry->additionalInfo().value(QStringLiteral("isPegIn")), QVariant(false));
    EXPECT_EQ(entry->additionalInfo().value(QStringLiteral("isPegOut")), QVariant(true));
    EXPECT_TRUE(stored(outputId(61))->spent);
    EXPECT_TRUE(stored(outputId(62))->spent);
    // Spent while confirmed: counted and offset until the spend is settled.
    EXPECT_EQ(second(true), 5000);
    EXPECT_EQ(second(false), -5000);

    struct Case {
        std::optional<QString> refusal;
        std::optional<QString> failure;
        std::string id;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("bad-txns-inputs-missingorspent"), std::nullopt, std::string(64, 'd'),
         QStringLiteral("bad-txns-inputs-missingorspent")},
        {QString(), std::nullopt, std::string(64, 'd'), QStringLiteral("unknown error")},
        {std::nullopt, QStringLiteral("Failed to connect after 3 attempts"), std::string(64, 'd'),
         QStringLiteral("Unknown error: Failed to connect after 3 attempts")},
        {std::nullopt, std::nullopt, "not an id",
         QStringLiteral(
             "Unknown error: the MWEB daemon accepted the transaction but gave the id \"not an id\"")},
    };
    int first = 70;
    for (const Case& c : cases) {
        mweb->broadcastRefusal = c.refusal;
        mweb->broadcastFailure = c.failure;
        mweb->broadcastId = c.id;
        const std::size_t entries = wallet->history().records().size();
        auto failing = send(first);
        try {
            runTask(failing->commit());
            ADD_FAILURE() << c.message.toStdString();
        } catch (const BitcoinTransactionCommitFailed& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // Nothing of a send that did not leave is recorded.
        EXPECT_EQ(wallet->history().records().size(), entries) << c.message.toStdString();
        EXPECT_FALSE(stored(outputId(first))->spent);
        first += 10;
    }
}

TEST_F(LitecoinMwebSyncTest, WhileTheDaemonCannotServeMwebTheWalletKeepsToItsRegularCoins) {
    store(kTip - 3, 5, mwebAddress(1), outputId(81));
    store(kTip - 3, 2, mwebAddress(1), outputId(82), true);
    mweb->unavailable = QStringLiteral("MWEB light-client sync is not available in this build");
    runTask(wallet->startSync());
    EXPECT_TRUE(isSyncStatus<MwebUnavailableSyncStatus>(wallet->mwebSyncStatus.get()));
    EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()))
        << wallet->syncStatus.get()->toString().toStdString();
    EXPECT_TRUE(mweb->utxoRequests.empty());
    EXPECT_FALSE(wallet->mwebSyncTimerActive());

    const auto balance = runTask(wallet->fetchBalances());
    EXPECT_EQ(balance.secondConfirmed().value_or(Money(0, wallet->currency())).amount().convert_to<qint64>(),
              0);
    runTask(wallet->updateAllUnspents());
    EXPECT_TRUE(wallet->unspentCoins().empty());
    mweb->spentIds = {outputId(81), outputId(82)};
    runTask(wallet->checkMwebUtxosSpent());
    EXPECT_TRUE(mweb->spentRequests.empty());
    EXPECT_TRUE(stored(outputId(81)));
}

// The daemon is found unable to serve MWEB only after the start (the real client learns it from a later
// call and then answers every status with zero heights): the wallet must not stay "syncing" for ever.
TEST_F(LitecoinMwebSyncTest, ADaemonFoundUnableAfterTheStartStopsTheTicksAndTheRegularSyncEndsSynced) {
    startSynced();
    ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()));
    mweb->unavailable = QStringLiteral("MWEB light-client sync is not available in this build");
    mweb->statusAnswer = StatusResponse{};
    tick();
    EXPECT_TRUE(isSyncStatus<MwebUnavailableSyncStatus>(wallet->mwebSyncStatus.get()))
        << wallet->mwebSyncStatus.get()->toString().toStdString();
    EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()))
        << wallet->syncStatus.get()->toString().toStdString();
    EXPECT_FALSE(wallet->mwebSyncTimerActive());

    // The same when the start itself learns it without any of its steps failing.
    mweb->unavailable.reset();
    mweb->statusAnswer = heights(kTip, kTip, kTip);
    runTask(wallet->stopSync());
    mweb->statusGate.reset();
    auto start = wallet->startSync();
    mweb->unavailable = QStringLiteral("MWEB light-client sync is not available in this build");
    runTask(std::move(start));
    EXPECT_TRUE(isSyncStatus<MwebUnavailableSyncStatus>(wallet->mwebSyncStatus.get()))
        << wallet->mwebSyncStatus.get()->toString().toStdString();
    EXPECT_FALSE(wallet->mwebSyncTimerActive());
}

TEST_F(LitecoinMwebSyncTest, TheEngineAndItsAddressBookReportTheirNamesAndTextForms) {
    test::SpyLog spy;
    runTask(wallet->connectToNode(
        std::make_shared<Node>(test::loopbackNode(server.port(), WalletType::litecoin))));
    runTask(wallet->startSync());
    tick();
    runTask(wallet->rescan(kTip - 5));
    runTask(wallet->updateAllUnspents());
    runTask(wallet->stopSync());
    EXPECT_TRUE(
        spy.hasInOrder({"start LitecoinWalletBase.connectToNode", "end LitecoinWalletBase.connectToNode",
                        "start LitecoinWalletBase.startSync", "write LitecoinWalletBase.mwebSyncStatus",
                        "end LitecoinWalletBase.startSync", "start LitecoinWalletBase.rescan",
                        "start LitecoinWalletBase.startSync", "end LitecoinWalletBase.startSync",
                        "end LitecoinWalletBase.rescan", "start LitecoinWalletBase.updateAllUnspents",
                        "end LitecoinWalletBase.updateAllUnspents", "start LitecoinWalletBase.stopSync",
                        "end LitecoinWalletBase.stopSync"}))
        << ::testing::PrintToString(spy.events());

    spy.clear();
    reactive::runInAction([&] { wallet->mwebSyncStatus.set(std::make_shared<SyncedSyncStatus>()); });
    EXPECT_EQ(wallet->toString(), QStringLiteral("mwebSyncStatus: Synced\n"));
    EXPECT_TRUE(spy.has("read LitecoinWalletBase.mwebSyncStatus"));

    // The book's list of every address is a named, cached value that follows the records it is made of.
    auto& book = wallet->litecoinAddresses();
    spy.clear();
    const auto all = book.allAddresses();
    EXPECT_TRUE(spy.has("read LitecoinWalletAddressesBase.allAddresses"));
    ASSERT_EQ(all.size(), book.addressRecords.size() + book.mwebAddressRecords.size());
    EXPECT_EQ(all.back()->address, book.mwebAddrs().back());
    runTask(book.ensureMwebAddressUpToIndexExists(int(book.mwebAddrs().size()) + 4));
    const auto grown = book.allAddresses();
    EXPECT_EQ(grown.size(), all.size() + 5);
    EXPECT_EQ(grown.back()->address, book.mwebAddrs().back());
    const QString text = book.toString();
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("allAddresses: [") + all.front()->address + QStringLiteral(", ")));
    EXPECT_TRUE(text.endsWith(book.mwebAddrs().back() + QStringLiteral("]\n")));

    spy.clear();
    const auto change = runTask(book.getChangeAddress(nullptr, false, UnspentCoinType::any));
    EXPECT_EQ(change->address, book.mwebAddrs().front());
    EXPECT_TRUE(spy.hasInOrder({"start LitecoinWalletAddressesBase.getChangeAddress",
                                "end LitecoinWalletAddressesBase.getChangeAddress"}))
        << ::testing::PrintToString(spy.events());
}

} // namespace
} // namespace qv
