#include "walletconnect/relay_client.h"

#include "fake_walletconnect_relay.h"
#include "run_task.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

using namespace qvwc;
using qv::test::runTask;
using qv::test::waitUntil;
using qvwc::test::FakeWalletConnectRelay;

namespace {

const QString kTopic = QString(64, u'c');
const QString kOther = QString(64, u'd');

// One relay client with what it hands on and drops, recorded.
struct Peer {
    Peer(const QUrl& relay, RelayClientSettings settings = {}) {
        settings.relayUrl = relay;
        settings.reconnectMinDelayMs = 20;
        settings.reconnectMaxDelayMs = 200;
        if (settings.requestTimeoutMs == RelayClientSettings{}.requestTimeoutMs)
            settings.requestTimeoutMs = 5000;
        client = std::make_unique<RelayClient>(identity, settings);
        QObject::connect(client.get(), &RelayClient::messageReceived,
                         [this](const RelayMessage& message) { received.append(message); });
        QObject::connect(client.get(), &RelayClient::frameDropped,
                         [this](const QString& reason) { dropped.append(reason); });
        QObject::connect(client.get(), &RelayClient::onlineChanged,
                         [this](bool online) { onlineChanges.append(online); });
    }
    bool online() {
        return waitUntil([this] { return client->isOnline(); });
    }
    QStringList messages() const {
        QStringList out;
        for (const RelayMessage& message : received)
            out.append(message.message);
        return out;
    }

    RelayIdentity identity = generateRelayIdentity();
    std::unique_ptr<RelayClient> client;
    QList<RelayMessage> received;
    QStringList dropped;
    QList<bool> onlineChanges;
};

QString pushFrame(const QJsonValue& id, const QJsonObject& data) {
    return QString::fromUtf8(
        QJsonDocument(
            QJsonObject{{QStringLiteral("id"), id},
                        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                        {QStringLiteral("method"), QStringLiteral("irn_subscription")},
                        {QStringLiteral("params"), QJsonObject{{QStringLiteral("id"), QStringLiteral("sub")},
                                                               {QStringLiteral("data"), data}}}})
            .toJson(QJsonDocument::Compact));
}

QJsonObject pushData(const QString& topic, const QJsonValue& message) {
    return {{QStringLiteral("topic"), topic},
            {QStringLiteral("message"), message},
            {QStringLiteral("publishedAt"), QDateTime::currentMSecsSinceEpoch()},
            {QStringLiteral("tag"), 1108},
            {QStringLiteral("attestation"), QJsonValue::Null}};
}

} // namespace

// The wallet subscribes, the dapp publishes with its tag and TTL, the wallet gets the message with its
// id and tag and acknowledges it; the token named this relay and the client's own did:key.
TEST(RelayClient, connectsSubscribesPublishesAndReceives) {
    FakeWalletConnectRelay relay;
    Peer wallet(relay.url()), dapp(relay.url());
    wallet.client->start();
    dapp.client->start();
    ASSERT_TRUE(wallet.online() && dapp.online());
    EXPECT_EQ(wallet.onlineChanges, QList<bool>{true});

    const QString subscriptionId = runTask(wallet.client->subscribe(kTopic));
    EXPECT_EQ(subscriptionId.size(), 64);
    EXPECT_EQ(wallet.client->topics(), QStringList{kTopic});
    runTask(dapp.client->publish(kTopic, QStringLiteral("c2VhbGVk"), 1100, 300));

    ASSERT_TRUE(waitUntil([&] { return wallet.received.size() == 1; }));
    const RelayMessage& message = wallet.received.first();
    EXPECT_EQ(message.topic, kTopic);
    EXPECT_EQ(message.message, QStringLiteral("c2VhbGVk"));
    EXPECT_EQ(message.tag, 1100u);
    EXPECT_EQ(message.messageId, FakeWalletConnectRelay::messageIdOf(QStringLiteral("c2VhbGVk")));
    EXPECT_GT(message.publishedAt, 0);
    EXPECT_TRUE(waitUntil([&] { return relay.acknowledged(wallet.client->clientId(), message.messageId); }));
    ASSERT_EQ(relay.published.size(), 1);
    EXPECT_EQ(relay.published.first().clientId, dapp.client->clientId());
    EXPECT_EQ(relay.published.first().tag, 1100);
    EXPECT_EQ(relay.published.first().ttl, 300);
    EXPECT_EQ(wallet.client->clientId(), didKeyOf(wallet.identity.publicKey));

    // Unsubscribed, the topic's later messages are not handed on.
    runTask(wallet.client->unsubscribe(kTopic));
    EXPECT_TRUE(relay.subscribedTopics().isEmpty());
    EXPECT_TRUE(wallet.client->topics().isEmpty());
    EXPECT_TRUE(dapp.dropped.isEmpty());
    EXPECT_TRUE(wallet.dropped.isEmpty());
}

