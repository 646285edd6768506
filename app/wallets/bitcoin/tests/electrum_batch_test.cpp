#include "electrum_test_support.h"

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

const QString kA = QStringLiteral("aa");
const QString kB = QStringLiteral("bb");
const QString kC = QStringLiteral("cc");

QJsonObject utxo(const QString& txHash, int pos, qint64 value) {
    return QJsonObject{{QStringLiteral("tx_hash"), txHash},
                       {QStringLiteral("tx_pos"), pos},
                       {QStringLiteral("value"), value},
                       {QStringLiteral("height"), 10}};
}

template <class T> QStringList keysOf(const ElectrumBatchResult<T>& result) {
    QStringList keys;
    for (const auto& entry : result)
        keys.append(entry.first);
    return keys;
}

} // namespace

TEST_F(ElectrumFixture, ABatchIsOneLineAndItsElementsComeBackInInputOrder) {
    server.setBalance(kA, 1, 0);
    server.setBalance(kB, 2, 0);
    server.setBalance(kC, 3, 0);
    server.reverseBatchReplies = true;
    connectClient();
    const auto balances = runTask(client.getBatchBalance({kA, kB, kC}));
    ASSERT_EQ(server.lines.size(), 1);
    EXPECT_EQ(
        server.lines[0],
        QByteArray(
            R"([{"jsonrpc":"2.0","method":"blockchain.scripthash.get_balance","params":["aa"],"id":"1-0"},)"
            R"({"jsonrpc":"2.0","method":"blockchain.scripthash.get_balance","params":["bb"],"id":"1-1"},)"
            R"({"jsonrpc":"2.0","method":"blockchain.scripthash.get_balance","params":["cc"],"id":"1-2"}])"));
    EXPECT_EQ(keysOf(balances), (QStringList{kA, kB, kC}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(balances[i].second.value(QStringLiteral("confirmed")).toInteger(), i + 1);

    // Batches and calls share the numbering.
    runTask(client.version());
    EXPECT_EQ(server.requests.last().id, QJsonValue(QStringLiteral("2")));
}

TEST_F(ElectrumFixture, AMissingOrRejectedElementGivesItsInputTheDefault) {
    server.setBalance(kA, 1, 0);
    server.setBalance(kC, 3, 0);
    server.silent = [](const FakeElectrumServer::Request& r) { return r.params.first().toString() == kB; };
    connectClient();
    const auto balances = runTask(client.getBatchBalance({kA, kB, kC}));
    EXPECT_EQ(balances[0].second.value(QStringLiteral("confirmed")).toInteger(), 1);
    EXPECT_EQ(balances[1].second, QJsonObject());
    EXPECT_EQ(balances[2].second.value(QStringLiteral("confirmed")).toInteger(), 3);

    // An unknown transaction is an error element: none.
    const QString known = QStringLiteral("11").repeated(32);
    const QString unknown = QStringLiteral("22").repeated(32);
    server.addTransaction(known, QStringLiteral("0100"), QJsonObject{{QStringLiteral("txid"), known}});
    const auto hex = runTask(client.getBatchTransactionHex({known, unknown}));
    EXPECT_EQ(hex[0].second, std::optional<QString>(QStringLiteral("0100")));
    EXPECT_EQ(hex[1].second, std::nullopt);
    const auto verbose = runTask(client.getBatchTransactionVerbose({unknown, known}));
    EXPECT_EQ(verbose[0].second, QJsonObject());
    EXPECT_EQ(verbose[1].second.value(QStringLiteral("txid")).toString(), known);
    EXPECT_EQ(server.requests.last().params, (QJsonArray{known, true}));
}

TEST_F(ElectrumFixture, BatchListsKeepOnlyTheirObjects) {
    server.setUnspent(kA, QJsonArray{utxo(QStringLiteral("t1"), 0, 5000), 7, QStringLiteral("x"),
                                     utxo(QStringLiteral("t2"), 1, 6000)});
    server.setHistory(kB, QJsonArray{QJsonObject{{QStringLiteral("tx_hash"), QStringLiteral("h")},
                                                 {QStringLiteral("height"), 0}}});
    connectClient();
    server.setResult(QStringLiteral("blockchain.scripthash.listunspent"), QStringLiteral("not a list"));
    EXPECT_TRUE(runTask(client.getBatchUnspent({kA}))[0].second.isEmpty());
    server.setResult(QStringLiteral("blockchain.scripthash.listunspent"),
                     QJsonArray{utxo(QStringLiteral("t1"), 0, 5000), 7, utxo(QStringLiteral("t2"), 1, 6000)});
    const auto unspent = runTask(client.getBatchUnspent({kA}));
    EXPECT_EQ(unspent[0].second,
              (QList<QJsonObject>{utxo(QStringLiteral("t1"), 0, 5000), utxo(QStringLiteral("t2"), 1, 6000)}));
    const auto history = runTask(client.getBatchHistory({kB, kC}));
    EXPECT_EQ(history[0].second.size(), 1);
    EXPECT_TRUE(history[1].second.isEmpty());
}

TEST_F(ElectrumFixture, EmptyInputsSendNoBatch) {
    connectClient();
    EXPECT_TRUE(runTask(client.getBatchTransactionHex({})).isEmpty());
    EXPECT_TRUE(runTask(client.getBatchTransactionVerbose({})).isEmpty());
    EXPECT_TRUE(server.lines.isEmpty());
}

TEST_F(ElectrumFixture, ABatchWithoutReplyTimesOutAndItsLateReplyChangesNothing) {
    server.silent = [](const FakeElectrumServer::Request&) { return true; }; // an empty batch reply
    connectClient();
    QList<QJsonArray> params{QJsonArray{kA}, QJsonArray{kB}};
    EXPECT_THROW(runTask(client.callBatchWithTimeout(QStringLiteral("blockchain.scripthash.get_balance"),
                                                     params, 200ms)),
                 RequestFailedTimeoutException);
    EXPECT_EQ(client.pendingRequests(), 0);
    server.sendRaw(R"([{"jsonrpc":"2.0","result":{"confirmed":1},"id":"1-0"}])"
                   "\n");
    spin(50ms);
    server.silent = {};
    server.setBalance(kA, 8, 0);
    const auto balances = runTask(client.getBatchBalance({kA}));
    EXPECT_EQ(balances[0].second.value(QStringLiteral("confirmed")).toInteger(), 8);
    EXPECT_EQ(
        server.lines.last(),
        QByteArray(
            R"([{"jsonrpc":"2.0","method":"blockchain.scripthash.get_balance","params":["aa"],"id":"2-0"}])"));
}

TEST_F(ElectrumFixture, ARefusedBatchEndsAtOnceWithNullElementsAndLeavesCallsAlone) {
    // The refusal is one error object whose id is null, one per batch.
    server.batchesSupported = false;
    connectClient();
    const auto first = start(client.callBatchWithTimeout(QStringLiteral("blockchain.scripthash.get_balance"),
                                                         {QJsonArray{kA}, QJsonArray{kB}}, 10min));
    const auto call = start(client.callWithTimeout(QStringLiteral("server.version"), {}, 10min));
    const auto second = start(client.callBatchWithTimeout(QStringLiteral("blockchain.scripthash.get_history"),
                                                          {QJsonArray{kC}}, 10min));
    ASSERT_TRUE(waitUntil([&] { return first->done && call->done && second->done; }));
    ASSERT_TRUE(first->value && second->value && call->value);
    EXPECT_EQ(*first->value, (QList<QJsonValue>{QJsonValue::Null, QJsonValue::Null}));
    EXPECT_EQ(*second->value, QList<QJsonValue>{QJsonValue::Null});
    EXPECT_EQ(call->value->value_or(QJsonValue()).toArray().size(), 2);
    EXPECT_EQ(client.pendingRequests(), 0);

    // With no batch waiting, an error without an id disturbs nothing.
    const auto ping = start(client.callWithTimeout(QStringLiteral("server.ping"), {}, 10min));
    server.sendRaw(R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"parse error"},"id":null})"
                   "\n");
    ASSERT_TRUE(waitUntil([&] { return ping->done; }));
    EXPECT_TRUE(ping->value && ping->value->has_value());
}

