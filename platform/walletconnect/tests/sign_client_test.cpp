#include "walletconnect/sign_client.h"

#include "walletconnect/envelope.h"
#include "walletconnect/keys.h"

#include "fake_walletconnect_relay.h"
#include "prefs/preferences.h"
#include "run_task.h"
#include "sdk_dapp.h"
#include "securestore/memory_secure_store.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace qvwc;
using qv::test::runTask;
using qv::test::waitUntil;
using qvwc::test::FakeWalletConnectRelay;
using qvwc::test::SdkDapp;

namespace {

const QString kChain = QStringLiteral("eip155:1");
const QString kAccount = QStringLiteral("eip155:1:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb");

QJsonObject requiredNamespaces() {
    return {{QStringLiteral("eip155"),
             QJsonObject{{QStringLiteral("chains"), QJsonArray{kChain}},
                         {QStringLiteral("methods"), QJsonArray{QStringLiteral("personal_sign")}},
                         {QStringLiteral("events"), QJsonArray{QStringLiteral("accountsChanged")}}}}};
}

QJsonObject sessionNamespaces() {
    return {{QStringLiteral("eip155"),
             QJsonObject{{QStringLiteral("chains"), QJsonArray{kChain}},
                         {QStringLiteral("accounts"), QJsonArray{kAccount}},
                         {QStringLiteral("methods"), QJsonArray{QStringLiteral("personal_sign")}},
                         {QStringLiteral("events"), QJsonArray{QStringLiteral("accountsChanged")}}}}};
}

// One run of the wallet: relay connection, pairing and Sign client over kept stores.
struct Wallet {
    Wallet(const QUrl& relayUrl, qvsecure::SecureStore& secure, qvprefs::Preferences& prefs,
           std::function<qint64()> nowMs) {
        RelayClientSettings settings;
        settings.relayUrl = relayUrl;
        settings.reconnectMinDelayMs = 20;
        settings.reconnectMaxDelayMs = 200;
        relay = std::make_unique<RelayClient>(runTask(loadOrCreateRelayIdentity(secure)), settings);
        pairing = std::make_unique<PairingClient>(*relay, nowMs);
        sign = std::make_unique<SignClient>(
            *relay, *pairing, secure, prefs,
            QJsonObject{{QStringLiteral("name"), QStringLiteral("Test wallet")},
                        {QStringLiteral("description"), QStringLiteral("The wallet of the tests")},
                        {QStringLiteral("url"), QStringLiteral("https://wallet.test")},
                        {QStringLiteral("icons"), QJsonArray{}}},
            nowMs);
        QObject::connect(pairing.get(), &PairingClient::sessionProposed,
                         [this](const SessionProposal& proposal) { proposals.append(proposal); });
        QObject::connect(sign.get(), &SignClient::messageDropped,
                         [this](const QString&, const QString& reason) { dropped.append(reason); });
        QObject::connect(sign.get(), &SignClient::sessionDeleted,
                         [this](const QString& topic, int code, const QString& message) {
                             deleted.append({topic, code, message});
                         });
        QObject::connect(sign.get(), &SignClient::peerAnswered,
                         [this](const QString&, qint64, const QString& method, bool ok) {
                             answered.append(method +
                                             (ok ? QStringLiteral(" ok") : QStringLiteral(" error")));
                         });
        sign->setRequestHandler([this](const SessionRequest& request) { requests.append(request); });
        QObject::connect(sign.get(), &SignClient::logged, [this](LogLevel level, const QString& line) {
            logs.append({level, line});
        });
        relay->start();
        EXPECT_TRUE(waitUntil([this] { return relay->isOnline(); }));
        runTask(sign->restore());
    }

    struct Deleted {
        QString topic;
        int code;
        QString message;
    };
    std::unique_ptr<RelayClient> relay;
    std::unique_ptr<PairingClient> pairing;
    std::unique_ptr<SignClient> sign;
    QList<SessionProposal> proposals;
    QList<SessionRequest> requests;
    QStringList dropped;
    QStringList answered;
    QList<Deleted> deleted;
    QList<std::pair<LogLevel, QString>> logs;
};

struct WalletConnectSign : testing::Test {
    WalletConnectSign() {
        prefs = qvprefs::Preferences::open(prefsPath());
        restart();
        const QJsonObject connected = dapp.ask({{QStringLiteral("op"), QStringLiteral("connect")},
                                                {QStringLiteral("relayUrl"), relay.url().toString()}});
        EXPECT_TRUE(connected.value(QStringLiteral("ok")).toBool());
    }
    ~WalletConnectSign() override {
        // The SDK's own code reached for nothing outside the loopback relay.
        EXPECT_TRUE(dapp.ask({{QStringLiteral("op"), QStringLiteral("outside")}})
                        .value(QStringLiteral("refusedOutside"))
                        .toArray()
                        .isEmpty());
    }

    QString prefsPath() const { return dir.filePath(QStringLiteral("preferences.json")); }
    void restart() {
        wallet.reset();
        prefs.reset();
        prefs = qvprefs::Preferences::open(prefsPath());
        wallet = std::make_unique<Wallet>(relay.url(), secure, *prefs, [this] { return nowMs(); });
    }
    qint64 nowMs() const { return QDateTime::currentMSecsSinceEpoch() + clockOffsetMs; }

    // The dapp proposes, the wallet pairs from its link and sees the proposal.
    SessionProposal propose(qint64 id) {
        const QJsonObject proposed = dapp.ask({{QStringLiteral("op"), QStringLiteral("propose")},
                                               {QStringLiteral("id"), id},
                                               {QStringLiteral("requiredNamespaces"), requiredNamespaces()}});
        const qsizetype before = wallet->proposals.size();
        runTask(wallet->sign->pair(proposed.value(QStringLiteral("uri")).toString()));
        EXPECT_TRUE(waitUntil([&] { return wallet->proposals.size() == before + 1; }));
        return wallet->proposals.value(before);
    }
    // A session approved by the wallet and settled on both sides; its topic.
    QString connectSession(qint64 id) {
        const QString topic = runTask(wallet->sign->approve(propose(id), sessionNamespaces()));
        const QJsonObject settle = dapp.ask(
            {{QStringLiteral("op"), QStringLiteral("awaitSession")}, {QStringLiteral("topic"), topic}});
        EXPECT_EQ(settle.value(QStringLiteral("topic")).toString(), topic);
        EXPECT_TRUE(waitUntil(
            [&] { return wallet->sign->session(topic) && wallet->sign->session(topic)->acknowledged; }));
        return topic;
    }
    QJsonObject dappRequest(const QString& topic, const QString& method, const QString& chain = kChain,
                            bool publish = true, QJsonObject extra = {}) {
        extra.insert(QStringLiteral("op"), QStringLiteral("request"));
        extra.insert(QStringLiteral("topic"), topic);
        extra.insert(QStringLiteral("chainId"), chain);
        extra.insert(QStringLiteral("method"), method);
        extra.insert(QStringLiteral("params"), QJsonArray{QStringLiteral("0x68656c6c6f"), kAccount});
        extra.insert(QStringLiteral("publish"), publish);
        return dapp.ask(extra);
    }
    QJsonObject awaitResponse(qint64 id) {
        return dapp.ask(
            {{QStringLiteral("op"), QStringLiteral("awaitResponse")}, {QStringLiteral("id"), id}});
    }
    int responsesTo(qint64 id) {
        return int(dapp.ask({{QStringLiteral("op"), QStringLiteral("responses")}, {QStringLiteral("id"), id}})
                       .value(QStringLiteral("responses"))
                       .toArray()
                       .size());
    }

