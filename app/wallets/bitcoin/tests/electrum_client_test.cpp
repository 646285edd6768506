#include "electrum_test_support.h"

#include <QJsonDocument>
#include <QTcpServer>

#include <functional>
#include <limits>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

const QString kHashA = QStringLiteral("aa11");
const QString kHashB = QStringLiteral("bb22");
const QString kHashC = QStringLiteral("cc33");

QJsonObject historyEntry(const QString& txHash, int height) {
    return QJsonObject{{QStringLiteral("tx_hash"), txHash}, {QStringLiteral("height"), height}};
}

QCoro::Task<> connectThenMark(ElectrumClient& client, QUrl uri, bool& ended) {
    co_await client.connectToUri(std::move(uri), true);
    ended = true;
}

QByteArray replyLine(int id, const QByteArray& resultJson) {
    return "{\"jsonrpc\":\"2.0\",\"result\":" + resultJson + ",\"id\":\"" + QByteArray::number(id) + "\"}\n";
}

} // namespace

// ---- request lines and numbering ----

TEST_F(ElectrumFixture, RequestsAreNumberedFromOneOnEachNewConnection) {
    connectClient();
    EXPECT_EQ(runTask(client.version()),
              (QStringList{QStringLiteral("FakeElectrum 1.0"), QStringLiteral("1.4")}));
    runTask(client.getBalance(kHashA));
    ASSERT_EQ(server.lines.size(), 2);
    EXPECT_EQ(
        server.lines[0],
        QByteArray(R"({"jsonrpc": "2.0", "method": "server.version", "id": "1",  "params": ["","1.4"]})"));
    EXPECT_EQ(server.lines[1],
              QByteArray(R"({"jsonrpc": "2.0", "method": "blockchain.scripthash.get_balance", )"
                         R"("id": "2",  "params": ["aa11"]})"));

    client.close();
    EXPECT_FALSE(client.isConnected());
    connectClient();
    runTask(client.getBalance(kHashA));
    EXPECT_EQ(server.requests.last().id, QJsonValue(QStringLiteral("1")));
}

TEST_F(ElectrumFixture, EveryOperationSendsItsMethodAndParameters) {
    connectClient();
    const QString tx = QStringLiteral("ef").repeated(32);
    const struct {
        std::function<void()> run;
        QString method;
        QJsonArray params;
    } cases[] = {
        {[&] { runTask(client.version()); }, QStringLiteral("server.version"),
         QJsonArray{QString(), QStringLiteral("1.4")}},
        {[&] { runTask(client.ping()); }, QStringLiteral("server.ping"), QJsonArray()},
        {[&] { runTask(client.getHistory(kHashA)); }, QStringLiteral("blockchain.scripthash.get_history"),
         QJsonArray{kHashA}},
        {[&] { runTask(client.getBalance(kHashA)); }, QStringLiteral("blockchain.scripthash.get_balance"),
         QJsonArray{kHashA}},
        {[&] { runTask(client.getListUnspent(kHashA)); }, QStringLiteral("blockchain.scripthash.listunspent"),
         QJsonArray{kHashA}},
        {[&] { client.scripthashUpdate(kHashA); }, QStringLiteral("blockchain.scripthash.subscribe"),
         QJsonArray{kHashA}},
        {[&] { client.chainTipSubscribe(); }, QStringLiteral("blockchain.headers.subscribe"), QJsonArray()},
        {[&] { runTask(client.getCurrentBlockChainTip()); }, QStringLiteral("blockchain.headers.subscribe"),
         QJsonArray()},
        {[&] { runTask(client.getTransactionHex(tx)); }, QStringLiteral("blockchain.transaction.get"),
         QJsonArray{tx, false}},
        {[&] { runTask(client.getTransactionVerbose(tx)); }, QStringLiteral("blockchain.transaction.get"),
         QJsonArray{tx, true}},
        {[&] { runTask(client.broadcastTransaction(QStringLiteral("0200"))); },
         QStringLiteral("blockchain.transaction.broadcast"), QJsonArray{QStringLiteral("0200")}},
        {[&] { runTask(client.estimatefee(5)); }, QStringLiteral("blockchain.estimatefee"), QJsonArray{5}},
        {[&] { runTask(client.getTweaks()); }, QStringLiteral("blockchain.tweaks.subscribe"),
         QJsonArray{0, 1, false}},
    };
    for (const auto& c : cases) {
        const qsizetype before = server.requests.size();
        c.run();
        ASSERT_TRUE(waitUntil([&] { return server.requests.size() == before + 1; }))
            << c.method.toStdString();
        EXPECT_EQ(server.requests.last().method, c.method);
        EXPECT_EQ(server.requests.last().params, c.params) << c.method.toStdString();
        EXPECT_TRUE(server.requests.last().id.isString()) << c.method.toStdString();
    }
}

