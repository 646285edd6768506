// The scan worker on its own thread against the Electrum fake's tweak data and the real scanner
// library: what it asks for, what it posts and in which order, its modes, its ends, block dates,
// its log, and a kill that stops it at once.
#include "electrum_test_support.h"
#include "file_search.h"
#include "silent_payment_test_support.h"

#include "core_services/block_heights.h"
#include "core_services/native/spekra_binding.h"
#include "wallets/bitcoin/silent_payments/silent_payment_scan_worker.h"

#include <QTemporaryDir>

namespace qv::test {
namespace {

using Kind = ScanSyncResponse::Kind;
using namespace std::chrono_literals;

const QString kPaying = QStringLiteral("aa") + QString(62, '0');
const QString kStranger = QStringLiteral("bb") + QString(62, '0');
const QString kAllSpent = QStringLiteral("cc") + QString(62, '0');
const QString kOtherScanKey = QStringLiteral("11") + QString(62, '2');

class ScanWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        server.setTip(103, QStringLiteral("00"));
        QList<TweakOutput> outputs;
        for (int i = 0; i < 4; ++i)
            outputs.append({PublishedCase::outputs[i], 1000 * (i + 1), i == 1});
        QList<TweakOutput> spent = outputs;
        for (auto& o : spent)
            o.spent = true;
        server.setTweakBlock(
            101, QJsonObject{{kPaying, tweakTransaction(PublishedCase::tweak, outputs)},
                             {kStranger, tweakTransaction(QStringLiteral("02") + QString(64, '1'),
                                                          {{QStringLiteral("11") + QString(62, '0'), 5}})}});
        server.setTweakBlock(103, QJsonObject{{kAllSpent, tweakTransaction(PublishedCase::tweak, spent)}});
        explorer.timestamps[101] = 1700000101;
    }
    void TearDown() override {
        if (worker) {
            worker->kill();
            EXPECT_TRUE(waitUntil([&] { return !worker->isRunning(); }));
        }
    }

    ScanData data(int height, int tip, const btc::Network& network = btc::bitcoinMainnet()) {
        const auto otherSpend =
            qvcommon::secp256k1::publicKeyFromPrivate(qvcommon::fromHex("33" + std::string(62, '4')));
        ScanData d;
        d.receivers = {
            {Receiver{kOtherScanKey,
                      QString::fromStdString(qvcommon::toHex(otherSpend)),
                      network.isTestnet,
                      {1, 1337},
                      2},
             QStringLiteral("m/352'/0'/0'/0'/0")},
            {Receiver{
                 PublishedCase::scanKey, PublishedCase::spendPublicKey(), network.isTestnet, {1, 1337}, 2},
             QStringLiteral("m/352'/1'/0'/0'/0")}};
        d.height = height;
        d.chainTip = tip;
        d.node = ScanNode{QUrl(QStringLiteral("tcp://127.0.0.1:%1").arg(server.port()))};
        d.network = &network;
        d.labelIndexes = {1, 1337};
        d.debugLogPath = dir.filePath(QStringLiteral("logs/debug.log"));
        d.blockExplorer = QUrl(explorer.url());
        return d;
    }
    void start(ScanData d) {
        worker = std::make_unique<ScanWorker>(
            std::move(d), [this](const QList<QStringList>& o, const QString& t, const Receiver& r) {
                return binding.scanOutputs(o, t, r);
            });
        QObject::connect(worker.get(), &ScanWorker::syncResponse,
                         [this](const ScanSyncResponse& r) { responses.append(r); });
        QObject::connect(worker.get(), &ScanWorker::transactionsFound,
                         [this](const QList<FoundSilentPaymentTransaction>& f) { found.append(f); });
        QObject::connect(worker.get(), &ScanWorker::finished, [this] { ended = true; });
    }
    void runToEnd(ScanData d) {
        start(std::move(d));
        ASSERT_TRUE(waitUntil([&] { return ended; }, 10s));
    }
    QList<QJsonArray> tweakRequests() const {
        QList<QJsonArray> params;
        for (const auto& r : server.requestsFor(QStringLiteral("blockchain.tweaks.subscribe")))
            params.append(r.params);
        return params;
    }
    QString logText() const { return test::fileText(dir.filePath(QStringLiteral("logs/debug.log"))); }

    QTemporaryDir dir;
    FakeElectrumServer server;
    FakeBlockExplorer explorer;
    SpekraBinding binding{QCoreApplication::applicationDirPath() + QStringLiteral("/../../../bin")};
    std::unique_ptr<ScanWorker> worker;
    QList<ScanSyncResponse> responses;
    QList<FoundSilentPaymentTransaction> found;
    bool ended = false;
};

