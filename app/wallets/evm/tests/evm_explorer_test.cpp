#include "http/fake_http_server.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "test_certificate.h"
#include "wallets/evm/clients/evm_chain_client.h"
#include "wallets/evm/clients/rpc_answers.h"
#include "wallets/evm/evm_chain_client_factory.h"
#include "wallets/evm/evm_endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::evmchain;
using qv::test::runTask;

namespace {

const QString kSelf = QStringLiteral("0x1111111111111111111111111111111111111111");
const QString kOther = QStringLiteral("0x2222222222222222222222222222222222222222");

// The explorer's account API over TLS: scripted answers, the requests kept.
class ScriptedExplorer : public qv::test::FakeHttpServer {
public:
    ScriptedExplorer() {
        const auto& certificate = qv::test::loopbackCertificate();
        useTls(certificate.certificate, certificate.key);
    }
    int status = 200;
    QByteArray body;
    std::vector<qv::test::FakeHttpRequest> requests;

protected:
    void handle(const qv::test::FakeHttpRequest& request, Respond respond, QTcpSocket*) override {
        requests.push_back(request);
        respond(status, "application/json", body);
    }
};

QByteArray listing(const QJsonArray& records) {
    return QJsonDocument(QJsonObject{{QStringLiteral("status"), QStringLiteral("1")},
                                     {QStringLiteral("message"), QStringLiteral("OK")},
                                     {QStringLiteral("result"), records}})
        .toJson(QJsonDocument::Compact);
}

QJsonObject record(const char* hash, const QString& from, const QString& to, const char* value) {
    return QJsonObject{{QStringLiteral("timeStamp"), QStringLiteral("1700000000")},
                       {QStringLiteral("hash"), QString::fromLatin1(hash)},
                       {QStringLiteral("from"), from},
                       {QStringLiteral("to"), to},
                       {QStringLiteral("value"), QString::fromLatin1(value)},
                       {QStringLiteral("gasUsed"), QStringLiteral("21000")},
                       {QStringLiteral("gasPrice"), QStringLiteral("1000000000")},
                       {QStringLiteral("blockNumber"), QStringLiteral("12")},
                       {QStringLiteral("confirmations"), QStringLiteral("3")}};
}

class ExplorerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = EvmEndpoints::current();
        EvmEndpoints endpoints = m_saved;
        endpoints.explorerHost = QStringLiteral("127.0.0.1:%1").arg(explorer.port());
        endpoints.explorerKey = QStringLiteral("KEY");
        EvmEndpoints::replace(endpoints);
    }
    void TearDown() override { EvmEndpoints::replace(m_saved); }

    EvmHistoryFailure failureOf(EVMChainClient& client) {
        try {
            runTask(client.fetchTransactions(kSelf));
        } catch (const EvmHistoryException& e) {
            return e.failure();
        }
        ADD_FAILURE() << "the fetch did not fail";
        return EvmHistoryFailure::notConfigured;
    }

    ScriptedExplorer explorer;
    EvmEndpoints m_saved;
};

} // namespace

TEST_F(ExplorerTest, AsksTheAccountApiWithItsKeysInOrder) {
    auto client = EVMChainClientFactory::createClient(137);
    explorer.body = listing({});
    EXPECT_TRUE(runTask(client->fetchTransactions(kSelf)).empty());
    EXPECT_TRUE(runTask(client->fetchTransactions(kSelf, kOther)).empty());
    EXPECT_TRUE(runTask(client->fetchInternalTransactions(kSelf)).empty());
    ASSERT_EQ(explorer.requests.size(), 3u);
    EXPECT_EQ(explorer.requests[0].method, "GET");
    EXPECT_EQ(explorer.requests[0].target,
              "/v2/api?chainid=137&module=account&action=txlist&address=" + kSelf.toLatin1() + "&apikey=KEY");
    EXPECT_EQ(explorer.requests[1].target,
              "/v2/api?chainid=137&module=account&action=tokentx&address=" + kSelf.toLatin1() +
                  "&contractaddress=" + kOther.toLatin1() + "&apikey=KEY");
    EXPECT_TRUE(explorer.requests[2].target.contains("action=txlistinternal"));

    // Without a key nothing is asked.
    EvmEndpoints endpoints = EvmEndpoints::current();
    endpoints.explorerKey = QStringLiteral("  ");
    EvmEndpoints::replace(endpoints);
    EXPECT_EQ(failureOf(*client), EvmHistoryFailure::notConfigured);
    EXPECT_EQ(explorer.requests.size(), 3u);
}

TEST_F(ExplorerTest, SortsEachFailureIntoItsKind) {
    auto client = EVMChainClientFactory::createClient(1);
    struct Case {
        int status;
        QByteArray body;
        std::optional<EvmHistoryFailure> failure; // none: an empty list
    };
    const QByteArray ok = R"({"status":"0","message":"NOTOK","result":)";
    const std::vector<Case> cases = {
        {403, "", EvmHistoryFailure::accessDenied},
        {401, "", EvmHistoryFailure::accessDenied},
        {429, "", EvmHistoryFailure::rateLimited},
        {502, "", EvmHistoryFailure::unavailable},
        {200, "not json", EvmHistoryFailure::unavailable},
        {200, ok + R"("Max rate limit reached"})", EvmHistoryFailure::rateLimited},
        {200, ok + R"("Invalid API Key"})", EvmHistoryFailure::accessDenied},
        {200, ok + R"("Free API access is not supported for this chain"})", EvmHistoryFailure::accessDenied},
        {200, ok + R"("Query Timeout occured"})", EvmHistoryFailure::unavailable},
        {200, R"({"status":"0","message":"No transactions found","result":[]})", std::nullopt},
        {200, R"({"status":"1","message":"OK","result":[{"hash":"0x1"}]})", EvmHistoryFailure::unavailable},
        {200, R"({"status":"1","message":"OK","result":[{"timeStamp":1700000000}]})",
         EvmHistoryFailure::unavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString() + " " + std::to_string(c.status));
        explorer.status = c.status;
        explorer.body = c.body;
        if (c.failure)
            EXPECT_EQ(failureOf(*client), *c.failure);
        else
            EXPECT_TRUE(runTask(client->fetchTransactions(kSelf)).empty());
    }
}