TEST_F(ElectrumFixture, RequestsOnAClosedClientSendNothing) {
    EXPECT_FALSE(runTask(client.call(QStringLiteral("server.version"))).has_value());
    EXPECT_EQ(runTask(client.getBalance(kHashA)), QJsonObject());
    EXPECT_FALSE(runTask(client.getListUnspent(kHashA)).has_value());
    EXPECT_FALSE(runTask(client.getTransaction(kHashA, false)).has_value());
    EXPECT_EQ(runTask(client.getTransactionHex(kHashA)), QString());
    EXPECT_EQ(runTask(client.getTransactionVerbose(kHashA)), QJsonObject());
    EXPECT_TRUE(runTask(client.callBatchWithTimeout(QStringLiteral("server.ping"), {QJsonArray()}, 1000ms))
                    .isEmpty());
    EXPECT_EQ(client.scripthashUpdate(kHashA), nullptr);
    EXPECT_TRUE(server.requests.isEmpty());
}

// ---- replies ----

TEST_F(ElectrumFixture, RepliesInAnyOrderReachTheirOwnRequests) {
    server.setBalance(kHashA, 100, 1);
    server.setBalance(kHashB, 200, 2);
    server.setHistory(kHashC, QJsonArray{historyEntry(QStringLiteral("t1"), 7)});
    connectClient();
    server.holdReplies = true;
    auto a = start(client.getBalance(kHashA));
    auto b = start(client.getBalance(kHashB));
    auto c = start(client.getHistory(kHashC));
    ASSERT_TRUE(waitUntil([&] { return server.heldReplies() == 3; }));
    EXPECT_EQ(client.pendingRequests(), 3);
    server.releaseHeldReplies(/*reversed=*/true);
    ASSERT_TRUE(waitUntil([&] { return a->done && b->done && c->done; }));
    EXPECT_EQ(client.pendingRequests(), 0);
    EXPECT_EQ(a->value->value(QStringLiteral("confirmed")).toInteger(), 100);
    EXPECT_EQ(b->value->value(QStringLiteral("confirmed")).toInteger(), 200);
    EXPECT_EQ(*c->value, QList<QJsonObject>{historyEntry(QStringLiteral("t1"), 7)});
}

TEST_F(ElectrumFixture, AReplyCutIntoManySegmentsIsReadWhole) {
    // Multi-byte characters fall across segment boundaries.
    QJsonArray history;
    for (int i = 0; i < 40; ++i) {
        QJsonObject entry = historyEntry(QStringLiteral("%1").arg(i, 64, 10, QLatin1Char('0')), 800000 + i);
        entry.insert(QStringLiteral("note"), QStringLiteral("Grüße € ✓ %1").arg(i));
        history.append(entry);
    }
    server.setHistory(kHashA, history);
    connectClient();
    server.splitBytes = 7;
    const QList<QJsonObject> received = runTask(client.getHistory(kHashA));
    ASSERT_EQ(received.size(), 40);
    EXPECT_EQ(received[39], history[39].toObject());
    EXPECT_EQ(received[5].value(QStringLiteral("note")).toString(), QStringLiteral("Grüße € ✓ 5"));
}

