#include "fake_walletconnect_relay.h"

#include "wait_until.h"

#include "walletconnect/relay_identity.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QWebSocket>

#include <memory>

using qv::test::waitUntil;
using qvwc::test::FakeWalletConnectRelay;

namespace {

const QString kTopicA = QString(64, u'a');
const QString kTopicB = QString(64, u'b');

// A bare WebSocket client speaking the relay JSON-RPC by hand.
struct RawClient {
    explicit RawClient(const QUrl& url, const QString& token) {
        QUrl withAuth = url;
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("auth"), token);
        withAuth.setQuery(query);
        QObject::connect(&socket, &QWebSocket::connected, [this] { connected = true; });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { disconnected = true; });
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            frames.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        socket.open(withAuth);
    }
    qint64 call(const QString& method, const QJsonObject& params) {
        const qint64 id = ++nextId;
        socket.sendTextMessage(
            QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("id"), id},
                                                        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                                        {QStringLiteral("method"), method},
                                                        {QStringLiteral("params"), params}})
                                  .toJson(QJsonDocument::Compact)));
        return id;
    }
    // The answer to request `id`, waited for.
    QJsonObject answer(qint64 id) {
        QJsonObject found;
        waitUntil([&] {
            for (const QJsonObject& frame : frames)
                if (!frame.contains(QStringLiteral("method")) &&
                    frame.value(QStringLiteral("id")).toInteger() == id) {
                    found = frame;
                    return true;
                }
            return false;
        });
        return found;
    }
    QList<QJsonObject> pushes() const {
        QList<QJsonObject> out;
        for (const QJsonObject& frame : frames)
            if (frame.value(QStringLiteral("method")) == QStringLiteral("irn_subscription"))
                out.append(frame);
        return out;
    }
    void ack(const QJsonObject& push) {
        socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("id"), push.value(QStringLiteral("id"))},
                                      {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                      {QStringLiteral("result"), true}})
                .toJson(QJsonDocument::Compact)));
    }
    QJsonObject publishParams(const QString& topic, const QString& message, qint64 ttl = 300,
                              qint64 tag = 1100) {
        return {{QStringLiteral("topic"), topic},
                {QStringLiteral("message"), message},
                {QStringLiteral("ttl"), ttl},
                {QStringLiteral("tag"), tag}};
    }

    QWebSocket socket;
    bool connected = false;
    bool disconnected = false;
    QList<QJsonObject> frames;
    qint64 nextId = 1735689600000000000;
};

struct WalletConnectRelayFake : testing::Test {
    QString tokenFor(const qvwc::RelayIdentity& identity, const QString& audience, qint64 issuedAt,
                     qint64 ttl = 3600) {
        return qvwc::signRelayJwt(identity, qvwc::randomJwtSubject(), audience, issuedAt, ttl);
    }
    std::unique_ptr<RawClient> client(const qvwc::RelayIdentity& identity) {
        auto raw = std::make_unique<RawClient>(
            relay.url(), tokenFor(identity, relay.url().toString(), QDateTime::currentSecsSinceEpoch()));
        EXPECT_TRUE(waitUntil([&] { return raw->connected || raw->disconnected; }));
        EXPECT_TRUE(raw->connected);
        return raw;
    }

    FakeWalletConnectRelay relay;
    qvwc::RelayIdentity wallet = qvwc::generateRelayIdentity();
    qvwc::RelayIdentity dapp = qvwc::generateRelayIdentity();
};

} // namespace