TEST_F(ExplorerTest, DropsDustAndZeroTokenRowsAndMergesOneHash) {
    auto client = EVMChainClientFactory::createClient(1);
    QJsonObject failed = record("0xfa", kSelf, kOther, "1");
    failed.insert(QStringLiteral("isError"), QStringLiteral("1"));
    explorer.body = listing({
        record("0xd1", kOther, kSelf, "9999999999999"),  // incoming dust: dropped
        record("0xd2", kOther, kSelf, "10000000000000"), // stays
        record("0xd3", kSelf, kOther, "1"),              // outgoing wei: stays
        record("0xm1", kSelf, kOther, "5000000000000000000"),
        record("0xm1", kOther, kSelf, "2000000000000000000"),
        failed,
    });
    const auto native = runTask(client->fetchTransactions(kSelf));
    ASSERT_EQ(native.size(), 4u);
    EXPECT_EQ(native[0].hash, QStringLiteral("0xd2"));
    EXPECT_EQ(native[1].value, 1);
    // Five out and two in under one hash: one record of three, from the wallet.
    EXPECT_EQ(native[2].hash, QStringLiteral("0xm1"));
    EXPECT_EQ(native[2].value, BigInt("3000000000000000000"));
    EXPECT_EQ(native[2].from, kSelf);
    EXPECT_EQ(native[2].tokenSymbol, QStringLiteral("ETH"));
    EXPECT_EQ(native[2].gasUsed, 21000);
    EXPECT_EQ(native[2].blockNumber, 12);
    EXPECT_EQ(native[2].date.toSecsSinceEpoch(), 1700000000);
    EXPECT_EQ(native[2].tokenDecimal, std::nullopt);
    EXPECT_TRUE(native[3].isError);
    EXPECT_FALSE(native[0].isError);

    QJsonObject token = record("0xt1", kOther, kSelf, "15");
    token.insert(QStringLiteral("contractAddress"), kOther);
    token.insert(QStringLiteral("tokenSymbol"), QStringLiteral("USDC"));
    token.insert(QStringLiteral("tokenDecimal"), QStringLiteral("6"));
    QJsonObject zero = token;
    zero.insert(QStringLiteral("hash"), QStringLiteral("0xt0"));
    zero.insert(QStringLiteral("value"), QStringLiteral("0"));
    explorer.body = listing({zero, token});
    const auto tokens = runTask(client->fetchTransactions(kSelf, kOther));
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].tokenSymbol, QStringLiteral("USDC"));
    EXPECT_EQ(tokens[0].tokenDecimal, 6);
    // Token records keep their small incoming values: the dust rule is the native coin's.
    EXPECT_EQ(tokens[0].value, 15);

    EXPECT_EQ(EVMChainClient::getNetFlow(record("0x", kSelf, kSelf, "7").toVariantMap(), kSelf), 0);
    EXPECT_EQ(EVMChainClient::getNetFlow(record("0x", kOther, kSelf.toUpper(), "7").toVariantMap(), kSelf),
              7);
    EXPECT_EQ(defaultHistorySymbol(56), QStringLiteral("BNB"));
    EXPECT_EQ(defaultHistorySymbol(137), QStringLiteral("POL"));
    EXPECT_EQ(defaultHistorySymbol(8453), QStringLiteral("ETH"));
}

// Decimal texts from explorers, services and files: digits only, within a length; a leading zero is a
// zero, never the octal prefix ("010" is ten, "09" nine).
TEST(EvmDecimalText, LeadingZerosAreZerosNotAnOctalPrefix) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    for (const Case& c : {Case{"0", 0}, Case{"007", 7}, Case{"09", 9}, Case{"010", 10}, Case{"000", 0},
                          Case{"", std::nullopt}, Case{"1a", std::nullopt}, Case{"-1", std::nullopt},
                          Case{" 1", std::nullopt}, Case{"0x10", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        const auto read = readDecimalText(QString::fromLatin1(c.text), 78);
        EXPECT_EQ(read.has_value(), c.value.has_value());
        if (read && c.value) {
            EXPECT_EQ(*read, *c.value);
        }
    }
    EXPECT_TRUE(readDecimalText(QString(78, u'9'), 78));
    EXPECT_FALSE(readDecimalText(QString(79, u'9'), 78));
    // An explorer record's value with leading zeros: ten to the thirteenth, not dust.
    QVariantMap record{{QStringLiteral("to"), kSelf},
                       {QStringLiteral("from"), kOther},
                       {QStringLiteral("value"), QStringLiteral("010000000000000")}};
    EXPECT_EQ(EVMChainClient::getNetFlow(record, kSelf), BigInt("10000000000000"));
}