TEST_F(ElectrumFixture, OneReadCanEndOneReplyCarryAnotherAndStartAThird) {
    server.silent = [](const FakeElectrumServer::Request&) { return true; };
    connectClient();
    auto first = start(client.getBalance(kHashA));
    auto second = start(client.getBalance(kHashB));
    auto third = start(client.getBalance(kHashC));
    ASSERT_TRUE(waitUntil([&] { return server.requests.size() == 3; }));
    const QByteArray all = replyLine(1, R"({"confirmed":1,"unconfirmed":0})") +
                           replyLine(2, R"({"confirmed":2,"unconfirmed":0})") +
                           replyLine(3, R"({"confirmed":3,"unconfirmed":0})");
    const qsizetype firstEnd = replyLine(1, R"({"confirmed":1,"unconfirmed":0})").size();
    const qsizetype cut1 = firstEnd / 2;
    const qsizetype cut2 = all.size() - 10;
    server.sendRaw(all.left(cut1));
    spin(50ms);
    EXPECT_FALSE(first->done);
    server.sendRaw(all.mid(cut1, cut2 - cut1));
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    spin(50ms);
    EXPECT_FALSE(third->done);
    server.sendRaw(all.mid(cut2));
    ASSERT_TRUE(waitUntil([&] { return third->done; }));
    EXPECT_EQ(first->value->value(QStringLiteral("confirmed")).toInteger(), 1);
    EXPECT_EQ(second->value->value(QStringLiteral("confirmed")).toInteger(), 2);
    EXPECT_EQ(third->value->value(QStringLiteral("confirmed")).toInteger(), 3);
}

TEST_F(ElectrumFixture, AnErrorReplyGivesNullAndKeepsTheServersMessage) {
    server.setError(QStringLiteral("blockchain.scripthash.get_balance"),
                    QStringLiteral("invalid script hash"));
    connectClient();
    int id = 0;
    QJsonArray params;
    params.append(kHashA);
    const auto result = runTask(client.call(QStringLiteral("blockchain.scripthash.get_balance"), params,
                                            [&](int number) { id = number; }));
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->isNull());
    EXPECT_EQ(id, 1);
    EXPECT_EQ(client.getErrorMessage(id), QStringLiteral("invalid script hash"));
    EXPECT_EQ(client.getErrorMessage(99), QString());
    EXPECT_FALSE(client.isInternalStateConsistent());
    EXPECT_EQ(runTask(client.getBalance(kHashA)), QJsonObject());

    runTask(client.connectToUri(QUrl(QStringLiteral("tcp://127.0.0.1:%1").arg(server.port()))));
    EXPECT_TRUE(client.isInternalStateConsistent());
}

TEST_F(ElectrumFixture, ResultsOfTheWrongShapeGiveTheDefaults) {
    connectClient();
    server.setResult(QStringLiteral("blockchain.scripthash.get_history"),
                     QJsonArray{historyEntry(QStringLiteral("t"), 1), 5, QStringLiteral("x")});
    const auto history = runTask(client.getHistory(kHashA));
    EXPECT_EQ(history,
              (QList<QJsonObject>{historyEntry(QStringLiteral("t"), 1), QJsonObject(), QJsonObject()}));

    server.setResult(QStringLiteral("blockchain.scripthash.listunspent"), QStringLiteral("nope"));
    EXPECT_FALSE(runTask(client.getListUnspent(kHashA)).has_value());
    server.setResult(QStringLiteral("blockchain.scripthash.get_balance"), QJsonArray{1, 2});
    EXPECT_EQ(runTask(client.getBalance(kHashA)), QJsonObject());
    server.setResult(QStringLiteral("server.version"), QStringLiteral("1.4"));
    EXPECT_TRUE(runTask(client.version()).isEmpty());
    server.setResult(QStringLiteral("blockchain.headers.subscribe"),
                     QJsonObject{{QStringLiteral("height"), QStringLiteral("tall")}});
    EXPECT_FALSE(runTask(client.getCurrentBlockChainTip()).has_value());
}

// ---- hostile input ----

TEST_F(ElectrumFixture, StrayLinesAndUnknownIdsDisturbNoPendingRequest) {
    server.setBalance(kHashA, 5, 0);
    connectClient();
    server.holdReplies = true;
    auto pending = start(client.getBalance(kHashA));
    ASSERT_TRUE(waitUntil([&] { return server.heldReplies() == 1; }));
    server.sendRaw(replyLine(999, "7") + "this is not json\n" + "\n" + "[]\n" + "42\n" +
                   R"({"jsonrpc":"2.0","result":1,"id":17})" + "\n" +
                   R"({"jsonrpc":"2.0","method":"blockchain.scripthash.subscribe","params":["ffff","s"]})" +
                   "\n" + R"({"jsonrpc":"2.0","method":"blockchain.unknown","params":[1]})" + "\n" +
                   R"([{"jsonrpc":"2.0","result":1,"id":"77-0"}])" + "\n" + "\xff\xfe\n");
    spin(100ms);
    EXPECT_FALSE(pending->done);
    server.releaseHeldReplies(false);
    ASSERT_TRUE(waitUntil([&] { return pending->done; }));
    EXPECT_EQ(pending->value->value(QStringLiteral("confirmed")).toInteger(), 5);
    EXPECT_TRUE(client.isConnected());
}