// A subscriber gets what another client publishes, with its tag and publishing time, and its ack is
// recorded; the publisher never gets its own message back.
TEST_F(WalletConnectRelayFake, carriesAPublishToTheSubscriberAndTakesItsAck) {
    auto subscriber = client(wallet);
    auto publisher = client(dapp);
    const QJsonObject subscribed = subscriber->answer(
        subscriber->call(QStringLiteral("irn_subscribe"), {{QStringLiteral("topic"), kTopicA}}));
    const QString subscriptionId = subscribed.value(QStringLiteral("result")).toString();
    ASSERT_EQ(subscriptionId.size(), 64);
    publisher->answer(publisher->call(QStringLiteral("irn_subscribe"), {{QStringLiteral("topic"), kTopicA}}));

    const QJsonObject published = publisher->answer(publisher->call(
        QStringLiteral("irn_publish"), publisher->publishParams(kTopicA, QStringLiteral("hello"))));
    EXPECT_EQ(published.value(QStringLiteral("result")), QJsonValue(true));
    ASSERT_TRUE(waitUntil([&] { return subscriber->pushes().size() == 1; }));
    const QJsonObject push = subscriber->pushes().first();
    const QJsonObject params = push.value(QStringLiteral("params")).toObject();
    EXPECT_EQ(params.value(QStringLiteral("id")).toString(), subscriptionId);
    const QJsonObject data = params.value(QStringLiteral("data")).toObject();
    EXPECT_EQ(data.value(QStringLiteral("topic")).toString(), kTopicA);
    EXPECT_EQ(data.value(QStringLiteral("message")).toString(), QStringLiteral("hello"));
    EXPECT_EQ(data.value(QStringLiteral("tag")).toInteger(), 1100);
    EXPECT_GT(data.value(QStringLiteral("publishedAt")).toInteger(), 0);

    const QString messageId = FakeWalletConnectRelay::messageIdOf(QStringLiteral("hello"));
    const QString walletId = qvwc::didKeyOf(wallet.publicKey);
    EXPECT_FALSE(relay.acknowledged(walletId, messageId));
    subscriber->ack(push);
    EXPECT_TRUE(waitUntil([&] { return relay.acknowledged(walletId, messageId); }));
    EXPECT_TRUE(publisher->pushes().isEmpty());
    ASSERT_EQ(relay.published.size(), 1);
    EXPECT_EQ(relay.published.first().clientId, qvwc::didKeyOf(dapp.publicKey));
    EXPECT_EQ(relay.published.first().ttl, 300);
}

// The handshake is refused unless the token is the issuer's, for this relay and within its time.
TEST_F(WalletConnectRelayFake, refusesAConnectionWithoutAGoodToken) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString audience = relay.url().toString();
    QString good = tokenFor(wallet, audience, now);
    QString otherSignature =
        good.left(good.lastIndexOf(u'.')) +
        tokenFor(dapp, audience, now).mid(tokenFor(dapp, audience, now).lastIndexOf(u'.'));
    QString flipped = good;
    flipped[flipped.size() - 5] = flipped[flipped.size() - 5] == u'A' ? u'B' : u'A';
    const struct {
        const char* name;
        QString token;
    } cases[] = {
        {"no token", QString()},
        {"not a token", QStringLiteral("not.a.token")},
        {"signature of another key", otherSignature},
        {"a changed signature", flipped},
        {"expired", tokenFor(wallet, audience, now - 7200, 3600)},
        {"issued in the future", tokenFor(wallet, audience, now + 3600)},
        {"another relay", tokenFor(wallet, QStringLiteral("wss://relay.example.org"), now)},
    };
    int refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient raw(relay.url(), c.token);
        ASSERT_TRUE(waitUntil([&] { return raw.disconnected || raw.connected; }));
        EXPECT_FALSE(raw.connected);
        EXPECT_EQ(relay.refusedConnections, ++refused);
    }
    EXPECT_EQ(relay.acceptedConnections, 0);
    auto accepted = client(wallet);
    EXPECT_EQ(relay.acceptedConnections, 1);
}

