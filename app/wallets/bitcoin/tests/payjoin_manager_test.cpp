#include "wallets/bitcoin/payjoin/payjoin_manager.h"
#include "wallets/bitcoin/payjoin/payjoin_persisters.h"

#include "core/payjoin_session.h"

#include "fake_payjoin_servers.h"
#include "file_search.h"
#include "payjoin/tests/payjoin_test_support.h"
#include "payjoin_test_wallet.h"
#include "run_task.h"
#include "wait_until.h"

#include "payjoin/psbt.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qv;
using namespace qv::payjoin;
using qvcommon::Bytes;
using qvpayjoin::Psbt;

using payjoin_test::p2wpkhScript;
using payjoin_test::standInWitness;
using payjoin_test::witnessUtxo;
using test::address;
using test::qt;
using test::TestWallet;

// The sender's (seed 1) signed original paying 50 000 to the receiver (seed 9).
QString original(std::uint8_t, std::uint8_t) {
    return QString::fromStdString(payjoin_test::original().toBase64());
}

struct PayjoinManagerTest : ::testing::Test {
    QTemporaryDir dir;
    qvbox::BoxStore store{dir.filePath(QStringLiteral("boxes")).toStdString()};
    std::shared_ptr<qvbox::Box> box;
    test::FakePayjoinDirectory directory;
    test::FakeOhttpRelay relay1{directory}, relay2{directory}, relay3{directory};
    TestWallet receiverWallet{QStringLiteral("receiver-wallet"), 9, dir.filePath(QStringLiteral("r"))};
    TestWallet senderWallet{QStringLiteral("sender-wallet"), 1, dir.filePath(QStringLiteral("s"))};
    std::unique_ptr<PayjoinManager> receiver;
    std::unique_ptr<PayjoinManager> sender;
    QStringList printed;

    void SetUp() override {
        store.registerAdapter(std::make_shared<PayjoinSessionAdapter>());
        box = store.openBox("PayjoinSessions");
        receiver = makeManager(receiverWallet);
        sender = makeManager(senderWallet);
        receiverWallet.addCoin(0xC1, 30000);
        senderWallet.addCoin(0xAA, 100000);
    }

    std::unique_ptr<PayjoinManager> makeManager(TestWallet& wallet) {
        auto m = std::make_unique<PayjoinManager>(PayjoinStorage(box), wallet, endpoints());
        m->setPrinter([this](const QString& line) { printed << line; });
        return m;
    }

    PayjoinEndpoints endpoints() const {
        return {{relay1.url(), relay2.url(), relay3.url()}, directory.url()};
    }

    PayjoinSession record(const QString& key) const { return *PayjoinStorage(box).get(key); }

    QString log(const TestWallet& w) const {
        return test::fileText(QDir(w.walletDirectory()).filePath(QStringLiteral("payjoin.log")));
    }
};