    QTemporaryDir dir;
    FakeWalletConnectRelay relay;
    qvsecure::MemorySecureStore secure;
    std::unique_ptr<qvprefs::Preferences> prefs;
    qint64 clockOffsetMs = 0;
    std::unique_ptr<Wallet> wallet;
    SdkDapp dapp;
};

} // namespace

// Against the dapp on the SDK's utilities: the proposal approved with our key, the settlement on the
// derived topic with the namespaces, a request answered once, an event and a ping acknowledged, the
// session extended; requests for another chain or method refused with their codes.
TEST_F(WalletConnectSign, approvesAndServesTheDappsSession) {
    const QString topic = connectSession(1735689600000001);
    const QJsonObject answer = dapp.ask({{QStringLiteral("op"), QStringLiteral("awaitProposalAnswer")}});
    EXPECT_EQ(answer.value(QStringLiteral("tag")).toInt(), 1101);
    const Session session = *wallet->sign->session(topic);
    EXPECT_EQ(answer[QStringLiteral("result")][QStringLiteral("responderPublicKey")].toString(),
              session.selfPublicKey);
    const QJsonObject settle = dapp.ask({{QStringLiteral("op"), QStringLiteral("awaitSession")}});
    EXPECT_EQ(settle.value(QStringLiteral("tag")).toInt(), 1102);
    EXPECT_EQ(settle[QStringLiteral("params")][QStringLiteral("namespaces")].toObject(), sessionNamespaces());
    EXPECT_EQ(settle[QStringLiteral("params")][QStringLiteral("controller")][QStringLiteral("publicKey")]
                  .toString(),
              session.selfPublicKey);
    EXPECT_EQ(settle[QStringLiteral("params")][QStringLiteral("expiry")].toInteger(), session.expiry);
    EXPECT_EQ(session.peerMetadata.value(QStringLiteral("name")).toString(), QStringLiteral("Test dapp"));
    EXPECT_EQ(wallet->sign->sessions().size(), 1);
    EXPECT_TRUE(wallet->answered.contains(QStringLiteral("wc_sessionSettle ok")));

    const qint64 id =
        dappRequest(topic, QStringLiteral("personal_sign")).value(QStringLiteral("id")).toInteger();
    ASSERT_TRUE(waitUntil([&] { return wallet->requests.size() == 1; }));
    const SessionRequest request = wallet->requests.first();
    EXPECT_EQ(request.id, id);
    EXPECT_EQ(request.method, QStringLiteral("personal_sign"));
    EXPECT_EQ(request.chainId, kChain);
    EXPECT_EQ(request.params[1].toString(), kAccount);
    EXPECT_EQ(wallet->sign->pendingRequests().size(), 1);
    runTask(wallet->sign->respond(topic, id, QStringLiteral("0x5167")));
    const QJsonObject response = awaitResponse(id);
    EXPECT_EQ(response.value(QStringLiteral("result")).toString(), QStringLiteral("0x5167"));
    EXPECT_EQ(response.value(QStringLiteral("tag")).toInt(), 1109);
    EXPECT_TRUE(wallet->sign->pendingRequests().isEmpty());
    EXPECT_THROW(runTask(wallet->sign->respond(topic, id, QStringLiteral("0x5167"))), WalletConnectError);

    const qint64 nowSeconds = QDateTime::currentSecsSinceEpoch();
    const struct {
        const char* name;
        QString method;
        QString chain;
        QJsonObject extra;
        int code;
        int tag;
    } refused[] = {
        {"another method", QStringLiteral("eth_sendTransaction"), kChain, {}, 5101, 1109},
        {"another chain", QStringLiteral("personal_sign"), QStringLiteral("eip155:137"), {}, 5100, 1109},
        {"expiry too soon",
         QStringLiteral("personal_sign"),
         kChain,
         {{QStringLiteral("expiry"), nowSeconds + 60}},
         8000,
         1109},
        {"expiry too far",
         QStringLiteral("personal_sign"),
         kChain,
         {{QStringLiteral("expiry"), nowSeconds + 8 * 24 * 3600}},
         8000,
         1109},
        {"deadline passed",
         QStringLiteral("personal_sign"),
         kChain,
         {{QStringLiteral("expiryTimestamp"), nowSeconds - 1}},
         8000,
         1109},
        {"unregistered method",
         QStringLiteral("personal_sign"),
         kChain,
         {{QStringLiteral("rpcMethod"), QStringLiteral("wc_sessionTeleport")}, {QStringLiteral("tag"), 1190}},
         10001,
         0},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const qint64 refusedId =
            dappRequest(topic, c.method, c.chain, true, c.extra).value(QStringLiteral("id")).toInteger();
        const QJsonObject refusal = awaitResponse(refusedId);
        EXPECT_EQ(refusal[QStringLiteral("error")][QStringLiteral("code")].toInt(), c.code);
        EXPECT_EQ(refusal.value(QStringLiteral("tag")).toInt(), c.tag);
    }
    // A request whose expiry is within the window is handed on like any other.
    const qint64 timed = dappRequest(topic, QStringLiteral("personal_sign"), kChain, true,
                                     {{QStringLiteral("expiry"), nowSeconds + 900}})
                             .value(QStringLiteral("id"))
                             .toInteger();
    ASSERT_TRUE(waitUntil([&] { return wallet->requests.size() == 2; }));
    EXPECT_EQ(wallet->requests.last().expiry, nowSeconds + 900);
    runTask(wallet->sign->respondError(topic, timed, 4001, QStringLiteral("User rejected the request.")));
    EXPECT_EQ(awaitResponse(timed)[QStringLiteral("error")][QStringLiteral("code")].toInt(), 4001);
    EXPECT_EQ(wallet->requests.size(), 2);
    // The SDK's own deadline, five minutes ahead by default, is taken as it stands; an answer given after
    // it never goes out: the dapp is told 8000 and the caller learns it.
    const qint64 deadline = dappRequest(topic, QStringLiteral("personal_sign"), kChain, true,
                                        {{QStringLiteral("expiryTimestamp"), nowSeconds + 300}})
                                .value(QStringLiteral("id"))
                                .toInteger();
    ASSERT_TRUE(waitUntil([&] { return wallet->requests.size() == 3; }));
    EXPECT_EQ(wallet->requests.last().expiry, nowSeconds + 300);
    clockOffsetMs = 301 * 1000;
    try {
        runTask(wallet->sign->respond(topic, deadline, QStringLiteral("0x5167")));
        ADD_FAILURE() << "an answer after the deadline was sent";
    } catch (const WalletConnectError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::RequestExpired);
    }
    const QJsonObject late = awaitResponse(deadline);
    EXPECT_EQ(late[QStringLiteral("error")][QStringLiteral("code")].toInt(), 8000);
    EXPECT_FALSE(late.contains(QStringLiteral("result")));
    EXPECT_EQ(responsesTo(deadline), 1);
    clockOffsetMs = 0;

    EXPECT_FALSE(runTask(wallet->sign->emitEvent(topic, kChain, QStringLiteral("chainChanged"), 1)));
    ASSERT_TRUE(runTask(
        wallet->sign->emitEvent(topic, kChain, QStringLiteral("accountsChanged"), QJsonArray{kAccount})));
    const QJsonObject event = dapp.ask({{QStringLiteral("op"), QStringLiteral("awaitEvent")},
                                        {QStringLiteral("method"), QStringLiteral("wc_sessionEvent")}});
    EXPECT_EQ(event.value(QStringLiteral("tag")).toInt(), 1110);
    EXPECT_EQ(event[QStringLiteral("params")][QStringLiteral("event")][QStringLiteral("name")].toString(),
              QStringLiteral("accountsChanged"));
    EXPECT_EQ(event[QStringLiteral("params")][QStringLiteral("chainId")].toString(), kChain);
    runTask(wallet->sign->ping(topic));
    EXPECT_EQ(dapp.ask({{QStringLiteral("op"), QStringLiteral("awaitEvent")},
                        {QStringLiteral("method"), QStringLiteral("wc_sessionPing")}})
                  .value(QStringLiteral("tag"))
                  .toInt(),
              1114);
    clockOffsetMs = 3600 * 1000;
    runTask(wallet->sign->extend(topic));
    const QJsonObject extended = dapp.ask({{QStringLiteral("op"), QStringLiteral("awaitEvent")},
                                           {QStringLiteral("method"), QStringLiteral("wc_sessionExtend")}});
    EXPECT_EQ(extended[QStringLiteral("params")][QStringLiteral("expiry")].toInteger(),
              wallet->sign->session(topic)->expiry);
    EXPECT_GT(wallet->sign->session(topic)->expiry, session.expiry);
    EXPECT_TRUE(waitUntil([&] {
        return wallet->answered.contains(QStringLiteral("wc_sessionEvent ok")) &&
               wallet->answered.contains(QStringLiteral("wc_sessionPing ok")) &&
               wallet->answered.contains(QStringLiteral("wc_sessionExtend ok"));
    }));
}