// A message waits for a subscriber that comes later, until its TTL; irn_fetchMessages hands out the
// stored ones in pages, each once.
TEST_F(WalletConnectRelayFake, keepsMessagesForLateSubscribersWithinTheirTtl) {
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    relay.nowMs = [&now] { return now; };
    auto publisher = client(dapp);
    publisher->answer(publisher->call(QStringLiteral("irn_publish"),
                                      publisher->publishParams(kTopicA, QStringLiteral("early"), 60)));
    publisher->answer(publisher->call(QStringLiteral("irn_publish"),
                                      publisher->publishParams(kTopicA, QStringLiteral("short"), 10)));
    now += 30'000;

    auto late = client(wallet);
    late->answer(late->call(QStringLiteral("irn_subscribe"), {{QStringLiteral("topic"), kTopicA}}));
    ASSERT_TRUE(waitUntil([&] { return late->pushes().size() == 1; }));
    EXPECT_EQ(late->pushes()
                  .first()
                  .value(QStringLiteral("params"))[QStringLiteral("data")][QStringLiteral("message")]
                  .toString(),
              QStringLiteral("early"));

    relay.fetchPageSize = 2;
    for (const char* message : {"one", "two", "three"})
        publisher->answer(publisher->call(QStringLiteral("irn_publish"),
                                          publisher->publishParams(kTopicB, QString::fromLatin1(message))));
    auto fetcher = client(qvwc::generateRelayIdentity());
    QJsonObject page =
        fetcher
            ->answer(fetcher->call(QStringLiteral("irn_fetchMessages"), {{QStringLiteral("topic"), kTopicB}}))
            .value(QStringLiteral("result"))
            .toObject();
    EXPECT_EQ(page.value(QStringLiteral("messages")).toArray().size(), 2);
    EXPECT_TRUE(page.value(QStringLiteral("hasMore")).toBool());
    page = fetcher
               ->answer(fetcher->call(QStringLiteral("irn_batchFetchMessages"),
                                      {{QStringLiteral("topics"), QJsonArray{kTopicB}}}))
               .value(QStringLiteral("result"))
               .toObject();
    ASSERT_EQ(page.value(QStringLiteral("messages")).toArray().size(), 1);
    EXPECT_EQ(page.value(QStringLiteral("messages"))[0][QStringLiteral("message")].toString(),
              QStringLiteral("three"));
    EXPECT_FALSE(page.value(QStringLiteral("hasMore")).toBool());

    now += 31'000; // past "early"'s TTL
    auto later = client(qvwc::generateRelayIdentity());
    later->answer(later->call(QStringLiteral("irn_subscribe"), {{QStringLiteral("topic"), kTopicA}}));
    publisher->answer(publisher->call(QStringLiteral("irn_publish"),
                                      publisher->publishParams(kTopicA, QStringLiteral("fresh"))));
    ASSERT_TRUE(waitUntil([&] { return later->pushes().size() == 1; }));
    EXPECT_EQ(later->pushes()
                  .first()
                  .value(QStringLiteral("params"))[QStringLiteral("data")][QStringLiteral("message")]
                  .toString(),
              QStringLiteral("fresh"));
}

// The batch forms and unsubscribing; malformed requests get JSON-RPC errors and change nothing.
TEST_F(WalletConnectRelayFake, answersBatchFormsAndRefusesMalformedRequests) {
    auto raw = client(wallet);
    const QJsonArray ids = raw->answer(raw->call(QStringLiteral("irn_batchSubscribe"),
                                                 {{QStringLiteral("topics"), QJsonArray{kTopicA, kTopicB}}}))
                               .value(QStringLiteral("result"))
                               .toArray();
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(relay.subscribedTopics(), (QStringList{kTopicA, kTopicB}));
    raw->answer(raw->call(QStringLiteral("irn_unsubscribe"),
                          {{QStringLiteral("topic"), kTopicA}, {QStringLiteral("id"), ids[0].toString()}}));
    EXPECT_EQ(relay.subscribedTopics(), QStringList{kTopicB});
    raw->answer(raw->call(QStringLiteral("irn_batchUnsubscribe"),
                          {{QStringLiteral("subscriptions"),
                            QJsonArray{QJsonObject{{QStringLiteral("topic"), kTopicB},
                                                   {QStringLiteral("id"), ids[1].toString()}}}}}));
    EXPECT_TRUE(relay.subscribedTopics().isEmpty());
    const QJsonObject batch = raw->answer(raw->call(
        QStringLiteral("irn_batchPublish"),
        {{QStringLiteral("messages"), QJsonArray{raw->publishParams(kTopicA, QStringLiteral("x")),
                                                 raw->publishParams(kTopicB, QStringLiteral("y"))}}}));
    EXPECT_EQ(batch.value(QStringLiteral("result")), QJsonValue(true));
    EXPECT_EQ(relay.published.size(), 2);

    const struct {
        const char* name;
        QString method;
        QJsonObject params;
        int code;
    } bad[] = {
        {"unknown method", QStringLiteral("irn_nothing"), {}, -32601},
        {"upper-case topic",
         QStringLiteral("irn_subscribe"),
         {{QStringLiteral("topic"), QString(64, u'A')}},
         -32602},
        {"short topic",
         QStringLiteral("irn_subscribe"),
         {{QStringLiteral("topic"), QStringLiteral("ab")}},
         -32602},
        {"ttl too short", QStringLiteral("irn_publish"), raw->publishParams(kTopicA, QStringLiteral("m"), 5),
         -32602},
        {"fractional tag", QStringLiteral("irn_publish"),
         QJsonObject{{QStringLiteral("topic"), kTopicA},
                     {QStringLiteral("message"), QStringLiteral("m")},
                     {QStringLiteral("ttl"), 300},
                     {QStringLiteral("tag"), 1.5}},
         -32602},
        {"empty message", QStringLiteral("irn_publish"), raw->publishParams(kTopicA, QString()), -32602},
        {"no topics",
         QStringLiteral("irn_batchSubscribe"),
         {{QStringLiteral("topics"), QJsonArray{}}},
         -32602},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        const QJsonObject answer = raw->answer(raw->call(c.method, c.params));
        EXPECT_EQ(answer.value(QStringLiteral("error"))[QStringLiteral("code")].toInt(), c.code);
    }
    EXPECT_EQ(relay.published.size(), 2);
    EXPECT_TRUE(relay.subscribedTopics().isEmpty());
}