TEST_F(ElectrumFixture, ABatchReplyNamingIndexesBeyondTheBatchIsBounded) {
    server.silent = [](const FakeElectrumServer::Request&) { return true; };
    connectClient();
    auto pending = start(client.callBatchWithTimeout(QStringLiteral("blockchain.scripthash.get_balance"),
                                                     {QJsonArray{kA}, QJsonArray{kB}}, 5000ms));
    ASSERT_TRUE(waitUntil([&] { return server.requests.size() == 2; }));
    server.sendRaw(R"([{"jsonrpc":"2.0","result":"x","id":"1-999999999"},)"
                   R"({"jsonrpc":"2.0","result":"b","id":"1-1"},)"
                   R"({"jsonrpc":"2.0","result":"a","id":"1-0"}])"
                   "\n");
    ASSERT_TRUE(waitUntil([&] { return pending->done; }));
    ASSERT_EQ(pending->value->size(), 2);
    EXPECT_EQ((*pending->value)[0], QJsonValue(QStringLiteral("a")));
    EXPECT_EQ((*pending->value)[1], QJsonValue(QStringLiteral("b")));
}

TEST_F(ElectrumFixture, ABatchReplyInPiecesIsAssembled) {
    for (int i = 0; i < 50; ++i)
        server.setBalance(QStringLiteral("h%1").arg(i), i, 0);
    server.splitBytes = 13;
    connectClient();
    QStringList hashes;
    for (int i = 0; i < 50; ++i)
        hashes.append(QStringLiteral("h%1").arg(i));
    const auto balances = runTask(client.getBatchBalance(hashes));
    ASSERT_EQ(balances.size(), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(balances[i].second.value(QStringLiteral("confirmed")).toInteger(), i);
}

TEST_F(ElectrumFixture, HistoriesComeAsDecodedEntriesWhereTheRepliesHaveTheirShape) {
    const QString hash = QStringLiteral("c3").repeated(32);
    const QJsonObject mempool{
        {QStringLiteral("tx_hash"), hash}, {QStringLiteral("height"), 0}, {QStringLiteral("fee"), 141}};
    server.setHistory(kA, QJsonArray{mempool});
    // Not an entry's shape: kept as the JSON it was, for the caller to judge.
    const QJsonArray junk{QJsonObject{{QStringLiteral("tx_hash"), 12}, {QStringLiteral("height"), "x"}}};
    server.setHistory(kB, junk);
    server.silent = [](const FakeElectrumServer::Request& r) {
        return !r.params.isEmpty() && r.params.first().toString() == kC;
    };
    connectClient();

    const auto batch = runTask(client.getBatchHistoryEntries({kA, kB}, 2s));
    ASSERT_EQ(batch.size(), 2);
    const auto* entries = std::get_if<ElectrumHistoryItems>(&batch[0]);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().txHashText(), hash);
    EXPECT_EQ(entries->front().height, 0);
    EXPECT_EQ(entries->front().fee, 141);
    ASSERT_TRUE(std::holds_alternative<QJsonValue>(batch[1]));
    EXPECT_EQ(std::get<QJsonValue>(batch[1]), QJsonValue(junk));
    // Callers that asked for JSON see the same reply as JSON.
    const auto asJson = runTask(client.callBatchWithTimeout(
        QStringLiteral("blockchain.scripthash.get_history"), {QJsonArray{kA}}, 2s));
    ASSERT_EQ(asJson.size(), 1);
    EXPECT_EQ(asJson[0], QJsonValue(QJsonArray{mempool}));

    // A reply whose id follows its long result still reaches its request.
    auto single = start(client.getHistoryEntries(kC));
    ASSERT_TRUE(
        waitUntil([&] { return !server.requests.isEmpty() && server.requests.last().params.first() == kC; }));
    const QString id = server.requests.last().id.toString();
    QByteArray line = R"({"jsonrpc":"2.0","result":[)";
    for (int i = 0; i < 5000; ++i) {
        if (i > 0)
            line += ',';
        line += R"({"tx_hash":")" + QByteArray::number(i % 16, 16).repeated(64) + R"(","height":)" +
                QByteArray::number(i + 1) + "}";
    }
    line += R"(],"id":")" + id.toLatin1() + "\"}\n";
    server.sendRaw(line);
    ASSERT_TRUE(waitUntil([&] { return single->done; }));
    ASSERT_TRUE(single->value && *single->value);
    const auto* many = std::get_if<ElectrumHistoryItems>(&**single->value);
    ASSERT_TRUE(many);
    ASSERT_EQ(many->size(), 5000u);
    EXPECT_EQ(many->back().height, 5000);
    EXPECT_EQ(many->back().txHashText(), QString(QLatin1Char('7')).repeated(64));
}