TEST_F(ScanWorkerTest, ANormalScanPostsProgressThePaymentAndEndsAtTheTip) {
    runToEnd(data(100, 103));
    EXPECT_EQ(tweakRequests(), (QList<QJsonArray>{{100, 4, false}}));
    EXPECT_EQ(responses, (QList<ScanSyncResponse>{{100, Kind::startingScan, 0, 0},
                                                  {100, Kind::syncing, 4, 0},
                                                  {100, Kind::syncing, 3, 1.0 / 3},
                                                  {101, Kind::syncing, 2, 2.0 / 3},
                                                  {102, Kind::syncing, 1, 1},
                                                  {103, Kind::syncedTip, 0, 1}}));
    // The transaction whose outputs are all spent is not served without the historical flag.
    ASSERT_EQ(found.size(), 1);
    const auto& tx = found.first();
    EXPECT_EQ(tx.id, kPaying);
    EXPECT_EQ(tx.height, 101);
    EXPECT_EQ(tx.confirmations, 3);
    EXPECT_EQ(tx.amount, 10000); // the spent output counts in the amount
    EXPECT_EQ(tx.date, QDateTime::fromSecsSinceEpoch(1700000101, Qt::UTC));
    ASSERT_EQ(tx.outputs.size(), 4);
    for (const auto& o : tx.outputs) {
        EXPECT_EQ(o.spent, o.outputIndex == 1);
        EXPECT_EQ(o.spendDerivationPath, QStringLiteral("m/352'/1'/0'/0'/0"));
    }
    EXPECT_EQ(explorer.requests, 2); // the block's hash, then its time; once per message
}

TEST_F(ScanWorkerTest, ASingleScanEndsAfterItsOneMessage) {
    struct Case {
        int height;
        QList<ScanSyncResponse> expected;
        int payments;
    };
    const Case cases[] = {
        // A data message.
        {101, {{101, Kind::startingScan, 0, 0}, {101, Kind::syncing, 1, 0}, {101, Kind::synced, 0, 1}}, 1},
        // A text message: the index does not reach that block.
        {102, {{102, Kind::startingScan, 0, 0}, {102, Kind::synced, 0, 1}}, 0},
    };
    server.tweaksTip = 101;
    for (const Case& c : cases) {
        responses.clear();
        found.clear();
        ended = false;
        auto d = data(c.height, 103);
        d.doSingleScan = true;
        runToEnd(d);
        EXPECT_EQ(tweakRequests().last(), (QJsonArray{c.height, 1, false}));
        EXPECT_EQ(responses, c.expected) << c.height;
        EXPECT_EQ(found.size(), c.payments) << c.height;
    }
}

TEST_F(ScanWorkerTest, RescanModeAsksHistoricallyBlockByBlockAndReportsOnlyWhereItGot) {
    auto d = data(100, 103);
    d.rescanHeights = {101, 103};
    runToEnd(d);
    EXPECT_EQ(tweakRequests(), (QList<QJsonArray>{{101, 1, true}, {103, 1, true}}));
    // No progress in rescan mode, but each block's end, for the stored restore height.
    EXPECT_EQ(responses, (QList<ScanSyncResponse>{{101, Kind::synced, 0, 1}, {103, Kind::synced, 0, 1}}));
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[1].id, kAllSpent); // served with the historical flag
    EXPECT_TRUE(std::ranges::all_of(found[1].outputs, [](const auto& o) { return o.spent; }));
    EXPECT_TRUE(logText().contains(QStringLiteral("[Scanning] rescanning from height: 103")));
}

TEST_F(ScanWorkerTest, ATextMessageResubscribesFromTheNextBlock) {
    server.tweakBlocksPerRequest = 2;
    runToEnd(data(100, 103));
    EXPECT_EQ(tweakRequests(), (QList<QJsonArray>{{100, 4, false}, {102, 2, false}}));
    EXPECT_EQ(responses.last(), (ScanSyncResponse{103, Kind::syncedTip, 0, 1}));
    EXPECT_EQ(found.size(), 1);
    EXPECT_TRUE(logText().contains(QStringLiteral("resubscribing: nextHeight: 102, count: 2")));
}

TEST_F(ScanWorkerTest, AServerThatCannotServeEndsTheScanAsLostConnection) {
    struct Case {
        const char* name;
        std::function<void(FakeElectrumServer&)> setUp;
        int requests;
    };
    const Case cases[] = {
        // The index stops below the tip: one resubscription, not an endless series of them.
        {"index behind", [](FakeElectrumServer& s) { s.tweaksTip = 101; }, 2},
        {"no tweak support", [](FakeElectrumServer& s) { s.tweaksSupported = false; }, 1},
        {"connection dropped",
         [](FakeElectrumServer& s) {
             s.silent = [&s](const FakeElectrumServer::Request& r) {
                 if (r.method == QLatin1String("blockchain.tweaks.subscribe"))
                     QTimer::singleShot(0, &s, [&s] { s.disconnectClients(); });
                 return r.method == QLatin1String("blockchain.tweaks.subscribe");
             };
         },
         1},
    };
    for (const Case& c : cases) {
        FakeElectrumServer fresh;
        fresh.setTip(103, QStringLiteral("00"));
        c.setUp(fresh);
        responses.clear();
        ended = false;
        auto d = data(100, 103);
        d.node = ScanNode{QUrl(QStringLiteral("tcp://127.0.0.1:%1").arg(fresh.port()))};
        runToEnd(d);
        EXPECT_EQ(fresh.requestsFor(QStringLiteral("blockchain.tweaks.subscribe")).size(), c.requests)
            << c.name;
        ASSERT_FALSE(responses.isEmpty()) << c.name;
        EXPECT_EQ(responses.last(), (ScanSyncResponse{100, Kind::lostConnection, 0, 0})) << c.name;
    }
}