// The switches: a dropped publish is answered but never arrives, a duplicated push arrives twice under
// two ids, a delayed one arrives later, and a cut closes every connection while the mailbox stays.
TEST_F(WalletConnectRelayFake, switchesDropDuplicateDelayAndCut) {
    auto subscriber = client(wallet);
    auto publisher = client(dapp);
    subscriber->answer(
        subscriber->call(QStringLiteral("irn_subscribe"), {{QStringLiteral("topic"), kTopicA}}));

    relay.dropPublishes = true;
    EXPECT_EQ(publisher
                  ->answer(publisher->call(QStringLiteral("irn_publish"),
                                           publisher->publishParams(kTopicA, QStringLiteral("lost"))))
                  .value(QStringLiteral("result")),
              QJsonValue(true));
    relay.dropPublishes = false;
    relay.duplicatePushes = true;
    publisher->answer(publisher->call(QStringLiteral("irn_publish"),
                                      publisher->publishParams(kTopicA, QStringLiteral("twice"))));
    ASSERT_TRUE(waitUntil([&] { return subscriber->pushes().size() == 2; }));
    EXPECT_NE(subscriber->pushes()[0].value(QStringLiteral("id")),
              subscriber->pushes()[1].value(QStringLiteral("id")));
    for (const QJsonObject& push : subscriber->pushes())
        EXPECT_EQ(
            push[QStringLiteral("params")][QStringLiteral("data")][QStringLiteral("message")].toString(),
            QStringLiteral("twice"));
    relay.duplicatePushes = false;

    relay.pushDelayMs = 200;
    publisher->answer(publisher->call(QStringLiteral("irn_publish"),
                                      publisher->publishParams(kTopicA, QStringLiteral("later"))));
    EXPECT_EQ(subscriber->pushes().size(), 2);
    ASSERT_TRUE(waitUntil([&] { return subscriber->pushes().size() == 3; }));
    relay.pushDelayMs = 0;

    publisher->answer(publisher->call(QStringLiteral("irn_publish"),
                                      publisher->publishParams(kTopicB, QStringLiteral("kept"))));
    relay.cutConnections();
    EXPECT_TRUE(waitUntil([&] { return subscriber->disconnected && publisher->disconnected; }));
    EXPECT_EQ(relay.liveConnections(), 0);
    auto again = client(wallet);
    again->answer(again->call(QStringLiteral("irn_subscribe"), {{QStringLiteral("topic"), kTopicB}}));
    EXPECT_TRUE(waitUntil([&] { return again->pushes().size() == 1; }));

    relay.stop();
    RawClient refused(relay.url(),
                      tokenFor(wallet, relay.url().toString(), QDateTime::currentSecsSinceEpoch()));
    ASSERT_TRUE(waitUntil([&] { return refused.disconnected || refused.connected; }));
    EXPECT_FALSE(refused.connected);
    ASSERT_TRUE(relay.start());
    auto afterRestart = client(wallet);
    EXPECT_TRUE(afterRestart->connected);
}