// A few stray lines are borne (above); a server that keeps sending lines that are no JSON is dropped as
// a failed server.
// Also: a request still waiting then gets no result instead of waiting forever.
TEST_F(ElectrumFixture, AStreamOfLinesThatAreNoJsonDropsTheServerAsFailed) {
    connectClient();
    std::vector<ConnectionStatus> statuses;
    client.onConnectionStatusChange = [&statuses](ConnectionStatus s) { statuses.push_back(s); };
    server.holdReplies = true;
    auto waiting = start(client.getBalance(kHashA));
    ASSERT_TRUE(waitUntil([&] { return server.heldReplies() == 1; }));
    QByteArray stream;
    for (int i = 0; i < 4 * ElectrumClient::maxNotJsonLines; ++i)
        stream += "not json " + QByteArray::number(i) + "\n";
    server.sendRaw(stream);
    ASSERT_TRUE(waitUntil([&] { return !client.isConnected(); }));
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), ConnectionStatus::failed);
    ASSERT_TRUE(waitUntil([&] { return waiting->done; }));
    EXPECT_EQ(*waiting->value, QJsonObject());
    EXPECT_EQ(client.pendingRequests(), 0);
}

// A server that hangs up leaves no request waiting for a reply that cannot come.
TEST_F(ElectrumFixture, ARequestWaitingWhenTheServerHangsUpGetsNoResult) {
    connectClient();
    server.holdReplies = true;
    auto waiting = start(client.call(QStringLiteral("server.version")));
    ASSERT_TRUE(waitUntil([&] { return server.heldReplies() == 1; }));
    server.disconnectClients();
    ASSERT_TRUE(waitUntil([&] { return waiting->done; }));
    EXPECT_FALSE(waiting->value->has_value());
    EXPECT_EQ(client.pendingRequests(), 0);
}

TEST_F(ElectrumFixture, AnUnreadableReplyFailsOnlyTheRequestItNames) {
    server.setBalance(kHashB, 9, 0);
    server.silent = [](const FakeElectrumServer::Request& r) {
        return r.params.first().toString() == kHashA;
    };
    connectClient();
    server.holdReplies = true;
    auto broken = start(client.getBalance(kHashA));  // id 1
    auto healthy = start(client.getBalance(kHashB)); // id 2
    ASSERT_TRUE(waitUntil([&] { return server.heldReplies() == 1 && server.requests.size() == 2; }));
    server.sendRaw(R"({"jsonrpc":"2.0","result":{"confirmed":1,,"id":"1"})"
                   "\n");
    ASSERT_TRUE(waitUntil([&] { return broken->done; }));
    EXPECT_EQ(*broken->value, QJsonObject());
    EXPECT_FALSE(client.getErrorMessage(1).isEmpty());
    EXPECT_FALSE(healthy->done);
    server.releaseHeldReplies(false);
    ASSERT_TRUE(waitUntil([&] { return healthy->done; }));
    EXPECT_EQ(healthy->value->value(QStringLiteral("confirmed")).toInteger(), 9);
}

TEST_F(ElectrumFixture, AnOverLongLineIsDroppedAndFailsOnlyItsRequest) {
    server.setBalance(kHashB, 4, 0);
    server.silent = [](const FakeElectrumServer::Request& r) {
        return r.params.first().toString() == kHashA;
    };
    connectClient();
    auto huge = start(client.getHistory(kHashA)); // id 1
    ASSERT_TRUE(waitUntil([&] { return server.requests.size() == 1; }));
    QByteArray line = R"({"jsonrpc":"2.0","result":[")";
    line += QByteArray(ElectrumClient::maxLineBytes + 1024, 'a');
    line += R"("],"id":"1"})"
            "\n";
    server.sendRaw(line);
    ASSERT_TRUE(waitUntil([&] { return huge->done; }, 20000ms));
    EXPECT_TRUE(huge->value->isEmpty());
    EXPECT_FALSE(client.getErrorMessage(1).isEmpty());
    // The stream is read normally after it.
    EXPECT_EQ(runTask(client.getBalance(kHashB)).value(QStringLiteral("confirmed")).toInteger(), 4);
}

// ---- time-outs and closing ----