// After a cut and after a relay restart the client connects again by itself, subscribes every
// remembered topic in one batch and receives what was published meanwhile.
TEST(RelayClient, reconnectsAndSubscribesAgainAfterACutAndARestart) {
    FakeWalletConnectRelay relay;
    Peer wallet(relay.url());
    wallet.client->start();
    ASSERT_TRUE(wallet.online());
    runTask(wallet.client->subscribe(kTopic));
    runTask(wallet.client->subscribe(kOther));

    relay.cutConnections();
    ASSERT_TRUE(waitUntil([&] { return wallet.onlineChanges == QList<bool>{true, false, true}; }));
    ASSERT_TRUE(waitUntil([&] { return relay.subscribedTopics() == (QStringList{kTopic, kOther}); }));
    EXPECT_EQ(relay.requestCount(QStringLiteral("irn_batchSubscribe")), 1);
    relay.publishFromPeer(kTopic, QStringLiteral("after-cut"), 1108, 300);
    ASSERT_TRUE(waitUntil([&] { return wallet.messages() == QStringList{QStringLiteral("after-cut")}; }));

    relay.stop();
    ASSERT_TRUE(waitUntil([&] { return !wallet.client->isOnline(); }));
    relay.publishFromPeer(kOther, QStringLiteral("while-down"), 1108, 300);
    ASSERT_TRUE(relay.start());
    ASSERT_TRUE(waitUntil([&] { return wallet.messages().size() == 2; }));
    EXPECT_EQ(wallet.messages().last(), QStringLiteral("while-down"));
    EXPECT_EQ(relay.subscribedTopics(), (QStringList{kTopic, kOther}));
    EXPECT_EQ(relay.requestCount(QStringLiteral("irn_batchSubscribe")), 2);
}

// A message pushed twice, or pushed again after a cut before its ack, is handed on once; each push is
// acknowledged so that the relay stops sending it.
TEST(RelayClient, handsOnARepeatedMessageOnce) {
    FakeWalletConnectRelay relay;
    Peer wallet(relay.url());
    wallet.client->start();
    ASSERT_TRUE(wallet.online());
    runTask(wallet.client->subscribe(kTopic));

    relay.duplicatePushes = true;
    relay.publishFromPeer(kTopic, QStringLiteral("once"), 1108, 300);
    ASSERT_TRUE(waitUntil([&] { return relay.answers.size() == 2; }));
    relay.duplicatePushes = false;
    for (const QJsonObject& answer : relay.answers)
        EXPECT_EQ(answer.value(QStringLiteral("result")), QJsonValue(true));

    // The same message again on a new connection, as a relay that missed the ack sends it.
    relay.cutConnections();
    ASSERT_TRUE(waitUntil([&] { return wallet.client->isOnline() && relay.liveConnections() == 1; }));
    relay.sendRaw(pushFrame(qint64(42), pushData(kTopic, QStringLiteral("once"))));
    relay.publishFromPeer(kTopic, QStringLiteral("next"), 1108, 300);
    ASSERT_TRUE(waitUntil([&] { return wallet.received.size() == 2; }));
    EXPECT_EQ(wallet.messages(), (QStringList{QStringLiteral("once"), QStringLiteral("next")}));
    EXPECT_EQ(wallet.dropped.count(QStringLiteral("a message delivered again")), 2);
}