// A rejected proposal reaches the dapp as 5000 "User rejected." under its tag, and no session is made.
TEST_F(WalletConnectSign, rejectsAProposal) {
    runTask(wallet->sign->reject(propose(1735689600000002)));
    const QJsonObject answer = dapp.ask({{QStringLiteral("op"), QStringLiteral("awaitProposalAnswer")}});
    EXPECT_EQ(answer.value(QStringLiteral("tag")).toInt(), 1120);
    EXPECT_EQ(answer[QStringLiteral("error")][QStringLiteral("code")].toInt(), 5000);
    EXPECT_EQ(answer[QStringLiteral("error")][QStringLiteral("message")].toString(),
              QStringLiteral("User rejected."));
    EXPECT_TRUE(wallet->sign->sessions().isEmpty());
}

// After a restart the session answers again, a request left open before it is handed on again and answered
// once; the preferences file holds none of the keys, which are all in the secure store.
TEST_F(WalletConnectSign, keepsSessionsAcrossARestartWithKeysOnlyInTheSecureStore) {
    const QString topic = connectSession(1735689600000003);
    const QString pairingTopic = wallet->sign->session(topic)->pairingTopic;
    const qint64 open =
        dappRequest(topic, QStringLiteral("personal_sign")).value(QStringLiteral("id")).toInteger();
    ASSERT_TRUE(waitUntil([&] { return wallet->requests.size() == 1; }));

    restart();
    ASSERT_TRUE(wallet->sign->session(topic));
    EXPECT_EQ(wallet->sign->pairings(), QStringList{pairingTopic});
    ASSERT_EQ(wallet->requests.size(), 1);
    EXPECT_EQ(wallet->requests.first().id, open);
    runTask(wallet->sign->respond(topic, open, QStringLiteral("0x01")));
    EXPECT_EQ(awaitResponse(open).value(QStringLiteral("result")).toString(), QStringLiteral("0x01"));

    const qint64 next =
        dappRequest(topic, QStringLiteral("personal_sign")).value(QStringLiteral("id")).toInteger();
    ASSERT_TRUE(waitUntil([&] { return wallet->requests.size() == 2; }));
    runTask(wallet->sign->respond(topic, next, QStringLiteral("0x02")));
    EXPECT_EQ(awaitResponse(next).value(QStringLiteral("result")).toString(), QStringLiteral("0x02"));
    EXPECT_EQ(responsesTo(open), 1);

    // Every secret: the pairing and session keys, our X25519 private key and the relay identity seed.
    const QMap<QString, QString> entries = secure.entries();
    const QStringList names = entries.keys();
    EXPECT_TRUE(names.contains(QStringLiteral("walletconnect.symKey.") + topic));
    EXPECT_TRUE(names.contains(QStringLiteral("walletconnect.symKey.") + pairingTopic));
    EXPECT_TRUE(names.contains(QStringLiteral("walletconnect.privateKey.") +
                               wallet->sign->session(topic)->selfPublicKey));
    EXPECT_TRUE(names.contains(QStringLiteral("walletconnect.relayIdentity")));
    EXPECT_EQ(entries.size(), 4);
    QFile file(prefsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    ASSERT_TRUE(text.contains(topic.toLatin1())); // the sessions are there
    for (const QString& value : entries) {
        const QByteArray key = QByteArray::fromHex(value.toLatin1());
        ASSERT_EQ(key.size(), kKeyBytes);
        for (const QByteArray& form :
             {key.toHex(), key.toHex().toUpper(), key.toBase64(),
              key.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
              key.toBase64(QByteArray::OmitTrailingEquals)})
            EXPECT_FALSE(text.contains(form)) << form.constData();
    }
}

// While the wallet is away the relay keeps what it has not acknowledged: a new request, and a kept one sealed
// again under its own id. Both are pushed as soon as the restarted wallet subscribes; the kept requests are
// handed on once each, the repeat is dropped, and none of the kept ones is lost from the stores.
TEST_F(WalletConnectSign, keepsItsRequestsWhenTheRelayPushesAtARestart) {
    const QString topic = connectSession(1735689600000005);
    QList<qint64> kept;
    for (int i = 0; i < 2; ++i)
        kept << dappRequest(topic, QStringLiteral("personal_sign")).value(QStringLiteral("id")).toInteger();
    ASSERT_TRUE(waitUntil([&] { return wallet->requests.size() == 2; }));

    wallet.reset();
    const QJsonObject again = dapp.ask({{QStringLiteral("op"), QStringLiteral("request")},
                                        {QStringLiteral("topic"), topic},
                                        {QStringLiteral("id"), kept.first()},
                                        {QStringLiteral("chainId"), kChain},
                                        {QStringLiteral("method"), QStringLiteral("personal_sign")},
                                        {QStringLiteral("publish"), false}});
    relay.publishFromPeer(topic, again.value(QStringLiteral("message")).toString(), tags::request, 300);
    const qint64 fresh =
        dappRequest(topic, QStringLiteral("personal_sign")).value(QStringLiteral("id")).toInteger();

    restart();
    ASSERT_TRUE(waitUntil([&] { return wallet->requests.size() == 3 && !wallet->dropped.isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return relay.subscribedTopics().contains(topic); }));
    QList<qint64> handed;
    for (const SessionRequest& request : std::as_const(wallet->requests))
        handed << request.id;
    EXPECT_EQ(handed, (QList<qint64>{kept[0], kept[1], fresh}));
    EXPECT_EQ(wallet->dropped, QStringList{QStringLiteral("a request id seen before on this topic")});

    // The stores hold all three: a second restart hands on the same ones.
    restart();
    handed.clear();
    for (const SessionRequest& request : std::as_const(wallet->requests))
        handed << request.id;
    EXPECT_EQ(handed, (QList<qint64>{kept[0], kept[1], fresh}));
    for (qint64 id : {kept[0], kept[1], fresh})
        runTask(wallet->sign->respond(topic, id, QStringLiteral("0x05")));
    for (qint64 id : {kept[0], kept[1], fresh})
        EXPECT_EQ(awaitResponse(id).value(QStringLiteral("result")).toString(), QStringLiteral("0x05"));
}

// Hostile or repeated deliveries on the session topic: tampered, under a wrong tag, replayed or delivered
// twice, each request is handed on and answered once; a relay restart is recovered.
TEST_F(WalletConnectSign, dropsTamperedAndRepeatedMessagesAndRecoversFromARelayRestart) {
    const QString topic = connectSession(1735689600000004);
    const QJsonObject sealed = dappRequest(topic, QStringLiteral("personal_sign"), kChain, false);
    const qint64 id = sealed.value(QStringLiteral("id")).toInteger();
    const QString message = sealed.value(QStringLiteral("message")).toString();
    const QString other = dappRequest(topic, QStringLiteral("personal_sign"), kChain, false)
                              .value(QStringLiteral("message"))
                              .toString();
    QString tampered = message;
    tampered[30] = tampered[30] == u'A' ? u'B' : u'A';
    const struct {
        const char* name;
        QString message;
        quint32 tag;
        QString reason;
    } cases[] = {
        {"tampered", tampered, tags::request,
         QStringLiteral("an envelope that does not open with the session key")},
        {"wrong tag", other, tags::ping, QStringLiteral("a request under another tag")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = wallet->dropped.size();
        relay.publishFromPeer(topic, c.message, c.tag, 300);
        ASSERT_TRUE(waitUntil([&] { return wallet->dropped.size() == before + 1; }));
        EXPECT_EQ(wallet->dropped.last(), c.reason);
    }
    EXPECT_TRUE(wallet->requests.isEmpty());

    relay.duplicatePushes = true;
    relay.publishFromPeer(topic, message, tags::request, 300);
    ASSERT_TRUE(waitUntil([&] { return wallet->requests.size() == 1; }));
    relay.duplicatePushes = false;
    runTask(wallet->sign->respond(topic, id, QStringLiteral("0x03")));
    const QJsonObject r3 = awaitResponse(id);
    EXPECT_EQ(r3.value(QStringLiteral("result")).toString(), QStringLiteral("0x03"))
        << QJsonDocument(r3).toJson().constData();
    // A replay that the relay connection cannot recognise: the same request id sealed again, so another
    // message id.
    const QJsonObject again = dapp.ask({{QStringLiteral("op"), QStringLiteral("request")},
                                        {QStringLiteral("topic"), topic},
                                        {QStringLiteral("id"), id},
                                        {QStringLiteral("chainId"), kChain},
                                        {QStringLiteral("method"), QStringLiteral("personal_sign")},
                                        {QStringLiteral("publish"), false}});
    const qsizetype before = wallet->dropped.size();
    relay.publishFromPeer(topic, again.value(QStringLiteral("message")).toString(), tags::request, 300);
    ASSERT_TRUE(waitUntil([&] { return wallet->dropped.size() == before + 1; }));
    EXPECT_EQ(wallet->dropped.last(), QStringLiteral("a request id seen before on this topic"));
    EXPECT_EQ(wallet->requests.size(), 1);
    EXPECT_EQ(responsesTo(id), 1);

    relay.stop();
    ASSERT_TRUE(relay.start());
    ASSERT_TRUE(
        waitUntil([&] { return wallet->relay->isOnline() && relay.subscribedTopics().contains(topic); }));
    dapp.ask({{QStringLiteral("op"), QStringLiteral("connect")},
              {QStringLiteral("relayUrl"), relay.url().toString()}});
    const qint64 after =
        dappRequest(topic, QStringLiteral("personal_sign")).value(QStringLiteral("id")).toInteger();
    ASSERT_TRUE(waitUntil([&] { return wallet->requests.size() == 2; }));
    runTask(wallet->sign->respond(topic, after, QStringLiteral("0x04")));
    EXPECT_EQ(awaitResponse(after).value(QStringLiteral("result")).toString(), QStringLiteral("0x04"));
}

// Deletion from either side and expiry: the dapp's disconnect arrives as wc_sessionDelete with 6000, its
// pairing ping is answered and its pairing deletion honoured, ours reach the dapp, and a session past its
// expiry is gone with its keys.
TEST_F(WalletConnectSign, endsSessionsByDeletionAndExpiry) {
    const QString byDapp = connectSession(1735689600000005);
    dapp.ask({{QStringLiteral("op"), QStringLiteral("disconnect")}, {QStringLiteral("topic"), byDapp}});
    ASSERT_TRUE(waitUntil([&] { return wallet->deleted.size() == 1; }));
    EXPECT_EQ(wallet->deleted.first().topic, byDapp);
    EXPECT_EQ(wallet->deleted.first().code, 6000);
    EXPECT_EQ(wallet->deleted.first().message, QStringLiteral("User disconnected."));
    EXPECT_FALSE(wallet->sign->session(byDapp));
    EXPECT_TRUE(waitUntil(
        [&] { return !secure.entries().contains(QStringLiteral("walletconnect.symKey.") + byDapp); }));

    // The dapp pings and then deletes its pairing: answered under their tags, and the pairing is gone.
    const QString dappPairing = wallet->sign->pairings().first();
    for (const QString& method : {QStringLiteral("wc_pairingPing"), QStringLiteral("wc_pairingDelete")}) {
        SCOPED_TRACE(method.toStdString());
        const qint64 id = dapp.ask({{QStringLiteral("op"), QStringLiteral("pairingRequest")},
                                    {QStringLiteral("topic"), dappPairing},
                                    {QStringLiteral("method"), method}})
                              .value(QStringLiteral("id"))
                              .toInteger();
        const QJsonObject answer = awaitResponse(id);
        EXPECT_TRUE(answer.value(QStringLiteral("result")).toBool());
        EXPECT_EQ(answer.value(QStringLiteral("tag")).toInt(),
                  method == QStringLiteral("wc_pairingPing") ? 1003 : 1001);
    }
    EXPECT_TRUE(waitUntil([&] {
        return wallet->sign->pairings().isEmpty() &&
               !secure.entries().contains(QStringLiteral("walletconnect.symKey.") + dappPairing);
    }));
    EXPECT_FALSE(wallet->pairing->isPaired(dappPairing));

    const QString byWallet = connectSession(1735689600000006);
    const QString pairingTopic = wallet->sign->session(byWallet)->pairingTopic;
    runTask(wallet->sign->disconnect(byWallet));
    const QJsonObject deletion = dapp.ask({{QStringLiteral("op"), QStringLiteral("awaitDelete")}});
    EXPECT_EQ(deletion.value(QStringLiteral("method")).toString(), QStringLiteral("wc_sessionDelete"));
    EXPECT_EQ(deletion[QStringLiteral("params")][QStringLiteral("code")].toInt(), 6000);
    EXPECT_FALSE(wallet->sign->session(byWallet));
    runTask(wallet->sign->deletePairing(pairingTopic));
    EXPECT_FALSE(wallet->sign->pairings().contains(pairingTopic));
    EXPECT_FALSE(wallet->pairing->isPaired(pairingTopic));

    const QString expiring = connectSession(1735689600000007);
    const QString expiringKey = wallet->sign->session(expiring)->selfPublicKey;
    clockOffsetMs = (kSessionLifetimeSeconds + 60) * 1000;
    wallet->sign->expire();
    ASSERT_TRUE(waitUntil([&] { return !wallet->sign->session(expiring) && wallet->deleted.size() == 2; }));
    EXPECT_TRUE(waitUntil([&] {
        return !secure.entries().contains(QStringLiteral("walletconnect.symKey.") + expiring) &&
               !secure.entries().contains(QStringLiteral("walletconnect.privateKey.") + expiringKey);
    }));
    restart();
    EXPECT_TRUE(wallet->sign->sessions().isEmpty());
}

// Session authentication against the SDK's utilities: the payload narrowed as the SDK narrows it, our
// EIP-4361 text the one the SDK rebuilds from our CACAO, whose signature it verifies; the answer comes in a
// type 1 envelope on the requester's topic, once; a rejection arrives as 5000.
TEST_F(WalletConnectSign, authenticatesWithACacaoTheSdkVerifies) {
    const QString pairingTopic = propose(1735689600000008).pairingTopic;
    QList<AuthenticateRequest> asked;
    QObject::connect(wallet->pairing.get(), &PairingClient::authenticateRequested,
                     [&](const AuthenticateRequest& request) { asked.append(request); });
    const QStringList supportedChains{kChain};
    const QStringList supportedMethods{QStringLiteral("personal_sign")};
    auto authenticate = [&] {
        return dapp.ask({{QStringLiteral("op"), QStringLiteral("authenticate")},
                         {QStringLiteral("topic"), pairingTopic},
                         {QStringLiteral("chains"), QJsonArray{kChain, QStringLiteral("eip155:137")}},
                         {QStringLiteral("methods"), QJsonArray{QStringLiteral("personal_sign"),
                                                                QStringLiteral("eth_signTypedData_v4")}},
                         {QStringLiteral("domain"), QStringLiteral("dapp.test")},
                         {QStringLiteral("uri"), QStringLiteral("https://dapp.test/login")},
                         {QStringLiteral("nonce"), QStringLiteral("32891756")},
                         {QStringLiteral("statement"), QStringLiteral("Sign in to the test dapp.")},
                         {QStringLiteral("supportedChains"), QJsonArray::fromStringList(supportedChains)},
                         {QStringLiteral("supportedMethods"), QJsonArray::fromStringList(supportedMethods)}});
    };
    const QJsonObject sent = authenticate();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }));
    const AuthenticateRequest request = asked.first();
    EXPECT_EQ(request.id, sent.value(QStringLiteral("id")).toInteger());
    ASSERT_EQ(wallet->sign->pendingAuthenticateRequests().size(), 1);
    EXPECT_EQ(wallet->sign->pendingAuthenticateRequests().first().id, request.id);
    EXPECT_EQ(topicOfKey(request.requesterPublicKey), sent.value(QStringLiteral("answerTopic")).toString());
    EXPECT_EQ(request.authPayload, sent.value(QStringLiteral("authPayload")).toObject());

    const QJsonObject narrowed = narrowAuthPayload(request.authPayload, supportedChains, supportedMethods);
    EXPECT_EQ(narrowed, sent.value(QStringLiteral("narrowed")).toObject());
    EXPECT_EQ(narrowed.value(QStringLiteral("chains")).toArray(), QJsonArray{kChain});
    EXPECT_THROW(
        narrowAuthPayload(request.authPayload, supportedChains, {QStringLiteral("eth_sendTransaction")}),
        WalletConnectError);
    EXPECT_THROW(narrowAuthPayload(request.authPayload, {QStringLiteral("eip155:10")}, supportedMethods),
                 WalletConnectError);

    const QString privateKey = QStringLiteral("0123456789abcdef").repeated(4);
    auto sign = [&](const QString& message) {
        return dapp.ask({{QStringLiteral("op"), QStringLiteral("signEip191")},
                         {QStringLiteral("privateKey"), privateKey},
                         {QStringLiteral("message"), message}});
    };
    const QString iss = QStringLiteral("did:pkh:") + kChain + u':' +
                        sign(QStringLiteral("-")).value(QStringLiteral("address")).toString();
    const QString message = formatAuthMessage(narrowed, iss);
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("dapp.test wants you to sign in with your Ethereum account:\n")));
    const QJsonObject cacao =
        buildCacao(narrowed, iss, sign(message).value(QStringLiteral("signature")).toString());
    runTask(wallet->sign->approveAuthenticate(request, QJsonArray{cacao}));
    EXPECT_TRUE(wallet->sign->pendingAuthenticateRequests().isEmpty());
    EXPECT_THROW(runTask(wallet->sign->approveAuthenticate(request, QJsonArray{cacao})), WalletConnectError);
    const QJsonObject answer = dapp.ask(
        {{QStringLiteral("op"), QStringLiteral("awaitAuthAnswer")}, {QStringLiteral("id"), request.id}});
    EXPECT_EQ(answer.value(QStringLiteral("tag")).toInt(), 1117);
    EXPECT_EQ(answer.value(QStringLiteral("type")).toInt(), 1);
    EXPECT_EQ(
        answer[QStringLiteral("result")][QStringLiteral("responder")][QStringLiteral("publicKey")].toString(),
        answer.value(QStringLiteral("sender")).toString());
    const QJsonArray checked = answer.value(QStringLiteral("checked")).toArray();
    ASSERT_EQ(checked.size(), 1);
    EXPECT_EQ(checked[0][QStringLiteral("message")].toString(), message);
    EXPECT_TRUE(checked[0][QStringLiteral("valid")].toBool());

    // A CACAO signed over another text does not verify.
    const QJsonObject forged =
        buildCacao(narrowed, iss, sign(message + u'.').value(QStringLiteral("signature")).toString());
    const QJsonObject second = authenticate();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 2; }));
    runTask(wallet->sign->approveAuthenticate(asked.last(), QJsonArray{forged}));
    const QJsonObject refused = dapp.ask({{QStringLiteral("op"), QStringLiteral("awaitAuthAnswer")},
                                          {QStringLiteral("id"), second.value(QStringLiteral("id"))}});
    EXPECT_FALSE(refused[QStringLiteral("checked")][0][QStringLiteral("valid")].toBool());

    // A sign-in left unanswered waits across a restart, as it came, and is answered from there.
    const QJsonObject third = authenticate();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 3; }));
    restart();
    const QList<AuthenticateRequest> waiting = wallet->sign->pendingAuthenticateRequests();
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_EQ(waiting.first().id, asked.last().id);
    EXPECT_EQ(waiting.first().requesterPublicKey, asked.last().requesterPublicKey);
    EXPECT_EQ(waiting.first().authPayload, asked.last().authPayload);
    runTask(wallet->sign->rejectAuthenticate(waiting.first()));
    EXPECT_TRUE(wallet->sign->pendingAuthenticateRequests().isEmpty());
    const QJsonObject rejected = dapp.ask({{QStringLiteral("op"), QStringLiteral("awaitAuthAnswer")},
                                           {QStringLiteral("id"), third.value(QStringLiteral("id"))}});
    EXPECT_EQ(rejected.value(QStringLiteral("tag")).toInt(), 1118);
    EXPECT_EQ(rejected[QStringLiteral("error")][QStringLiteral("code")].toInt(), 5000);
    EXPECT_EQ(rejected.value(QStringLiteral("count")).toInt(), 1);
    restart();
    EXPECT_TRUE(wallet->sign->pendingAuthenticateRequests().isEmpty());

    // Malformed requests on the pairing are dropped with their reasons and never reach the wallet.
    QStringList dropped;
    QObject::connect(wallet->pairing.get(), &PairingClient::messageDropped,
                     [&](const QString&, const QString& reason) { dropped.append(reason); });
    const QJsonObject good = sent.value(QStringLiteral("authPayload")).toObject();
    auto body = [&](qint64 id, const QJsonValue& publicKey, const QJsonObject& payload, qint64 expiry) {
        return QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
            {QStringLiteral("method"), QStringLiteral("wc_sessionAuthenticate")},
            {QStringLiteral("params"), QJsonObject{{QStringLiteral("requester"),
                                                    QJsonObject{{QStringLiteral("publicKey"), publicKey},
                                                                {QStringLiteral("metadata"), QJsonObject{}}}},
                                                   {QStringLiteral("authPayload"), payload},
                                                   {QStringLiteral("expiryTimestamp"), expiry}}}};
    };
    QJsonObject noDomain = good;
    noDomain.remove(QStringLiteral("domain"));
    QJsonObject badChains = good;
    badChains.insert(QStringLiteral("chains"), QStringLiteral("eip155:1"));
    QJsonObject badRecap = good;
    badRecap.insert(QStringLiteral("resources"), QJsonArray{QStringLiteral("urn:recap:e30")});
    const QString key = QString::fromLatin1(generateX25519KeyPair().publicKey.toHex());
    const qint64 later = QDateTime::currentSecsSinceEpoch() + 600;
    const struct {
        const char* name;
        QJsonObject body;
        QString reason;
    } hostile[] = {
        {"short requester key", body(9001, QStringLiteral("abcd"), good, later),
         QStringLiteral("a request whose requester key is not 32 bytes in hex")},
        {"no domain", body(9002, key, noDomain, later),
         QStringLiteral("an authentication payload whose domain is missing")},
        {"chains not a list", body(9003, key, badChains, later),
         QStringLiteral("an authentication payload whose chains is not a list of a sane length")},
        {"empty ReCap", body(9004, key, badRecap, later),
         QStringLiteral("an authentication payload whose ReCap does not read")},
        {"expired", body(9005, key, good, later - 1200), QStringLiteral("an expired request")},
    };
    const QByteArray pairingKey = wallet->pairing->symKeyOf(pairingTopic);
    for (const auto& c : hostile) {
        SCOPED_TRACE(c.name);
        const qsizetype before = dropped.size();
        relay.publishFromPeer(
            pairingTopic,
            envelopeToWire(sealType0(pairingKey, QJsonDocument(c.body).toJson(QJsonDocument::Compact))),
            kSessionAuthenticateTag, 300);
        ASSERT_TRUE(waitUntil([&] { return dropped.size() == before + 1; }));
        EXPECT_EQ(dropped.last(), c.reason);
    }
    EXPECT_EQ(asked.size(), 3);
    EXPECT_TRUE(wallet->sign->pendingAuthenticateRequests().isEmpty());

    // Past its expiry a kept sign-in goes.
    authenticate();
    ASSERT_TRUE(waitUntil([&] { return wallet->sign->pendingAuthenticateRequests().size() == 1; }));
    clockOffsetMs = 2 * 3600 * 1000;
    wallet->sign->expire();
    EXPECT_TRUE(wallet->sign->pendingAuthenticateRequests().isEmpty());
    clockOffsetMs = 0;
}