TEST_F(PayjoinManagerTest, AV2PaymentRunsFromCreatedToSuccessOnBothSides) {
    test::runTask(receiver->initPayjoin());
    test::runTask(sender->initPayjoin());
    const auto pjReceiver = test::runTask(receiver->getUnusedReceiver(QString::fromStdString(address(9))));
    const QString recvKey = PayjoinSession::receiverKey(QString::fromStdString(pjReceiver.id()));
    EXPECT_EQ(record(recvKey).status, "created");
    // Asking again gives the same unused receiver.
    EXPECT_EQ(test::runTask(receiver->getUnusedReceiver(QString::fromStdString(address(9)))).id(),
              pjReceiver.id());

    QVariantList answers;
    receiver->setAnswerObserver([&](const QVariantMap& a) { answers << a; });
    auto receiving = receiver->spawnReceiver(pjReceiver);

    const QString uri = QString::fromStdString(pjReceiver.pjUri());
    const auto pjSender = sender->initSender(uri, original(1, 9), 2.0);
    const QString pj = QString::fromStdString(pjSender.endpoint());
    auto sending = sender->spawnNewSender(QStringLiteral("50000"), uri, pjSender);
    EXPECT_EQ(record(PayjoinSession::senderKey(pj)).status, "inProgress");

    ASSERT_TRUE(test::waitUntil(
        [&] {
            return record(PayjoinSession::senderKey(pj)).status == "success" &&
                   record(recvKey).status == "success";
        },
        20000))
        << log(senderWallet).toStdString() << log(receiverWallet).toStdString();
    const PayjoinSession sent = record(PayjoinSession::senderKey(pj));
    const PayjoinSession received = record(recvKey);
    EXPECT_EQ(received.status, "success");
    ASSERT_EQ(senderWallet.broadcast.size(), 1u);
    const Psbt payjoin = senderWallet.broadcast.front();
    EXPECT_EQ(payjoin.tx.inputs.size(), 2u); // the receiver added its coin
    EXPECT_EQ(sent.txId, QString::fromStdString(payjoin.extractTx().txidHex()));
    EXPECT_EQ(received.txId, sent.txId);
    EXPECT_EQ(received.rawAmount, "50000");
    EXPECT_EQ(sent.rawAmount, "50000");
    EXPECT_EQ(receiverWallet.freshReceivers, 1);
    EXPECT_EQ(receiver->runningSessions(), 0u);

    // No answer to a worker carried a key: the candidates are outpoint, value and owner.
    const QByteArray key = qt(Bytes(32, 9));
    for (const auto& a : answers) {
        const QVariant result = a.toMap().value(QStringLiteral("result"));
        if (result.typeId() != QMetaType::QVariantList)
            continue;
        for (const auto& c : result.toList()) {
            const QVariantMap m = c.toMap();
            EXPECT_EQ(m.keys(), (QStringList{"address", "script", "txHash", "value", "vout"}));
            for (const auto& v : m)
                EXPECT_FALSE(v.toByteArray().contains(key));
        }
    }
    // The log has the table's lines.
    const QString senderLog = log(senderWallet);
    EXPECT_TRUE(senderLog.contains("Sender(" + pj + ") PayjoinSenderRequestTypes.requestPosted"));
    EXPECT_TRUE(senderLog.contains("Sender(" + pj + ") PayjoinSenderRequestTypes.psbtToSign"));
    EXPECT_TRUE(senderLog.contains("Sender(" + pj + ") expected: " + *sent.txId));
    EXPECT_TRUE(log(receiverWallet)
                    .contains("Receiver(" + QString::fromStdString(pjReceiver.id()) +
                              ") PayjoinReceiverRequestTypes.proposalSent: "));
    // Every request went through a relay drawn at random: with a dozen requests, each got some.
    EXPECT_GT(relay1.hits + relay2.hits + relay3.hits, 4);
    EXPECT_EQ(relay1.hits + relay2.hits + relay3.hits, directory.gatewayRequests + directory.keyRequests);
}

