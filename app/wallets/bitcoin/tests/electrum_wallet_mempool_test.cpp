// The engine's mempool service reached through ProxyWrapper at the address its settings give: fee
// rates and block times from the service, and the Electrum server or the height estimate when the
// service fails, is switched off or is not asked for that coin.

#include "electrum_wallet_test_support.h"
#include "mempool/fake_mempool_server.h"

#include "core_services/block_heights.h"
#include "qvcommon/encoding.h"
#include "wallets/bitcoin/tx/address_script.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <QCoroTimer>

namespace qv::test {
namespace {

using qvcommon::Bytes;

class MempoolServiceTest : public EngineFixture {
protected:
    TestElectrumWallet& makeWallet(const btc::Network& network = btc::bitcoinMainnet(),
                                   WalletType type = WalletType::bitcoin) {
        MempoolServiceSettings settings;
        settings.baseUrl = QUrl(mempool.url() + QStringLiteral("/"));
        settings.timeout = serviceTimeout;
        mempoolService = settings;
        return EngineFixture::makeWallet(network, type);
    }
    // The server's own estimates: 2, 4 and 9 sat/vB for 10, 5 and 1 blocks.
    void serverEstimates() {
        electrum.setFeeEstimate(10, 0.00002);
        electrum.setFeeEstimate(5, 0.00004);
        electrum.setFeeEstimate(1, 0.00009);
    }
    // A transaction to the first p2wpkh receive address, mined at `height` by a server that answers
    // no verbose look-ups.
    QString mineWithoutVerbose(int height) {
        const auto record = receive(BitcoinAddressType::p2wpkh);
        btc::Transaction tx;
        tx.inputs.push_back({Bytes(32, 7), 0, Bytes{0x51}, 0xFFFFFFFEu, {}});
        tx.outputs.push_back(
            {15000, btc::outputScriptOfAddress(record->address.toStdString(), btc::bitcoinMainnet())});
        const QString txid = QString::fromStdString(tx.txidHex());
        electrum.addTransaction(txid, QString::fromStdString(qvcommon::toHex(tx.serialize())), {});
        electrum.setHistory(record->getScriptHash(btc::bitcoinMainnet()),
                            QJsonArray{QJsonObject{{"tx_hash", txid}, {"height", height}}});
        electrum.setTip(height + 5, QStringLiteral("00"));
        return txid;
    }

    // Closes the wallet and starts the next one on a fresh database.
    void closeWallet() {
        runTask(wallet->close(false));
        wallet.reset();
        electrum.disconnectClients();
        closeAppDatabase();
        initDb();
    }