// The sign-in text against the SDK's own formatMessage for payloads with and without a statement, with a
// ReCap of several abilities and namespaces, with a plain resource, and with the optional times and id.
TEST_F(WalletConnectSign, formatsTheSignInTextAsTheSdkDoes) {
    const QString iss = QStringLiteral("did:pkh:eip155:137:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb");
    const QJsonObject base{{QStringLiteral("domain"), QStringLiteral("dapp.test")},
                           {QStringLiteral("aud"), QStringLiteral("https://dapp.test/login")},
                           {QStringLiteral("version"), QStringLiteral("1")},
                           {QStringLiteral("nonce"), QStringLiteral("8bcd3e")},
                           {QStringLiteral("iat"), QStringLiteral("2026-12-31T18:00:00.000Z")}};
    const QString recap = encodeRecap(QJsonObject{
        {QStringLiteral("att"),
         QJsonObject{{QStringLiteral("eip155"),
                      QJsonObject{{QStringLiteral("request/personal_sign"), QJsonArray{QJsonObject{}}},
                                  {QStringLiteral("request/eth_sign"), QJsonArray{QJsonObject{}}},
                                  {QStringLiteral("push/notify"), QJsonArray{QJsonObject{}}}}},
                     {QStringLiteral("https://notify.test"),
                      QJsonObject{{QStringLiteral("manage/all"), QJsonArray{QJsonObject{}}}}}}}});
    auto with = [&](std::initializer_list<std::pair<const char*, QJsonValue>> fields) {
        QJsonObject payload = base;
        for (const auto& [name, value] : fields)
            payload.insert(QLatin1String(name), value);
        return payload;
    };
    const struct {
        const char* name;
        QJsonObject payload;
    } cases[] = {
        {"bare", base},
        {"statement only", with({{"statement", QStringLiteral("Sign in.")}})},
        {"recap without statement", with({{"resources", QJsonArray{recap}}})},
        {"recap and statement, times and id",
         with({{"statement", QStringLiteral("Sign in.")},
               {"resources", QJsonArray{QStringLiteral("https://dapp.test/terms"), recap}},
               {"exp", QStringLiteral("2027-01-01T00:00:00.000Z")},
               {"nbf", QStringLiteral("2026-12-31T00:00:00.000Z")},
               {"requestId", QStringLiteral("req-7")}})},
        {"plain resource",
         with({{"resources", QJsonArray{QStringLiteral(
                                 "ipfs://bafybeiemxf5abjwjbikoz4mc3a3dla6ual3jsgpdr4cjr3oz3evfyavhwq/")}}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatAuthMessage(c.payload, iss),
                  dapp.ask({{QStringLiteral("op"), QStringLiteral("formatMessage")},
                            {QStringLiteral("payload"), c.payload},
                            {QStringLiteral("iss"), iss}})
                      .value(QStringLiteral("message"))
                      .toString());
    }
}

namespace {

QJsonObject twoChainNamespaces() {
    const QString other = QStringLiteral("eip155:137:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb");
    return {{QStringLiteral("eip155"),
             QJsonObject{{QStringLiteral("chains"), QJsonArray{kChain, QStringLiteral("eip155:137")}},
                         {QStringLiteral("accounts"), QJsonArray{kAccount, other}},
                         {QStringLiteral("methods"), QJsonArray{QStringLiteral("personal_sign")}},
                         {QStringLiteral("events"), QJsonArray{QStringLiteral("accountsChanged")}}}}};
}

int publishedWithTag(const FakeWalletConnectRelay& relay, qint64 tag) {
    return int(std::count_if(relay.published.begin(), relay.published.end(),
                             [&](const FakeWalletConnectRelay::Published& p) { return p.tag == tag; }));
}

} // namespace

// An account added: the new namespaces reach the dapp as wc_sessionUpdate under its tag, the SDK's checks
// take them, and a request on the new chain is served; namespaces that do not hold are refused before
// anything is sent, and what was kept, the proposal's requirement too, holds across a restart.
TEST_F(WalletConnectSign, updatesASessionsNamespacesOnlyWhenTheyHold) {
    const QString topic = connectSession(1735689600000011);
    runTask(wallet->sign->update(topic, twoChainNamespaces()));
    const QJsonObject update = dapp.ask({{QStringLiteral("op"), QStringLiteral("awaitEvent")},
                                         {QStringLiteral("method"), QStringLiteral("wc_sessionUpdate")}});
    EXPECT_EQ(update.value(QStringLiteral("tag")).toInt(), 1104);
    EXPECT_EQ(update[QStringLiteral("params")][QStringLiteral("namespaces")].toObject(),
              twoChainNamespaces());
    EXPECT_TRUE(update.value(QStringLiteral("refusal")).isNull())
        << QJsonDocument(update).toJson().constData();
    EXPECT_TRUE(waitUntil([&] { return wallet->answered.contains(QStringLiteral("wc_sessionUpdate ok")); }));
    EXPECT_EQ(wallet->sign->session(topic)->namespaces, twoChainNamespaces());
    const qint64 id = dappRequest(topic, QStringLiteral("personal_sign"), QStringLiteral("eip155:137"))
                          .value(QStringLiteral("id"))
                          .toInteger();
    ASSERT_TRUE(waitUntil([&] { return wallet->requests.size() == 1; }));
    EXPECT_EQ(wallet->requests.first().chainId, QStringLiteral("eip155:137"));
    runTask(wallet->sign->respond(topic, id, QStringLiteral("0x11")));
    EXPECT_EQ(awaitResponse(id).value(QStringLiteral("result")).toString(), QStringLiteral("0x11"));

    restart();
    EXPECT_EQ(wallet->sign->session(topic)->namespaces, twoChainNamespaces());
    auto with = [](const char* member, const QJsonValue& value) {
        QJsonObject ns = twoChainNamespaces().value(QStringLiteral("eip155")).toObject();
        ns.insert(QLatin1String(member), value);
        return QJsonObject{{QStringLiteral("eip155"), ns}};
    };
    const QString onlyOther = QStringLiteral("eip155:137:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb");
    const struct {
        const char* name;
        QJsonObject namespaces;
    } refused[] = {
        {"the required chain dropped",
         QJsonObject{
             {QStringLiteral("eip155"),
              QJsonObject{{QStringLiteral("chains"), QJsonArray{QStringLiteral("eip155:137")}},
                          {QStringLiteral("accounts"), QJsonArray{onlyOther}},
                          {QStringLiteral("methods"), QJsonArray{QStringLiteral("personal_sign")}},
                          {QStringLiteral("events"), QJsonArray{QStringLiteral("accountsChanged")}}}}}},
        {"the required method dropped", with("methods", QJsonArray{})},
        {"an account whose chain is not listed", with("chains", QJsonArray{kChain})},
        {"an account that is not CAIP-10", with("accounts", QJsonArray{QStringLiteral("0xab16a96d")})},
        {"no accounts", with("accounts", QJsonArray{})},
        {"none at all", QJsonObject{}},
    };
    const int updatesSent = publishedWithTag(relay, 1104);
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            runTask(wallet->sign->update(topic, c.namespaces));
            ADD_FAILURE() << "updated";
        } catch (const WalletConnectError& error) {
            EXPECT_EQ(error.kind(), ErrorKind::InvalidNamespaces);
        }
        EXPECT_EQ(wallet->sign->session(topic)->namespaces, twoChainNamespaces());
    }
    EXPECT_EQ(publishedWithTag(relay, 1104), updatesSent);
    try {
        runTask(wallet->sign->update(QString(64, u'0'), twoChainNamespaces()));
        ADD_FAILURE() << "updated";
    } catch (const WalletConnectError& error) {
        EXPECT_EQ(error.kind(), ErrorKind::UnknownTopic);
    }
}