TEST_F(ElectrumFixture, ATimedOutCallFailsAndItsLateReplyIsIgnored) {
    server.silent = [](const FakeElectrumServer::Request& r) {
        return r.method == QLatin1String("server.ping");
    };
    connectClient();
    EXPECT_THROW(runTask(client.callWithTimeout(QStringLiteral("server.ping"), {}, 100ms)),
                 RequestFailedTimeoutException);
    EXPECT_EQ(client.pendingRequests(), 0);
    server.sendRaw(replyLine(1, "null"));
    spin(50ms);
    server.setBalance(kHashA, 3, 0);
    EXPECT_EQ(runTask(client.getBalance(kHashA)).value(QStringLiteral("confirmed")).toInteger(), 3);
    EXPECT_TRUE(client.isConnected());
}

TEST_F(ElectrumFixture, ClosingEndsPendingCallsWithoutAResult) {
    server.silent = [](const FakeElectrumServer::Request&) { return true; };
    connectClient();
    auto pending = start(client.call(QStringLiteral("server.version")));
    ASSERT_TRUE(waitUntil([&] { return server.requests.size() == 1; }));
    client.close();
    ASSERT_TRUE(waitUntil([&] { return pending->done; }));
    EXPECT_FALSE(pending->value->has_value());
}

// ---- subscriptions ----

TEST_F(ElectrumFixture, NotificationsReachTheSubscriptionOfTheirScriptHash) {
    server.setStatus(kHashA, QStringLiteral("status0"));
    connectClient();
    auto subject = client.scripthashUpdate(kHashA);
    ASSERT_NE(subject, nullptr);
    QList<QJsonValue> events;
    subject->listen([&](const QJsonValue& event) { events.append(event); });
    ASSERT_TRUE(waitUntil([&] { return server.requests.size() == 1; }));
    EXPECT_EQ(server.requests[0].method, QStringLiteral("blockchain.scripthash.subscribe"));
    EXPECT_EQ(server.requests[0].id, QJsonValue(QStringLiteral("1")));

    server.setStatus(kHashB, QStringLiteral("other")); // nobody subscribed to it
    server.setStatus(kHashA, QStringLiteral("status1"));
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
    spin(50ms);
    // The reply to the subscribe request itself is not an event.
    EXPECT_EQ(events, QList<QJsonValue>{QJsonValue(QStringLiteral("status1"))});

    // A new listener first gets the latest event.
    QList<QJsonValue> late;
    subject->listen([&](const QJsonValue& event) { late.append(event); });
    ASSERT_TRUE(waitUntil([&] { return !late.isEmpty(); }));
    EXPECT_EQ(late.first(), QJsonValue(QStringLiteral("status1")));

    // Each subscribe request carries a fresh number; plain calls continue after it.
    runTask(client.getBalance(kHashA));
    EXPECT_EQ(server.requests.last().id, QJsonValue(QStringLiteral("2")));
}