TEST_F(PayjoinManagerTest, ResumeStartsOpenSessionsMarksOutdatedOnesAndCleanupStopsAllAtOnce) {
    // Polls stay open at the directory, so cleanup comes while both workers wait on one; the directory
    // answers on this thread, so a cleanup that waited for a poll would take the worker's own 60 s
    // transfer time-out.
    directory.holdMs = 60000;
    test::runTask(receiver->initPayjoin());
    const auto a = test::runTask(receiver->initReceiver(QString::fromStdString(address(9))));
    const auto b = test::runTask(receiver->initReceiver(QString::fromStdString(address(9))));
    PayjoinStorage storage(box);
    storage.insertReceiverSession(QStringLiteral("OLD"), QStringLiteral("{\"version\":0}"),
                                  receiverWallet.walletId());
    // Another wallet's session is not this manager's.
    storage.insertReceiverSession(QStringLiteral("OTHER"), QString::fromStdString(a.toJson()),
                                  QStringLiteral("x"));

    const int pollsBefore = directory.gatewayRequests;
    auto resumed = receiver->resumeSessions();
    EXPECT_TRUE(printed.contains("Resumed 2 Payjoin Sessions")) << printed.join('\n').toStdString();
    EXPECT_EQ(receiver->runningSessions(), 2u);
    EXPECT_EQ(record(PayjoinSession::receiverKey("OLD")).status, "unrecoverable");
    EXPECT_EQ(record(PayjoinSession::receiverKey("OLD")).error, "Outdated Session");
    // Resuming while they run starts no second worker for the same key.
    printed.clear();
    auto again = receiver->resumeSessions();
    EXPECT_TRUE(printed.contains("Resumed 0 Payjoin Sessions"));
    EXPECT_EQ(receiver->runningSessions(), 2u);

    // Both workers' first polls are held at the directory; then stop them.
    ASSERT_TRUE(test::waitUntil([&] { return directory.gatewayRequests >= pollsBefore + 2; }));
    QElapsedTimer timer;
    timer.start();
    receiver->cleanupSessions();
    const auto stopMs = timer.elapsed();
    EXPECT_LT(stopMs, 10000) << "cleanupSessions took " << stopMs << " ms";
    std::cout << "cleanupSessions stopped 2 workers in " << stopMs << " ms\n";
    EXPECT_EQ(receiver->runningSessions(), 0u);
    // Whoever waited for the sessions is told they ended.
    EXPECT_NO_THROW(test::runTask(std::move(resumed)));
    EXPECT_NO_THROW(test::runTask(std::move(again)));
    const QString before = log(receiverWallet);
    receiver->writePayjoinLog(QStringLiteral("after cleanup"));
    const int hits = relay1.hits + relay2.hits + relay3.hits;
    test::waitUntil([&] { return false; }, 300);
    EXPECT_EQ(log(receiverWallet), before);
    EXPECT_EQ(relay1.hits + relay2.hits + relay3.hits, hits); // nothing polls any more
    EXPECT_EQ(record(PayjoinSession::receiverKey(QString::fromStdString(b.id()))).status, "created");
}

TEST_F(PayjoinManagerTest, ReceiverRecordsFollowTheirSessionAndSenderRecordsAreReplacedPerEndpoint) {
    test::runTask(receiver->initPayjoin());
    const auto first = test::runTask(receiver->getUnusedReceiver(QString::fromStdString(address(9))));
    PayjoinStorage storage(box);
    storage.markReceiverSessionInProgress(QString::fromStdString(first.id()));
    const auto second = test::runTask(receiver->getUnusedReceiver(QString::fromStdString(address(9))));
    EXPECT_NE(second.id(), first.id());
    EXPECT_EQ(record(PayjoinSession::receiverKey(QString::fromStdString(first.id()))).status, "inProgress");

    storage.insertSenderSession(QStringLiteral("{}"), QStringLiteral("HTTPS://D/ABC"), QStringLiteral("w"),
                                QStringLiteral("100"));
    storage.insertSenderSession(QStringLiteral("{}"), QStringLiteral("HTTPS://D/ABC"), QStringLiteral("w"),
                                QStringLiteral("200"));
    EXPECT_EQ(storage.readAllOpenSessions(QStringLiteral("w")).size(), 1u);
    EXPECT_EQ(record(PayjoinSession::senderKey("HTTPS://D/ABC")).rawAmount, "200");
    // A mark on a session that does not exist fails.
    EXPECT_THROW(storage.markSenderSessionComplete(QStringLiteral("HTTPS://D/NONE"), QStringLiteral("t")),
                 PayjoinStorageError);
}

TEST_F(PayjoinManagerTest, ConnectivityFailuresAreTriedSixTimesThenPassedOn) {
    test::runTask(receiver->initPayjoin());
    relay1.stopListening();
    relay2.stopListening();
    relay3.stopListening();
    try {
        test::runTask(receiver->initReceiver(QString::fromStdString(address(9))));
        ADD_FAILURE() << "created";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains("error sending request for url"));
    }
    const QString l = log(receiverWallet);
    EXPECT_TRUE(l.contains("Retrying initReceiver 6 attempt"));
    EXPECT_FALSE(l.contains("Retrying initReceiver 7 attempt"));
    EXPECT_EQ(l.count("error sending request for url"), 6);
    EXPECT_TRUE(PayjoinStorage(box).readAllOpenSessions(receiverWallet.walletId()).empty());
}