TEST_F(ScanWorkerTest, BlockDatesComeFromTheExplorerTheTableOrTheClock) {
    const QDateTime before = QDateTime::currentDateTimeUtc();
    struct Case {
        const char* name;
        const btc::Network* network;
        bool explorerFails;
        std::optional<QDateTime> expected; // none: now
    };
    const Case cases[] = {
        {"explorer", &btc::bitcoinMainnet(), false, QDateTime::fromSecsSinceEpoch(1700000101, Qt::UTC)},
        {"explorer down", &btc::bitcoinMainnet(), true, getDateByBitcoinHeight(101).toUTC()},
        {"test network", &btc::bitcoinTestnet(), false, std::nullopt},
    };
    for (const Case& c : cases) {
        explorer.failing = c.explorerFails;
        explorer.requests = 0;
        found.clear();
        ended = false;
        auto d = data(101, 103, *c.network);
        d.doSingleScan = true;
        runToEnd(d);
        ASSERT_EQ(found.size(), 1) << c.name;
        if (c.expected) {
            EXPECT_EQ(found[0].date, *c.expected) << c.name;
        } else {
            EXPECT_GE(found[0].date, before) << c.name;
            EXPECT_LE(found[0].date, QDateTime::currentDateTimeUtc()) << c.name;
            EXPECT_EQ(explorer.requests, 0) << c.name;
        }
    }
}

TEST_F(ScanWorkerTest, ItsLogGoesToTheDebugFileWithoutAnyKeySecret) {
    runToEnd(data(100, 103));
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("[Scanning] connected to tcp://127.0.0.1:")));
    EXPECT_TRUE(log.contains(QStringLiteral("[Scanning] initial request: height: 100, count: 4")));
    EXPECT_TRUE(log.contains(QStringLiteral("[Scanning] FOUND: addToWallet: 4, txid: ") + kPaying));
    EXPECT_TRUE(log.contains(PublishedCase::spendPublicKey()));
    EXPECT_FALSE(log.contains(QLatin1String(PublishedCase::scanKey), Qt::CaseInsensitive));
    EXPECT_FALSE(log.contains(kOtherScanKey, Qt::CaseInsensitive));
}

TEST_F(ScanWorkerTest, AKilledWorkerPostsNothingMore) {
    server.holdReplies = true;
    start(data(100, 103));
    ASSERT_TRUE(waitUntil([&] { return !tweakRequests().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return !responses.isEmpty(); })); // the start was posted
    const auto before = responses;
    worker->kill();
    server.releaseHeldReplies(false);
    spin(300ms);
    EXPECT_EQ(responses, before);
    EXPECT_TRUE(found.isEmpty());
    EXPECT_FALSE(ended);
    EXPECT_TRUE(waitUntil([&] { return !worker->isRunning(); }));
}

// A kill while a found payment's block date is being looked up aborts that request: the look-up ends
// (falling back to the table) before the thread does, rather than staying suspended for good.
TEST_F(ScanWorkerTest, AKillDuringABlockDateLookUpEndsTheLookUpBeforeTheThread) {
    explorer.silent = true;
    start(data(100, 103));
    ASSERT_TRUE(waitUntil([&] { return explorer.requests >= 1; }, 10s));
    worker->kill();
    ASSERT_TRUE(waitUntil([&] { return !worker->isRunning(); }, 10s));
    EXPECT_TRUE(logText().contains(QStringLiteral("block date of 101 from the table")))
        << logText().toStdString();
    EXPECT_TRUE(found.isEmpty());
}

// A scan that fails otherwise (the server gone) while a block date is being looked up also ends that
// look-up before its thread, and still reports the lost connection.
TEST_F(ScanWorkerTest, ALostConnectionDuringABlockDateLookUpEndsTheLookUpBeforeTheThread) {
    explorer.silent = true;
    start(data(100, 103));
    ASSERT_TRUE(waitUntil([&] { return explorer.requests >= 1; }, 10s));
    server.disconnectClients();
    ASSERT_TRUE(waitUntil([&] { return ended && !worker->isRunning(); }, 10s));
    EXPECT_TRUE(logText().contains(QStringLiteral("block date of 101 from the table")))
        << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("connection lost"))) << logText().toStdString();
    ASSERT_FALSE(responses.isEmpty());
    EXPECT_EQ(responses.last(), (ScanSyncResponse{100, Kind::lostConnection, 0, 0}));
    EXPECT_TRUE(found.isEmpty());
}

} // namespace
} // namespace qv::test