TEST_F(ElectrumFixture, EveryTweakMessageReachesTheLatestTweakSubscription) {
    server.setTip(3, QStringLiteral("00"));
    server.tweakBlocksPerRequest = 2;
    connectClient();
    auto first = client.tweaksSubscribe(1, 3, true);
    ASSERT_NE(first, nullptr);
    QList<QJsonValue> events;
    first->listen([&](const QJsonValue& event) { events.append(event); });
    // The reply (block 1), a notification (block 2), then the text message: none is lost.
    ASSERT_TRUE(waitUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(server.requests.last().params, (QJsonArray{1, 3, true}));
    EXPECT_TRUE(events[0].toObject().contains(QStringLiteral("1")));
    EXPECT_TRUE(events[1].toObject().contains(QStringLiteral("2")));
    EXPECT_TRUE(events[2].toObject().contains(QStringLiteral("message")));

    // A new subscription takes over: the old one hears nothing more.
    auto second = client.tweaksSubscribe(3, 1, false);
    QList<QJsonValue> later;
    second->listen([&](const QJsonValue& event) { later.append(event); });
    ASSERT_TRUE(waitUntil([&] { return later.size() == 1; }));
    spin(50ms);
    EXPECT_EQ(events.size(), 3);
    EXPECT_TRUE(later[0].toObject().contains(QStringLiteral("3")));

    // A refused request reaches the subscriber as null.
    server.tweaksSupported = false;
    auto refused = client.tweaksSubscribe(1, 1, false);
    QList<QJsonValue> none;
    refused->listen([&](const QJsonValue& event) { none.append(event); });
    ASSERT_TRUE(waitUntil([&] { return none.size() == 1; }));
    EXPECT_TRUE(none[0].isNull());
}

TEST_F(ElectrumFixture, HeaderNotificationsReachTheChainTipSubscription) {
    server.setTip(100, QStringLiteral("00"));
    connectClient();
    auto subject = client.chainTipSubscribe();
    ASSERT_NE(subject, nullptr);
    QList<qint64> heights;
    subject->listen(
        [&](const QJsonValue& header) { heights.append(header[QStringLiteral("height")].toInteger()); });
    ASSERT_TRUE(waitUntil([&] { return server.requests.size() == 1; }));
    server.setTip(101, QStringLiteral("01"));
    server.setTip(102, QStringLiteral("02"));
    ASSERT_TRUE(waitUntil([&] { return heights.size() == 2; }));
    EXPECT_EQ(heights, (QList<qint64>{101, 102}));
}

// ---- connection status and keep-alive ----

TEST_F(ElectrumFixture, StatusFollowsConnectPingAndTheServerHangingUp) {
    // Connected as soon as the socket is, without waiting for the keep-alive's first tick.
    client.keepAlivePeriod = std::chrono::hours(1);
    connectClient();
    EXPECT_EQ(statuses, (QList<ConnectionStatus>{ConnectionStatus::connecting, ConnectionStatus::connected}));
    EXPECT_TRUE(server.requestsFor(QStringLiteral("server.ping")).isEmpty());
    runTask(client.ping());
    EXPECT_EQ(statuses.last(), ConnectionStatus::connected);

    server.disconnectClients();
    ASSERT_TRUE(waitUntil([&] { return statuses.last() == ConnectionStatus::disconnected; }));
    EXPECT_FALSE(client.isConnected());
    runTask(client.ping());
    EXPECT_EQ(statuses.last(), ConnectionStatus::disconnected);

    // Reconnecting after the drop works on the same client.
    runTask(client.connectToUri(QUrl(QStringLiteral("tcp://127.0.0.1:%1").arg(server.port()))));
    ASSERT_TRUE(client.isConnected());
    EXPECT_EQ(runTask(client.version()).size(), 2);
    EXPECT_EQ(server.connections(), 2);
}

TEST_F(ElectrumFixture, APingEveryFiveSecondsKeepsAnIdleConnectionConnected) {
    connectClient();
    ASSERT_TRUE(
        waitUntil([&] { return server.requestsFor(QStringLiteral("server.ping")).size() == 1; }, 7000ms));
    ASSERT_TRUE(waitUntil([&] { return statuses.size() == 3; }));
    EXPECT_EQ(statuses, (QList<ConnectionStatus>{ConnectionStatus::connecting, ConnectionStatus::connected,
                                                 ConnectionStatus::connected}));
    EXPECT_TRUE(client.isConnected());
}

TEST_F(ElectrumFixture, ASlowPingMarksTheClientDisconnectedUntilOneIsAnswered) {
    connectClient();
    server.replyDelayMs = 5500;
    runTask(client.ping());
    EXPECT_EQ(statuses.last(), ConnectionStatus::disconnected);
    EXPECT_TRUE(client.isConnected()); // the socket stays open
    server.replyDelayMs = 0;
    runTask(client.ping());
    EXPECT_EQ(statuses.last(), ConnectionStatus::connected);
}

TEST_F(ElectrumFixture, AnUnreachableServerLeavesTheStatusConnecting) {
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    runTask(client.connectToUri(QUrl(QStringLiteral("tcp://127.0.0.1:%1").arg(closedPort)), false));
    EXPECT_FALSE(client.isConnected());
    client.onConnectionStatusChange = [this](ConnectionStatus status) { statuses.append(status); };
    runTask(client.connectToUri(QUrl(QStringLiteral("tcp://127.0.0.1:%1").arg(closedPort)), false));
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(statuses, QList<ConnectionStatus>{ConnectionStatus::connecting});
}

TEST_F(ElectrumFixture, ClosingWhileConnectingEndsTheConnectAndFreesItsSocket) {
    // Accepts and never answers: the TLS handshake waits until the client gives up.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost, 0));
    QTcpSocket* peer = nullptr;
    bool peerClosed = false;
    QObject::connect(&mute, &QTcpServer::newConnection, &mute, [&] {
        peer = mute.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::disconnected, &mute, [&] { peerClosed = true; });
    });
    client.connectTimeout = std::chrono::hours(1);
    bool ended = false;
    auto connecting =
        connectThenMark(client, QUrl(QStringLiteral("ssl://127.0.0.1:%1").arg(mute.serverPort())), ended);
    ASSERT_TRUE(waitUntil([&] { return peer != nullptr; }));
    EXPECT_FALSE(ended);
    client.close();
    EXPECT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_TRUE(waitUntil([&] { return peerClosed; }));
    EXPECT_FALSE(client.isConnected());
}

