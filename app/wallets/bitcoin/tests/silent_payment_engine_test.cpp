// The engine's silent payments against the Electrum fake's tweak data: the scan switch, what a found
// payment files (records, coins, balance, history), rescans, the test network, and the node check.
#include "electrum_wallet_test_support.h"
#include "silent_payment_test_support.h"

#include "core_services/native/spekra_binding.h"

#include <qvreactive/reaction.h>

namespace qv::test {
namespace {

using namespace std::chrono_literals;
using qvcommon::Bytes;

const QString kPrimaryTx = QStringLiteral("a1") + QString(62, '0');
const QString kLabelTx = QStringLiteral("a2") + QString(62, '0');
const QString kAlternativeTx = QStringLiteral("a3") + QString(62, '0');

class SilentPaymentEngineTest : public EngineFixture {
protected:
    TestElectrumWallet& makeScanningWallet(const btc::Network& network = btc::bitcoinMainnet()) {
        makeWallet(network);
        // The book of a wallet with its master key, as the coin class builds it.
        book = std::shared_ptr<ElectrumWalletAddresses>(
            initialisedBook<BitcoinWalletAddresses>(wallet->addressBookParams()));
        wallet->setWalletAddresses(book);
        wallet->silentPaymentScan.scanner = [this] {
            return [this](const QList<QStringList>& o, const QString& t, const Receiver& r) {
                return binding.scanOutputs(o, t, r);
            };
        };
        wallet->silentPaymentScan.blockExplorer = QUrl(explorer.url());
        wallet->silentPaymentScan.debugLogPath = m_dir.filePath(QStringLiteral("logs/debug.log"));
        server.setResult(QStringLiteral("server.version"),
                         QJsonArray{QStringLiteral("electrs-sp 0.10"), "1.4"});
        server.setTip(103, QStringLiteral("00"));
        connect(server.port());
        wallet->walletInfo()->restoreHeight = 100;
        statuses.clear();
        watch = reactive::reaction([this] { return wallet->syncStatus.get(); },
                                   [this](const SyncStatusPtr& s) { statuses.append(s->toString()); });
        return *wallet;
    }

    // Block 101: two outputs to the wallet's own address (the second spent), one to its label 1, one
    // to the keys of the alternative receiver.
    void servePayments() {
        const auto owner = book->silentAddress.get();
        ASSERT_TRUE(owner);
        const auto& keys = owner->keys();
        const auto label1 = qvcommon::bip352::labelTweak(keys.scanPrivateKey, 1);
        const Bytes labelled =
            qvcommon::bip352::labelledSpendKey(keys.spendPublicKey, Bytes(label1.begin(), label1.end()));
        const HdNode master = *wallet->masterHd();
        const auto primary = paySilently(keys.scanPublicKey, keys.spendPublicKey, 1, 2);
        const auto toLabel = paySilently(keys.scanPublicKey, labelled, 2);
        const auto alternative = paySilently(master.derivePath("m/352'/1'/0'/1'/0").publicKey(),
                                             master.derivePath("m/352'/1'/0'/0'/0").publicKey(), 3);
        server.setTweakBlock(
            101,
            QJsonObject{
                {kPrimaryTx, tweakTransaction(primary.tweak, {{primary.outputKeys[0], 5000},
                                                              {primary.outputKeys[1], 7000, true}})},
                {kLabelTx, tweakTransaction(toLabel.tweak, {{toLabel.outputKeys[0], 3000}})},
                {kAlternativeTx, tweakTransaction(alternative.tweak, {{alternative.outputKeys[0], 2000}})}});
        explorer.timestamps[101] = 1700000101;
    }

    qint64 confirmed() const { return wallet->currentBalance().confirmed().amount().convert_to<qint64>(); }
    std::vector<std::shared_ptr<BitcoinUnspent>> silentCoins() const {
        std::vector<std::shared_ptr<BitcoinUnspent>> out;
        for (const auto& c : wallet->unspentCoins()) {
            if (isSilentPaymentCoin(*c))
                out.push_back(c);
        }
        return out;
    }
    SilentAddressRecordPtr
    silentRecord(const std::function<bool(const BitcoinSilentPaymentAddressRecord&)>& match) {
        for (const auto& r : book->silentAddressRecords.values()) {
            if (match(*r))
                return r;
        }
        return nullptr;
    }
    // Scans from the stored restore height to the tip and waits for the filed payments.
    void scanToTip() {
        runTask(wallet->setSilentPaymentsScanning(true));
        ASSERT_TRUE(waitUntil(
            [&] { return silentCoins().size() == 3 && wallet->walletInfo()->restoreHeight == 103; }, 10s));
        spin(50ms);
    }