TEST_F(PayjoinManagerTest, PayjoinIsOfferedOnlyOnNetworksWithParameters) {
    receiverWallet.network = QStringLiteral("dogecoin");
    EXPECT_FALSE(receiver->isAvailable());
    EXPECT_THROW(test::runTask(receiver->initPayjoin()), std::runtime_error);
    EXPECT_THROW(sender->initSender(QStringLiteral("bitcoin:x?pj=https://d.example/A"), original(1, 9), 1.0),
                 PayjoinSenderInitException);
    try {
        sender->initSender(QStringLiteral("bitcoin:") + QString::fromStdString(address(9)), original(1, 9),
                           1.0);
    } catch (const PayjoinSenderInitException& e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).startsWith("Error initializing Payjoin Sender: "));
    }
}

// A version-1 receiver's proposal: the original with the receiver's coin added.
QByteArray v1Proposal(const Psbt& originalPsbt, bool hostile) {
    Psbt p = payjoin_test::withReceiverCoin(originalPsbt);
    if (hostile)
        p.tx.outputs[1].value -= 5000; // takes from the sender's change
    return QByteArray::fromStdString(p.toBase64());
}

TEST_F(PayjoinManagerTest, WithoutVersion2ParametersTheVersion1ExchangeRunsAndAHostileAnswerFallsBack) {
    test::runTask(sender->initPayjoin());
    for (const bool hostile : {false, true}) {
        SCOPED_TRACE(hostile ? "hostile" : "good");
        test::FakeV1Receiver v1;
        v1.propose = [&](const Psbt& o, const QByteArray&) { return v1Proposal(o, hostile); };
        senderWallet.broadcast.clear();
        const QString uri = QStringLiteral("bitcoin:") + QString::fromStdString(address(9)) +
                            QStringLiteral("?pj=") + v1.url() + "/pj";
        const auto pjSender = sender->initSender(uri, original(1, 9), 2.0);
        const QString pj = QString::fromStdString(pjSender.endpoint());
        auto sending = sender->spawnNewSender(QStringLiteral("50000"), uri, pjSender);
        ASSERT_TRUE(test::waitUntil([&] { return !record(PayjoinSession::senderKey(pj)).isOpen(); }, 10000));
        EXPECT_EQ(v1.requests, 1);
        EXPECT_TRUE(v1.lastQuery.startsWith("v=1&additionalfeeoutputindex=1"));
        const QString l = log(senderWallet);
        EXPECT_TRUE(l.contains("Sender(" + pj + ") PayjoinSenderRequestTypes.requestPosted"));
        const PayjoinSession s = record(PayjoinSession::senderKey(pj));
        ASSERT_EQ(senderWallet.broadcast.size(), 1u);
        EXPECT_EQ(s.txId, QString::fromStdString(senderWallet.broadcast.front().extractTx().txidHex()));
        if (!hostile) {
            EXPECT_EQ(s.status, "success");
            EXPECT_EQ(senderWallet.broadcast.front().tx.inputs.size(), 2u);
        } else {
            // Refused with its reason, and the signed original went out instead.
            EXPECT_EQ(s.status, "unrecoverable");
            EXPECT_TRUE(s.error->contains("Send V1 payjoin error: "));
            EXPECT_TRUE(s.error->contains("takes more fee from the sender than allowed"));
            EXPECT_TRUE(s.error->contains("the original transaction was broadcast instead"));
            EXPECT_EQ(senderWallet.broadcast.front().tx.inputs.size(), 1u);
        }
    }
}