// ---- transactions and fees ----

TEST_F(ElectrumFixture, TransactionsAreFetchedAndBroadcast) {
    const QString txid = QStringLiteral("ab").repeated(32);
    server.addTransaction(txid, QStringLiteral("0200"), QJsonObject{{QStringLiteral("txid"), txid}});
    connectClient();
    EXPECT_EQ(runTask(client.getTransactionHex(txid)), QStringLiteral("0200"));
    EXPECT_EQ(runTask(client.getTransactionVerbose(txid)).value(QStringLiteral("txid")).toString(), txid);
    EXPECT_EQ(server.requests.last().params, (QJsonArray{txid, true}));
    EXPECT_EQ(runTask(client.getTransactionHex(QStringLiteral("cd").repeated(32))), QString());

    // The fake answers with the double SHA-256 of the raw bytes, reversed, as a node would.
    const QString raw = QStringLiteral("01000000");
    EXPECT_EQ(runTask(client.broadcastTransaction(raw)),
              QStringLiteral("1bd164d5d22d98dc2b5720c02ca95f732d0cb60cfcb495378d07cce5f258f741"));
    EXPECT_EQ(server.broadcasts, QStringList{raw});

    server.broadcastError = QStringLiteral("min relay fee not met");
    int id = 0;
    EXPECT_EQ(runTask(client.broadcastTransaction(raw, [&](int number) { id = number; })), QString());
    EXPECT_EQ(client.getErrorMessage(id), QStringLiteral("min relay fee not met"));
}

TEST_F(ElectrumFixture, FeeRatesAreSlowestFirstInSatoshisPerVbyte) {
    server.setFeeEstimate(1, 0.0002);
    server.setFeeEstimate(5, 0.0001);
    server.setFeeEstimate(10, 0.00001);
    connectClient();
    EXPECT_EQ(runTask(client.feeRates()), (QList<int>{1, 10, 20}));

    server.setFeeEstimate(5, QStringLiteral("0.0003"));
    EXPECT_EQ(runTask(client.feeRates()), (QList<int>{1, 30, 20}));
    server.setFeeEstimate(5, QStringLiteral("fast"));
    EXPECT_TRUE(runTask(client.feeRates()).isEmpty());

    server.setFeeEstimate(2, -1);
    EXPECT_EQ(runTask(client.estimatefee(2)), std::optional<double>(0.0));
}

TEST(ElectrumFeeRate, CoinsPerKilobyteBecomeBoundedSatoshisPerVbyte) {
    const struct {
        double coinsPerKb;
        int satPerVb;
    } cases[] = {
        {0.00001, 1},
        {0.00012, 12},
        {-1, 0},
        {0.05, 2000},
        {0.000015, 2},
        {0.0000149, 1},
        {0.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {1e300, 2000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ElectrumClient::sanitizeFeeRate(c.coinsPerKb), c.satPerVb) << c.coinsPerKb;
}

TEST(ElectrumJson, RequestLinesAndJsonChecks) {
    QJsonArray params;
    params.append(QStringLiteral("a\"b"));
    params.append(true);
    EXPECT_EQ(ElectrumClient::jsonrpc(QStringLiteral("blockchain.transaction.get"), params, 12),
              QStringLiteral(R"({"jsonrpc": "2.0", "method": "blockchain.transaction.get", "id": "12",  )"
                             R"("params": ["a\"b",true]})"
                             "\n"));
    EXPECT_TRUE(ElectrumClient::isJSONStringCorrect(QStringLiteral(R"({"a":[1,2]})")));
    EXPECT_FALSE(ElectrumClient::isJSONStringCorrect(QStringLiteral(R"({"a":[1,2])")));
}