// An approved sign-in whose ReCap grants methods makes a session with the requester: on the topic of the
// key the answer carries, with the namespaces the SDK's requester derives from the same CACAOs; the dapp
// sends its request there and gets the answer; the session is kept across a restart with its keys in the
// secure store only. A sign-in that grants no method makes none.
TEST_F(WalletConnectSign, approvedSignInMakesASessionWithTheRequester) {
    const QString pairingTopic = propose(1735689600000012).pairingTopic;
    QList<AuthenticateRequest> asked;
    QObject::connect(wallet->pairing.get(), &PairingClient::authenticateRequested,
                     [&](const AuthenticateRequest& request) { asked.append(request); });
    auto authenticate = [&] {
        return dapp.ask({{QStringLiteral("op"), QStringLiteral("authenticate")},
                         {QStringLiteral("topic"), pairingTopic},
                         {QStringLiteral("chains"), QJsonArray{kChain, QStringLiteral("eip155:137")}},
                         {QStringLiteral("methods"), QJsonArray{QStringLiteral("personal_sign"),
                                                                QStringLiteral("eth_signTypedData_v4")}},
                         {QStringLiteral("domain"), QStringLiteral("dapp.test")},
                         {QStringLiteral("uri"), QStringLiteral("https://dapp.test/login")},
                         {QStringLiteral("nonce"), QStringLiteral("51122")},
                         {QStringLiteral("supportedChains"), QJsonArray{kChain}},
                         {QStringLiteral("supportedMethods"), QJsonArray{QStringLiteral("personal_sign")}}});
    };
    const QString privateKey = QStringLiteral("fedcba9876543210").repeated(4);
    auto sign = [&](const QString& message) {
        return dapp.ask({{QStringLiteral("op"), QStringLiteral("signEip191")},
                         {QStringLiteral("privateKey"), privateKey},
                         {QStringLiteral("message"), message}});
    };
    const QString address = sign(QStringLiteral("-")).value(QStringLiteral("address")).toString();
    const QString iss = QStringLiteral("did:pkh:") + kChain + u':' + address;
    auto signedCacao = [&](const QJsonObject& payload) {
        return buildCacao(
            payload, iss,
            sign(formatAuthMessage(payload, iss)).value(QStringLiteral("signature")).toString());
    };

    authenticate();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }));
    const QJsonObject narrowed =
        narrowAuthPayload(asked.first().authPayload, {kChain}, {QStringLiteral("personal_sign")});
    // A secure store out of reach: neither a session nor an answer, and the request can be answered later.
    secure.setUnavailable(true);
    EXPECT_ANY_THROW(
        runTask(wallet->sign->approveAuthenticate(asked.first(), QJsonArray{signedCacao(narrowed)})));
    secure.setUnavailable(false);
    EXPECT_EQ(wallet->sign->sessions().size(), 0);
    EXPECT_EQ(publishedWithTag(relay, 1117), 0);
    const std::optional<QString> topic =
        runTask(wallet->sign->approveAuthenticate(asked.first(), QJsonArray{signedCacao(narrowed)}));
    ASSERT_TRUE(topic);
    const QJsonObject answer = dapp.ask({{QStringLiteral("op"), QStringLiteral("awaitAuthAnswer")},
                                         {QStringLiteral("id"), asked.first().id}});
    EXPECT_TRUE(answer[QStringLiteral("checked")][0][QStringLiteral("valid")].toBool());
    const QJsonObject peerSession = answer.value(QStringLiteral("session")).toObject();
    EXPECT_EQ(peerSession.value(QStringLiteral("topic")).toString(), *topic);
    const std::optional<Session> session = wallet->sign->session(*topic);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->namespaces, peerSession.value(QStringLiteral("namespaces")).toObject());
    EXPECT_EQ(session->namespaces[QStringLiteral("eip155")][QStringLiteral("accounts")].toArray(),
              QJsonArray{kChain + u':' + address});
    EXPECT_EQ(session->pairingTopic, pairingTopic);
    EXPECT_EQ(session->peerMetadata.value(QStringLiteral("name")).toString(), QStringLiteral("Test dapp"));
    EXPECT_TRUE(session->acknowledged);

    const qint64 id =
        dappRequest(*topic, QStringLiteral("personal_sign")).value(QStringLiteral("id")).toInteger();
    ASSERT_TRUE(waitUntil([&] { return wallet->requests.size() == 1; }));
    EXPECT_EQ(wallet->requests.first().topic, *topic);
    runTask(wallet->sign->respond(*topic, id, QStringLiteral("0x12")));
    EXPECT_EQ(awaitResponse(id).value(QStringLiteral("result")).toString(), QStringLiteral("0x12"));

    restart();
    ASSERT_TRUE(wallet->sign->session(*topic));
    const QMap<QString, QString> entries = secure.entries();
    const QString symKey = entries.value(QStringLiteral("walletconnect.symKey.") + *topic);
    const QString selfKey =
        entries.value(QStringLiteral("walletconnect.privateKey.") + session->selfPublicKey);
    ASSERT_EQ(symKey.size(), 64);
    ASSERT_EQ(selfKey.size(), 64);
    EXPECT_EQ(topicOfKey(QByteArray::fromHex(symKey.toLatin1())), *topic);
    QFile file(prefsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains(topic->toLatin1()));
    for (const QString& key : {symKey, selfKey})
        for (const QByteArray& form : {key.toLatin1(), QByteArray::fromHex(key.toLatin1()).toBase64()})
            EXPECT_FALSE(text.contains(form));
    const qint64 after =
        dappRequest(*topic, QStringLiteral("personal_sign")).value(QStringLiteral("id")).toInteger();
    ASSERT_TRUE(waitUntil([&] { return wallet->requests.size() == 1; }));
    runTask(wallet->sign->respond(*topic, after, QStringLiteral("0x13")));
    EXPECT_EQ(awaitResponse(after).value(QStringLiteral("result")).toString(), QStringLiteral("0x13"));

    // Without its ReCap the CACAO grants no method: signed in, but no session.
    QObject::connect(wallet->pairing.get(), &PairingClient::authenticateRequested,
                     [&](const AuthenticateRequest& request) { asked.append(request); });
    authenticate();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 2; }));
    QJsonObject plain =
        narrowAuthPayload(asked.last().authPayload, {kChain}, {QStringLiteral("personal_sign")});
    plain.remove(QStringLiteral("resources"));
    plain.remove(QStringLiteral("statement"));
    EXPECT_FALSE(runTask(wallet->sign->approveAuthenticate(asked.last(), QJsonArray{signedCacao(plain)})));
    const QJsonObject plainAnswer = dapp.ask(
        {{QStringLiteral("op"), QStringLiteral("awaitAuthAnswer")}, {QStringLiteral("id"), asked.last().id}});
    EXPECT_TRUE(plainAnswer[QStringLiteral("checked")][0][QStringLiteral("valid")].toBool());
    EXPECT_TRUE(plainAnswer.value(QStringLiteral("session")).isNull());
    EXPECT_EQ(wallet->sign->sessions().size(), 1);
}