    FakeMempoolServer mempool;
    FakeElectrumServer electrum;
    // Long, so that a service that answers is never given up on while it waits its turn; a case that
    // tests the give-up sets a short one.
    std::chrono::milliseconds serviceTimeout{15000};
};

TEST_F(MempoolServiceTest, FeeRatesComeFromTheServiceAndFallBackToTheServer) {
    struct Case {
        const char* name;
        FakeMempoolServer::Failure failure;
        bool enabled;
        QList<int> expected;
    };
    const QList<int> fromService{3, 8, 20};
    const QList<int> fromServer{2, 4, 9};
    const Case cases[] = {
        {"answers", FakeMempoolServer::Failure::none, true, fromService},
        {"unavailable", FakeMempoolServer::Failure::unavailable, true, fromServer},
        {"no JSON", FakeMempoolServer::Failure::garbage, true, fromServer},
        {"never answers", FakeMempoolServer::Failure::silent, true, fromServer},
        {"switched off", FakeMempoolServer::Failure::none, false, fromServer},
    };
    serverEstimates();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mempool.failure = c.failure;
        mempool.paths.clear();
        mempoolEnabled = c.enabled;
        serviceTimeout = c.failure == FakeMempoolServer::Failure::silent ? std::chrono::milliseconds(400)
                                                                         : std::chrono::milliseconds(15000);
        makeWallet();
        connect(electrum.port());
        runTask(wallet->updateFeeRates());
        EXPECT_EQ(wallet->feeRates.get(), c.expected);
        EXPECT_EQ(mempool.paths.size(), c.enabled ? 1 : 0);
        if (c.enabled) {
            EXPECT_EQ(mempool.paths.value(0), "/api/v1/fees/recommended");
        }
        closeWallet();
    }
}

TEST_F(MempoolServiceTest, OnlyBitcoinWalletsAskTheServiceForFees) {
    serverEstimates();
    makeWallet(btc::litecoinMainnet(), WalletType::litecoin);
    connect(electrum.port());
    runTask(wallet->updateFeeRates());
    EXPECT_EQ(wallet->feeRates.get(), (QList<int>{2, 4, 9}));
    EXPECT_TRUE(mempool.paths.isEmpty());
}

TEST_F(MempoolServiceTest, BlockTimesComeFromTheServiceOrTheHeightEstimate) {
    const qint64 stamp = 1600000000;
    mempool.setBlock(700000, QStringLiteral("00000000000000000001abcdef"), stamp);
    for (const auto failure : {FakeMempoolServer::Failure::none, FakeMempoolServer::Failure::unavailable}) {
        const bool answers = failure == FakeMempoolServer::Failure::none;
        SCOPED_TRACE(answers ? "answers" : "unavailable");
        mempool.failure = failure;
        mempool.paths.clear();
        makeWallet();
        const QString txid = mineWithoutVerbose(700000);
        connect(electrum.port());
        const auto record = runTask(wallet->fetchTransactionInfo(txid, 700000));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->confirmations(), 6);
        const qint64 estimate = (getDateByBitcoinHeight(700000).toMSecsSinceEpoch() + 500) / 1000;
        EXPECT_EQ(record->date().toSecsSinceEpoch(), answers ? stamp : estimate);
        EXPECT_EQ(mempool.paths.value(0), "/api/v1/block-height/700000");
        if (answers) {
            EXPECT_EQ(mempool.paths.value(1), "/api/v1/block/00000000000000000001abcdef");
        }
        closeWallet();
    }
    // An unconfirmed transaction gets no block time: the service is not asked.
    mempool.failure = FakeMempoolServer::Failure::none;
    mempool.paths.clear();
    makeWallet();
    const QString pending = mineWithoutVerbose(0);
    connect(electrum.port());
    ASSERT_TRUE(runTask(wallet->fetchTransactionInfo(pending, 0)));
    EXPECT_TRUE(mempool.paths.isEmpty());
}

// The service as the engine's way to it, answering every path after a pause and counting the
// requests open at once.
struct SlowService {
    QStringList paths;
    int open = 0;
    int mostOpen = 0;
};

QCoro::Task<QByteArray> answerSlowly(std::shared_ptr<SlowService> service, QString path) {
    service->paths.append(path);
    service->mostOpen = std::max(service->mostOpen, ++service->open);
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(20);
    co_await pause;
    --service->open;
    const QString heightPath = QStringLiteral("/api/v1/block-height/");
    if (path.startsWith(heightPath))
        co_return QStringLiteral("hash%1\n").arg(path.mid(heightPath.size())).toUtf8();
    const qint64 height = path.mid(QStringLiteral("/api/v1/block/hash").size()).toLongLong();
    co_return QJsonDocument(QJsonObject{{"timestamp", 1600000000 + height}}).toJson();
}

TEST_F(MempoolServiceTest, TheBlockTimesOfABatchAreAskedAllAtOnce) {
    auto service = std::make_shared<SlowService>();
    mempoolGet = [service](QString path) { return answerSlowly(service, std::move(path)); };
    EngineFixture::makeWallet();
    // Three transactions in three blocks, from a server that answers no verbose look-ups.
    QStringList ids;
    std::map<QString, std::optional<int>> heights;
    for (int i = 0; i < 3; ++i) {
        btc::Transaction tx;
        tx.inputs.push_back({Bytes(32, std::uint8_t(7 + i)), 0, Bytes{0x51}, 0xFFFFFFFEu, {}});
        tx.outputs.push_back(
            {15000, btc::outputScriptOfAddress(receive(BitcoinAddressType::p2wpkh, i)->address.toStdString(),
                                               btc::bitcoinMainnet())});
        const QString txid = QString::fromStdString(tx.txidHex());
        electrum.addTransaction(txid, QString::fromStdString(qvcommon::toHex(tx.serialize())), {});
        ids.append(txid);
        heights[txid] = 700000 + i;
    }
    electrum.setTip(700010, QStringLiteral("00"));
    connect(electrum.port());
    const auto records = runTask(wallet->fetchTransactionInfoBatch(ids, heights));
    EXPECT_EQ(service->mostOpen, 3);
    EXPECT_EQ(service->paths.size(), 6);
    for (const QString& id : ids) {
        ASSERT_TRUE(records.contains(id) && records.at(id));
        EXPECT_EQ(records.at(id)->date().toSecsSinceEpoch(), 1600000000 + *heights[id]);
    }
}

} // namespace
} // namespace qv::test