    FakeElectrumServer server;
    FakeBlockExplorer explorer;
    SpekraBinding binding{QCoreApplication::applicationDirPath() + QStringLiteral("/../../../bin")};
    reactive::Disposer watch;
    QStringList statuses;
};

TEST_F(SilentPaymentEngineTest, AFoundPaymentFilesItsRecordsCoinsAndOnlyItsUnspentValue) {
    makeScanningWallet();
    servePayments();
    scanToTip();

    EXPECT_EQ(statuses.mid(0, 3), (QStringList{"Attempting Scan", "Attempting Scan", "Starting Scan 100"}));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Synced Tip 103")));
    EXPECT_EQ(wallet->walletInfo()->restoreHeight, 103);

    const auto tx = wallet->history().find(kPrimaryTx);
    ASSERT_TRUE(tx);
    EXPECT_TRUE(tx->isReceivedSilentPayment);
    EXPECT_EQ(tx->amount().amount().convert_to<qint64>(), 12000); // the spent output counts here
    EXPECT_EQ(tx->unspents.size(), 1);                            // but is no coin
    EXPECT_EQ(tx->direction(), TransactionDirection::incoming);
    EXPECT_EQ(tx->height(), 101);
    EXPECT_EQ(tx->confirmations(), 3);
    EXPECT_EQ(tx->date(), QDateTime::fromSecsSinceEpoch(1700000101, Qt::UTC));

    // The balance grows by what can be spent: 5000 + 3000 + 2000, not the spent 7000.
    EXPECT_EQ(confirmed(), 10000);
    const auto coins = silentCoins();
    qint64 coinValue = 0;
    for (const auto& c : coins)
        coinValue += c->value();
    EXPECT_EQ(coinValue, 10000);
    int stored = 0;
    for (const auto& [_, info] : this->coins->entriesOf(wallet->walletInfo()->id))
        stored += info->isSilentPayment ? 1 : 0;
    EXPECT_EQ(stored, 3);
    // A later balance refresh counts the coins listed on the history, which no address balance holds.
    runTask(wallet->updateBalance());
    EXPECT_EQ(confirmed(), 10000);

    // The receiving records take the payments: the plain address (the alternative receiver's payment
    // too, which was paid without a label) and its label 1.
    const auto plain = silentRecord(
        [](const auto& r) { return r.type == BitcoinAddressType::p2sp && r.index == 0 && !r.isHidden; });
    const auto label1 =
        silentRecord([](const auto& r) { return r.type == BitcoinAddressType::p2sp && r.index == 1; });
    ASSERT_TRUE(plain && label1);
    EXPECT_EQ(plain->txCount, 2);
    EXPECT_EQ(plain->balance, 7000);
    EXPECT_EQ(label1->txCount, 1);
    EXPECT_EQ(label1->balance, 3000);

    // Each output's own taproot record, with the path of the receiver that found it.
    const auto alternative =
        silentRecord([](const auto& r) { return r.type == BitcoinAddressType::p2tr && r.balance == 2000; });
    const auto own =
        silentRecord([](const auto& r) { return r.type == BitcoinAddressType::p2tr && r.balance == 5000; });
    ASSERT_TRUE(alternative && own);
    EXPECT_EQ(alternative->spendDerivationPath, QStringLiteral("m/352'/1'/0'/0'/0"));
    EXPECT_EQ(own->spendDerivationPath, QStringLiteral("m/352'/0'/0'/0'/0"));
    EXPECT_TRUE(alternative->address.startsWith(QLatin1String("bc1p")));
    EXPECT_FALSE(
        silentRecord([](const auto& r) { return r.type == BitcoinAddressType::p2tr && r.balance == 7000; }));
}

TEST_F(SilentPaymentEngineTest, APaymentFoundAgainIsKeptOnceAndCountedOnce) {
    makeScanningWallet();
    servePayments();
    scanToTip();
    const int requests = int(server.requestsFor(QStringLiteral("blockchain.tweaks.subscribe")).size());
    runTask(wallet->rescan(101, true));
    ASSERT_TRUE(waitUntil([&] {
        return server.requestsFor(QStringLiteral("blockchain.tweaks.subscribe")).size() > requests &&
               wallet->walletInfo()->restoreHeight == 101;
    }));
    spin(200ms);
    EXPECT_EQ(wallet->history().records().size(), 3u);
    EXPECT_EQ(confirmed(), 10000);
    EXPECT_EQ(silentCoins().size(), 3u);
    const auto plain = silentRecord(
        [](const auto& r) { return r.type == BitcoinAddressType::p2sp && r.index == 0 && !r.isHidden; });
    EXPECT_EQ(plain->txCount, 2);
}

TEST_F(SilentPaymentEngineTest, RescanModeLeavesTheStatusAndMovesTheRestoreHeight) {
    makeScanningWallet();
    servePayments();
    wallet->syncStatus.set(std::make_shared<SyncedSyncStatus>());
    statuses.clear();
    wallet->walletInfo()->restoreHeight = 50;
    runTask(wallet->setListeners(50, std::nullopt, false, {101}));
    ASSERT_TRUE(
        waitUntil([&] { return wallet->walletInfo()->restoreHeight == 101 && silentCoins().size() == 3; }));
    spin(100ms);
    EXPECT_TRUE(statuses.isEmpty()) << statuses.join(", ").toStdString();
    EXPECT_EQ(server.requestsFor(QStringLiteral("blockchain.tweaks.subscribe")).last().params,
              (QJsonArray{101, 1, true}));
}

TEST_F(SilentPaymentEngineTest, AScanAtTheTipOnlySaysSynced) {
    makeScanningWallet();
    wallet->walletInfo()->restoreHeight = 103;
    runTask(wallet->setSilentPaymentsScanning(true));
    EXPECT_EQ(statuses, (QStringList{"Attempting Scan", "Synced Tip 103"}));
    EXPECT_EQ(wallet->scanWorker(), nullptr);
    EXPECT_TRUE(server.requestsFor(QStringLiteral("blockchain.tweaks.subscribe")).isEmpty());
}

TEST_F(SilentPaymentEngineTest, SwitchingOffStopsTheWorkerAndAlwaysScan) {
    makeScanningWallet();
    servePayments();
    // The scan never gets its data until it was switched off.
    server.silent = [&](const FakeElectrumServer::Request& r) {
        return r.method == QLatin1String("blockchain.tweaks.subscribe") && !r.params.at(2).isNull() &&
               r.params.at(0).toInt() == 100;
    };
    wallet->alwaysScan.set(true);
    runTask(wallet->setSilentPaymentsScanning(true));
    ASSERT_TRUE(wallet->scanWorker());
    runTask(wallet->setSilentPaymentsScanning(false));
    EXPECT_EQ(wallet->alwaysScan.get(), std::optional<bool>(false));
    EXPECT_FALSE(wallet->silentPaymentsScanningActive.get());
    EXPECT_EQ(wallet->scanWorker(), nullptr);
    EXPECT_EQ(statuses.last(), QStringLiteral("Synced"));
    spin(300ms);
    EXPECT_TRUE(wallet->history().records().empty());
}

TEST_F(SilentPaymentEngineTest, OnTheTestNetworkTheDateIsNowAndTheTspRecordTakesThePayment) {
    makeScanningWallet(btc::bitcoinTestnet());
    servePayments();
    const QDateTime before = QDateTime::currentDateTimeUtc();
    scanToTip();
    const auto tx = wallet->history().find(kPrimaryTx);
    ASSERT_TRUE(tx);
    EXPECT_GE(tx->date(), before.addSecs(-1));
    EXPECT_LE(tx->date(), QDateTime::currentDateTimeUtc());
    EXPECT_EQ(explorer.requests, 0);
    const auto plain = silentRecord(
        [](const auto& r) { return r.type == BitcoinAddressType::p2sp && r.index == 0 && !r.isHidden; });
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->address.startsWith(QLatin1String("tsp1")));
    EXPECT_EQ(plain->txCount, 2);
    EXPECT_EQ(plain->balance, 7000);
}

TEST_F(SilentPaymentEngineTest, TheNodeScansWhenItIsElectrsWithTweaks) {
    struct Case {
        const char* version;
        bool tweaks;
        bool expected;
    };
    const Case cases[] = {
        {"Fulcrum 1.9", true, false}, {"electrs-sp 0.10", true, true}, {"electrs 0.10", false, false}};
    makeScanningWallet();
    for (const Case& c : cases) {
        server.setResult(QStringLiteral("server.version"), QJsonArray{QString::fromLatin1(c.version), "1.4"});
        server.tweaksSupported = c.tweaks;
        EXPECT_EQ(runTask(wallet->getNodeSupportsSilentPayments()), c.expected) << c.version;
        EXPECT_EQ(wallet->node()->silentPaymentsDetected.value_or(false), c.expected) << c.version;
    }
}

} // namespace
} // namespace qv::test