TEST_F(PayjoinManagerTest, ASilentReceiverLetsTheSessionExpireAndTheOriginalIsBroadcast) {
    test::runTask(sender->initPayjoin());
    // A receiver that never answers, whose session expires in two seconds.
    const auto keys = directory.keys();
    const auto silent = qvpayjoin::Receiver::create(address(9), directory.url().toStdString(), keys,
                                                    *qvpayjoin::networkByName("regtest"),
                                                    std::uint64_t(QDateTime::currentSecsSinceEpoch()),
                                                    std::uint32_t(QDateTime::currentSecsSinceEpoch() + 2));
    const QString uri = QString::fromStdString(silent.pjUri());
    const auto pjSender = sender->initSender(uri, original(1, 9), 2.0);
    const QString pj = QString::fromStdString(pjSender.endpoint());
    auto sending = sender->spawnNewSender(QStringLiteral("50000"), uri, pjSender);
    ASSERT_TRUE(test::waitUntil([&] { return !record(PayjoinSession::senderKey(pj)).isOpen(); }, 10000));
    const PayjoinSession s = record(PayjoinSession::senderKey(pj));
    EXPECT_EQ(s.status, "unrecoverable");
    EXPECT_TRUE(s.error->contains("expired"));
    ASSERT_EQ(senderWallet.broadcast.size(), 1u);
    EXPECT_EQ(senderWallet.broadcast.front().tx.inputs.size(), 1u);
    EXPECT_EQ(s.txId, QString::fromStdString(senderWallet.broadcast.front().extractTx().txidHex()));
}

TEST_F(PayjoinManagerTest, ARelayAnsweringGarbageEndsOnlyTheWorkerAndTheRecordKeepsItsStatus) {
    test::runTask(receiver->initPayjoin());
    const auto r = test::runTask(receiver->initReceiver(QString::fromStdString(address(9))));
    for (auto* relay : {&relay1, &relay2, &relay3})
        relay->misbehaviour = test::FakeOhttpRelay::Misbehaviour::garbage;
    auto running = receiver->spawnReceiver(r);
    ASSERT_TRUE(test::waitUntil([&] { return receiver->runningSessions() == 0; }, 5000));
    EXPECT_EQ(record(PayjoinSession::receiverKey(QString::fromStdString(r.id()))).status, "created");
    EXPECT_TRUE(log(receiverWallet)
                    .contains("[ERROR] Receiver(" + QString::fromStdString(r.id()) + ") RecoverableError("));
}

TEST_F(PayjoinManagerTest, PersistersKeepSessionsUnderTokensOfTheirBytes) {
    PayjoinSenderPersister senders;
    const auto created = sender->initSender(QStringLiteral("bitcoin:") + QString::fromStdString(address(9)) +
                                                QStringLiteral("?pj=https://d.example/A"),
                                            original(1, 9), 1.0);
    const QString token = senders.save(created);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d+(, \\d+){15}\\]$")).match(token).hasMatch())
        << token.toStdString();
    EXPECT_EQ(senders.load(token).toJson(), created.toJson());
    try {
        senders.load(QStringLiteral("[1, 2]"));
        ADD_FAILURE() << "loaded";
    } catch (const PayjoinSenderException& e) {
        EXPECT_STREQ(e.what(), "Sender not found for the provided token.");
    }
    EXPECT_THROW(PayjoinReceiverPersister().load(token), PayjoinReceiverException);
}

TEST_F(PayjoinManagerTest, AFailingHandlerMakesTheReceiverUnrecoverableAndFailsItsSession) {
    test::runTask(receiver->initPayjoin());
    test::runTask(sender->initPayjoin());
    receiverWallet.failSigning = true;
    const auto pjReceiver = test::runTask(receiver->initReceiver(QString::fromStdString(address(9))));
    auto receiving = receiver->spawnReceiver(pjReceiver);
    const QString uri = QString::fromStdString(pjReceiver.pjUri());
    auto sending =
        sender->spawnNewSender(QStringLiteral("50000"), uri, sender->initSender(uri, original(1, 9), 2.0));
    const QString key = PayjoinSession::receiverKey(QString::fromStdString(pjReceiver.id()));
    ASSERT_TRUE(test::waitUntil([&] { return record(key).status == "unrecoverable"; }, 10000));
    EXPECT_EQ(record(key).error, "signer unavailable");
    EXPECT_THROW(test::runTask(std::move(receiving)), PayjoinSessionError);
    EXPECT_TRUE(log(receiverWallet)
                    .contains("[ERROR] Receiver(" + QString::fromStdString(pjReceiver.id()) +
                              ") signer unavailable"));
    sender->cleanupSessions();
}

} // namespace