// Frames a relay should never send are dropped with a reason, the connection stays up and the next good
// message still arrives; a push for a topic not subscribed is acknowledged and dropped.
TEST(RelayClient, dropsHostileFramesAndPushesForUnknownTopics) {
    FakeWalletConnectRelay relay;
    RelayClientSettings settings;
    settings.maxFrameBytes = 64 * 1024;
    Peer wallet(relay.url(), settings);
    wallet.client->start();
    ASSERT_TRUE(wallet.online());
    runTask(wallet.client->subscribe(kTopic));

    QJsonObject badTag = pushData(kTopic, QStringLiteral("m1"));
    badTag[QStringLiteral("tag")] = -1;
    QJsonObject fractionalTime = pushData(kTopic, QStringLiteral("m2"));
    fractionalTime[QStringLiteral("publishedAt")] = 1.5;
    QJsonObject textTag = pushData(kTopic, QStringLiteral("m3"));
    textTag[QStringLiteral("tag")] = QStringLiteral("1108");
    QJsonObject objectAttestation = pushData(kTopic, QStringLiteral("m4"));
    objectAttestation[QStringLiteral("attestation")] = QJsonObject{};
    const struct {
        const char* name;
        QString frame;
        QString reason;
    } cases[] = {
        {"not JSON", QStringLiteral("{\"jsonrpc\":"), QStringLiteral("a frame that is not a JSON object")},
        {"an array", QStringLiteral("[1,2]"), QStringLiteral("a frame that is not a JSON object")},
        {"not 2.0", QStringLiteral("{\"jsonrpc\":\"1.0\",\"id\":1,\"result\":true}"),
         QStringLiteral("a frame that is not JSON-RPC 2.0")},
        {"an answer to nothing", QStringLiteral("{\"jsonrpc\":\"2.0\",\"id\":7,\"result\":true}"),
         QStringLiteral("an answer to no request of ours")},
        {"another method",
         QStringLiteral("{\"jsonrpc\":\"2.0\",\"id\":8,\"method\":\"irn_publish\",\"params\":{}}"),
         QStringLiteral("a request that a relay does not make")},
        {"a push without id", pushFrame(QJsonValue::Null, pushData(kTopic, QStringLiteral("m0"))),
         QStringLiteral("a push without a usable id")},
        {"a bad topic", pushFrame(qint64(9), pushData(QString(64, u'C'), QStringLiteral("m0"))),
         QStringLiteral("a push whose topic is not 64 lower-case hex digits")},
        {"a numeric message", pushFrame(qint64(10), pushData(kTopic, 12)),
         QStringLiteral("a push without a message")},
        {"a negative tag", pushFrame(qint64(11), badTag),
         QStringLiteral("a push whose time or tag is not a whole number in range")},
        {"a fractional time", pushFrame(qint64(12), fractionalTime),
         QStringLiteral("a push whose time or tag is not a whole number in range")},
        {"a tag in text", pushFrame(qint64(13), textTag),
         QStringLiteral("a push whose time or tag is not a whole number in range")},
        {"an object attestation", pushFrame(qint64(14), objectAttestation),
         QStringLiteral("a push whose attestation is not a text")},
        {"an unknown topic", pushFrame(qint64(15), pushData(kOther, QStringLiteral("elsewhere"))),
         QStringLiteral("a push for a topic not subscribed")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = wallet.dropped.size();
        relay.sendRaw(c.frame);
        ASSERT_TRUE(waitUntil([&] { return wallet.dropped.size() == before + 1; }));
        EXPECT_EQ(wallet.dropped.last(), c.reason);
    }
    EXPECT_TRUE(wallet.received.isEmpty());
    EXPECT_EQ(wallet.onlineChanges, QList<bool>{true});
    // The unknown topic's push was acknowledged, the malformed pushes and the other request answered
    // with an error each.
    QList<int> codes;
    for (const QJsonObject& answer : relay.answers)
        codes.append(answer.contains(QStringLiteral("result"))
                         ? 0
                         : answer[QStringLiteral("error")][QStringLiteral("code")].toInt());
    EXPECT_EQ(codes, (QList<int>{-32601, -32602, -32602, -32602, -32602, -32602, -32602, 0}));

    // A frame above the cap ends the connection; the client comes back and goes on.
    relay.sendRaw(pushFrame(qint64(16), pushData(kTopic, QString(100 * 1024, u'A'))));
    ASSERT_TRUE(waitUntil([&] { return wallet.onlineChanges == QList<bool>{true, false, true}; }));
    relay.publishFromPeer(kTopic, QStringLiteral("good"), 1108, 300);
    ASSERT_TRUE(waitUntil([&] { return wallet.messages() == QStringList{QStringLiteral("good")}; }));
}

// A publish while offline waits for the connection; a relay that never answers is asked four times,
// then the caller hears that the relay is unavailable; a refusal is reported at once; a message above
// the cap is never sent.
TEST(RelayClient, publishWaitsRetriesAndReports) {
    FakeWalletConnectRelay relay;
    RelayClientSettings settings;
    settings.requestTimeoutMs = 1000;
    settings.maxFrameBytes = 64 * 1024;
    Peer wallet(relay.url(), settings);
    relay.stop();
    wallet.client->start();
    QCoro::Task<> waiting = wallet.client->publish(kTopic, QStringLiteral("queued"), 1100, 300);
    ASSERT_TRUE(relay.start());
    runTask(std::move(waiting));
    ASSERT_EQ(relay.published.size(), 1);
    EXPECT_EQ(relay.published.first().message, QStringLiteral("queued"));

    relay.answerRequests = false;
    try {
        runTask(wallet.client->publish(kTopic, QStringLiteral("unanswered"), 1100, 300));
        ADD_FAILURE() << "a publish without an answer succeeded";
    } catch (const WalletConnectError& error) {
        EXPECT_EQ(error.kind(), ErrorKind::RelayUnavailable);
    }
    EXPECT_EQ(relay.requestCount(QStringLiteral("irn_publish")), 1 + 4);
    relay.answerRequests = true;

    const struct {
        const char* name;
        QString topic;
        QString message;
        qint64 ttl;
        ErrorKind kind;
    } refused[] = {
        {"a TTL the relay refuses", kTopic, QStringLiteral("short"), 1, ErrorKind::RelayRefused},
        {"a topic that is no topic", QStringLiteral("abc"), QStringLiteral("m"), 300, ErrorKind::InvalidKey},
        {"a message above the cap", kTopic, QString(64 * 1024, u'A'), 300, ErrorKind::InvalidEnvelope},
        {"an empty message", kTopic, QString(), 300, ErrorKind::InvalidEnvelope},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const int before = relay.requestCount(QStringLiteral("irn_publish"));
        try {
            runTask(wallet.client->publish(c.topic, c.message, 1100, c.ttl));
            ADD_FAILURE() << "published";
        } catch (const WalletConnectError& error) {
            EXPECT_EQ(error.kind(), c.kind);
        }
        EXPECT_EQ(relay.requestCount(QStringLiteral("irn_publish")) - before,
                  c.kind == ErrorKind::RelayRefused ? 1 : 0);
    }
}

// A relay that refuses the token is never taken for online; the client keeps trying with a growing
// delay, and a publish reports the relay unavailable.
TEST(RelayClient, isNeverOnlineWithARefusedToken) {
    FakeWalletConnectRelay relay;
    RelayClientSettings settings;
    settings.requestTimeoutMs = 200;
    settings.publishAttempts = 2;
    // A clock two days behind: every token has expired by the relay's clock.
    settings.nowMs = [] { return QDateTime::currentMSecsSinceEpoch() - 2 * 24 * 3600 * 1000LL; };
    Peer wallet(relay.url(), settings);
    wallet.client->start();
    ASSERT_TRUE(waitUntil([&] { return relay.refusedConnections >= 3; }));
    EXPECT_FALSE(wallet.client->isOnline());
    EXPECT_TRUE(wallet.onlineChanges.isEmpty());
    EXPECT_EQ(relay.acceptedConnections, 0);
    try {
        runTask(wallet.client->publish(kTopic, QStringLiteral("m"), 1100, 300));
        ADD_FAILURE() << "published without a connection";
    } catch (const WalletConnectError& error) {
        EXPECT_EQ(error.kind(), ErrorKind::RelayUnavailable);
    }
    EXPECT_TRUE(relay.published.isEmpty());
}