// The log: relay connections and cuts, dropped messages and the dapp's refusals reach it with their levels,
// and no line carries a key, a token, a whole topic or anything of a message's body.
TEST_F(WalletConnectSign, logsWithoutKeysTokensOrBodies) {
    auto has = [&](LogLevel level, const QString& start) {
        return std::any_of(wallet->logs.begin(), wallet->logs.end(), [&](const auto& line) {
            return line.first == level && line.second.startsWith(start);
        });
    };
    EXPECT_TRUE(has(LogLevel::Info, QStringLiteral("relay connected")));
    const QString topic = connectSession(1735689600000013);
    EXPECT_TRUE(waitUntil([&] { return has(LogLevel::Info, QStringLiteral("session ") + topic.left(8)); }));
    const QJsonObject sealed = dappRequest(topic, QStringLiteral("personal_sign"), kChain, false);
    QString tampered = sealed.value(QStringLiteral("message")).toString();
    tampered[30] = tampered[30] == u'A' ? u'B' : u'A';
    relay.publishFromPeer(topic, tampered, tags::request, 300);
    // Twice, so that the relay connection drops the second copy.
    relay.duplicatePushes = true;
    relay.publishFromPeer(topic, sealed.value(QStringLiteral("message")).toString(), tags::ping, 300);
    const QByteArray pairingKey = wallet->pairing->symKeyOf(wallet->sign->session(topic)->pairingTopic);
    relay.publishFromPeer(
        wallet->sign->session(topic)->pairingTopic,
        envelopeToWire(sealType0(pairingKey, "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"wc_secret\"}")),
        1100, 300);
    ASSERT_TRUE(waitUntil([&] {
        return has(LogLevel::Warning, QStringLiteral("dropped a message on session ") + topic.left(8) +
                                          QStringLiteral(": an envelope that does not open")) &&
               has(LogLevel::Warning, QStringLiteral("dropped a message on session ") + topic.left(8) +
                                          QStringLiteral(": a request under another tag")) &&
               has(LogLevel::Warning, QStringLiteral("dropped a relay frame: a message delivered again")) &&
               has(LogLevel::Warning, QStringLiteral("dropped a message on pairing "));
    }));
    relay.duplicatePushes = false;
    // The relay away for a while: the cut, the failed attempts to reach it, and the connection again.
    relay.stop();
    EXPECT_TRUE(waitUntil([&] { return has(LogLevel::Warning, QStringLiteral("relay disconnected")); }));
    EXPECT_TRUE(waitUntil([&] { return has(LogLevel::Warning, QStringLiteral("relay connection failed")); }));
    const qsizetype connectedBefore =
        std::count_if(wallet->logs.begin(), wallet->logs.end(),
                      [](const auto& line) { return line.second == QStringLiteral("relay connected"); });
    ASSERT_TRUE(relay.start());
    EXPECT_TRUE(waitUntil([&] {
        return wallet->relay->isOnline() &&
               std::count_if(wallet->logs.begin(), wallet->logs.end(), [](const auto& line) {
                   return line.second == QStringLiteral("relay connected");
               }) == connectedBefore + 1;
    }));

    QStringList secrets{topic, sealed.value(QStringLiteral("message")).toString().left(40),
                        QStringLiteral("68656c6c6f"), QStringLiteral("wc_secret"), QStringLiteral("eyJ")};
    for (const QString& value : secure.entries()) {
        const QByteArray bytes = QByteArray::fromHex(value.toLatin1());
        secrets << value << QString::fromLatin1(bytes.toBase64(QByteArray::OmitTrailingEquals))
                << QString::fromLatin1(
                       bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
    for (const auto& [level, line] : std::as_const(wallet->logs))
        for (const QString& secret : std::as_const(secrets))
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}
