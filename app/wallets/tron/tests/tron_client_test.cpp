#include "wallets/tron/clients/tron_client.h"

#include "core_services/network_errors.h"
#include "wallets/tron/chain/tron_address.h"
#include "wallets/tron/tron_endpoints.h"
#include "wallets/tron/tron_exception.h"

#include "http/fake_http_server.h"
#include "run_task.h"
#include "tron_node/tron_fake_node.h"

#include "qstring_printer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using namespace qv;
using namespace qv::tronwallet;
using qv::test::runTask;

constexpr const char* kOwner = "TUEZSdKsoDHQMeZwihtdoBiN46zxhGWYdH";
constexpr const char* kOther = "TUJ2YbSDGtCqzRz7quPQidRCMC98jDAPXc";
constexpr const char* kUsdt = "TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t";

Node nodeAt(const QString& address, std::optional<bool> useSSL = false) {
    Node::Params params;
    params.uri = address;
    params.type = WalletType::tron;
    params.useSSL = useSSL;
    return Node(params);
}

// Answers every request with one body and keeps what it was asked.
class RecordingNode : public qv::test::FakeHttpServer {
public:
    QByteArray answer = "{}";
    std::vector<qv::test::FakeHttpRequest> requests;

protected:
    void handle(const qv::test::FakeHttpRequest& request, Respond respond, QTcpSocket*) override {
        requests.push_back(request);
        respond(500, "application/json", answer);
    }
};

QJsonObject ledger() {
    return QJsonObject{
        {QStringLiteral("accounts"),
         QJsonObject{{QString::fromLatin1(kOwner), QJsonObject{{QStringLiteral("balance"), 123456789},
                                                               {QStringLiteral("freeNetLimit"), 600},
                                                               {QStringLiteral("freeNetUsed"), 100},
                                                               {QStringLiteral("NetLimit"), 50},
                                                               {QStringLiteral("EnergyLimit"), 1000},
                                                               {QStringLiteral("EnergyUsed"), 1500}}}}},
        {QStringLiteral("tokens"),
         QJsonObject{
             {QString::fromLatin1(kUsdt),
              QJsonObject{{QStringLiteral("name"), QStringLiteral("Tether USD")},
                          {QStringLiteral("symbol"), QStringLiteral("USDT")},
                          {QStringLiteral("decimals"), 6},
                          {QStringLiteral("balances"),
                           QJsonObject{{QString::fromLatin1(kOwner), QStringLiteral("98765432100")}}}}},
             {QString::fromLatin1(kOther), QJsonObject{{QStringLiteral("symbol"), QStringLiteral("NONAME")},
                                                       {QStringLiteral("decimals"), 18},
                                                       {QStringLiteral("balances"), QJsonObject()}}}}}};
}

TEST(TronHttpProvider, JoinsTheBaseUrlAndPathWithOneSlash) {
    for (const char* base : {"http://127.0.0.1:9", "http://127.0.0.1:9/"})
        EXPECT_EQ(TronHttpProvider(QString::fromLatin1(base)).urlOf(QStringLiteral("wallet/getaccount")),
                  QStringLiteral("http://127.0.0.1:9/wallet/getaccount"));
    EXPECT_EQ(TronHttpProvider(QStringLiteral("https://node.example/jsonrpc/"))
                  .urlOf(QStringLiteral("wallet/getnowblock")),
              QStringLiteral("https://node.example/jsonrpc/wallet/getnowblock"));
}

TEST(TronHttpProvider, SendsTheKeyHeaderOfTheProviderInTheAddress) {
    TronEndpoints::replace({QString(), QStringLiteral("grid-key"), QStringLiteral("nodes-key")});
    RecordingNode server;
    struct Case {
        const char* path;
        const char* tronPro; // nullptr: absent
        const char* apiKey;
    };
    const Case cases[] = {{"trongrid", "grid-key", nullptr},
                          {"nownodes", nullptr, "nodes-key"},
                          {"plain", nullptr, nullptr},
                          // A build without keys sends no empty key header.
                          {"trongrid", nullptr, nullptr},
                          {"nownodes", nullptr, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (&c == &cases[3])
            TronEndpoints::replace({});
        server.requests.clear();
        TronHttpProvider provider(server.url() + u'/' + QString::fromLatin1(c.path) + u'/');
        runTask(provider.post(QStringLiteral("wallet/getaccount"),
                              QJsonObject{{QStringLiteral("address"), QString::fromLatin1(kOwner)},
                                          {QStringLiteral("skipped"), QJsonValue::Null}}));
        ASSERT_EQ(server.requests.size(), 1u);
        const auto& request = server.requests[0];
        EXPECT_EQ(request.target, QByteArray("/") + c.path + "/wallet/getaccount");
        EXPECT_EQ(request.headers.value("content-type"), "application/json");
        EXPECT_EQ(request.headers.contains("tron-pro-api-key"), c.tronPro != nullptr);
        EXPECT_EQ(request.headers.contains("api-key"), c.apiKey != nullptr);
        if (c.tronPro) {
            EXPECT_EQ(request.headers.value("tron-pro-api-key"), c.tronPro);
        }
        if (c.apiKey) {
            EXPECT_EQ(request.headers.value("api-key"), c.apiKey);
        }
        // Null fields stay out of the body; an error status with a JSON body is still an answer.
        EXPECT_EQ(request.body, QByteArray(R"({"address":"TUEZSdKsoDHQMeZwihtdoBiN46zxhGWYdH"})"));
    }
    TronEndpoints::replace({});
}

TEST(TronHttpProvider, AnythingButAJsonObjectFails) {
    RecordingNode server;
    TronHttpProvider provider(server.url());
    for (const QByteArray& body :
         {QByteArray("not json"), QByteArray("[1,2]"), QByteArray("12"), QByteArray()}) {
        SCOPED_TRACE(body.toStdString());
        server.answer = body;
        EXPECT_THROW(runTask(provider.get(QStringLiteral("wallet/getchainparameters"))), TronAnswerException);
    }
}

TEST(TronClient, ConnectsOverHttpUnlessTheNodeUsesSsl) {
    TronClient client;
    EXPECT_FALSE(client.isConnected());
    EXPECT_THROW(client.provider(), TronNotConnectedException);
    EXPECT_EQ(runTask(client.getBalance(QString::fromLatin1(kOwner))), 0);
    const std::pair<std::optional<bool>, const char*> cases[] = {{std::nullopt, "http://node.example:8090"},
                                                                 {false, "http://node.example:8090"},
                                                                 {true, "https://node.example:8090"}};
    for (const auto& [ssl, base] : cases) {
        ASSERT_TRUE(client.connect(nodeAt(QStringLiteral("node.example:8090"), ssl)));
        EXPECT_EQ(client.provider().baseUrl(), QString::fromLatin1(base));
    }
}

class TronClientOnNode : public ::testing::Test {
protected:
    void SetUp() override {
        node.setLedger(ledger());
        ASSERT_TRUE(client.connect(nodeAt(node.hostPort())));
    }
    qv::test::TronFakeNode node;
    TronClient client;
};

TEST_F(TronClientOnNode, ReadsBalancesResourcesParametersAndTheBlock) {
    EXPECT_EQ(runTask(client.getBalance(QString::fromLatin1(kOwner), true)), 123456789);
    // An address that never received anything has no account: zero, not an error.
    EXPECT_EQ(runTask(client.getBalance(QString::fromLatin1(kOther), true)), 0);
    const auto usdtCurrency = CryptoCurrency::deserialize(currency_raw::usdttrc20);
    const TronBalance usdt = runTask(client.fetchTronTokenBalances(
        QString::fromLatin1(kOwner), QString::fromLatin1(kUsdt), usdtCurrency, true));
    EXPECT_EQ(usdt.balance().amount(), BigInt(98765432100LL));
    EXPECT_EQ(usdt.balance().currency(), usdtCurrency);

    const AccountResource resource = runTask(client.getAccountResource(QString::fromLatin1(kOwner)));
    EXPECT_EQ(resource.availableBandwidth(), 550);
    EXPECT_EQ(resource.energy(), 0); // used beyond the limit never goes below zero
    const auto parameters = runTask(client.getChainParameters());
    EXPECT_EQ(parameters.value(QStringLiteral("getTransactionFee")), 1000);
    EXPECT_EQ(parameters.value(QStringLiteral("getEnergyFee")), 420);
    const NowBlock block = runTask(client.getNowBlock());
    EXPECT_EQ(block.number, 68123456);
    EXPECT_EQ(block.timestamp, 1766190000000);

    // What went out: Base58 addresses and "visible" true.
    const QJsonArray requests = node.state()[QStringLiteral("ledger")][QStringLiteral("requests")].toArray();
    ASSERT_FALSE(requests.isEmpty());
    const QJsonObject first = requests.first().toObject();
    EXPECT_EQ(first[QStringLiteral("path")].toString(), QStringLiteral("/wallet/getaccount"));
    EXPECT_EQ(first[QStringLiteral("body")][QStringLiteral("address")].toString(),
              QString::fromLatin1(kOwner));
    EXPECT_TRUE(first[QStringLiteral("body")][QStringLiteral("visible")].toBool());
}

TEST_F(TronClientOnNode, AnEmptyAccountIsZeroAndFailuresAnswerZeroUnlessAsked) {
    node.setSwitches(QJsonObject{{QStringLiteral("emptyAccount"), true}});
    EXPECT_EQ(runTask(client.getBalance(QString::fromLatin1(kOwner), true)), 0);
    const auto usdtCurrency = CryptoCurrency::deserialize(currency_raw::usdttrc20);
    for (const QJsonObject& switches :
         {QJsonObject{{QStringLiteral("malformed"), QStringLiteral("<html>")}},
          QJsonObject{{QStringLiteral("malformed"), QStringLiteral(R"({"balance":"12abc"})")}},
          QJsonObject{{QStringLiteral("malformed"), QStringLiteral(R"({"balance":-5})")}},
          QJsonObject{{QStringLiteral("malformed"), QStringLiteral(R"({"balance":1.5})")}}}) {
        SCOPED_TRACE(switches[QStringLiteral("malformed")].toString().toStdString());
        node.setSwitches(switches);
        EXPECT_EQ(runTask(client.getBalance(QString::fromLatin1(kOwner))), 0);
        EXPECT_THROW(runTask(client.getBalance(QString::fromLatin1(kOwner), true)), std::exception);
        EXPECT_TRUE(runTask(client.fetchTronTokenBalances(QString::fromLatin1(kOwner),
                                                          QString::fromLatin1(kUsdt), usdtCurrency))
                        .balance()
                        .isZero());
    }
    node.setSwitches(QJsonObject{{QStringLiteral("nodeError"), QStringLiteral("down")}});
    EXPECT_THROW(runTask(client.fetchTronTokenBalances(QString::fromLatin1(kOwner),
                                                       QString::fromLatin1(kUsdt), usdtCurrency, true)),
                 TronAnswerException);
    EXPECT_THROW(runTask(client.getNowBlock()), TronAnswerException);
}

TEST_F(TronClientOnNode, ASlowNodeTimesOutAtTheRequestLimit) {
    EXPECT_EQ(client.provider().timeout(), std::chrono::milliseconds(std::chrono::seconds(30)));
    // The same limit shortened, so that the node's delay outlasts it without a 30-second wait.
    TronClient slow;
    slow.setRequestTimeout(std::chrono::milliseconds(300));
    ASSERT_TRUE(slow.connect(nodeAt(node.hostPort())));
    node.setSwitches(QJsonObject{{QStringLiteral("delayMs"), 20000}});
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(runTask(slow.getBalance(QString::fromLatin1(kOwner), true)), TimeoutException);
    EXPECT_LT(clock.elapsed(), 20000);
    // Without throwOnError the time-out is a zero balance, as any failure is.
    EXPECT_EQ(runTask(slow.getBalance(QString::fromLatin1(kOwner))), 0);

    // A delay within the limit is an answer.
    node.setSwitches(QJsonObject{{QStringLiteral("delayMs"), 50}});
    EXPECT_EQ(runTask(client.getBalance(QString::fromLatin1(kOwner), true)), 123456789);
}

TEST_F(TronClientOnNode, LooksUpTokenDetailsAndLeavesAFailedNameEmpty) {
    const auto usdt = runTask(
        client.getTronToken(QString::fromStdString(tronchain::toHexText(tronchain::requireAddress(kUsdt))),
                            QString::fromLatin1(kOwner)));
    ASSERT_TRUE(usdt);
    EXPECT_EQ(usdt->contractAddress(), QString::fromLatin1(kUsdt));
    EXPECT_EQ(usdt->name(), QStringLiteral("Tether USD"));
    EXPECT_EQ(usdt->symbol(), QStringLiteral("USDT"));
    EXPECT_EQ(usdt->decimal(), 6);
    EXPECT_TRUE(usdt->enabled());
    EXPECT_EQ(usdt->tag(), QStringLiteral("TRX"));

    const auto noName =
        runTask(client.getTronToken(QString::fromLatin1(kOther), QString::fromLatin1(kOwner)));
    ASSERT_TRUE(noName);
    EXPECT_EQ(noName->name(), QString());
    EXPECT_EQ(noName->symbol(), QStringLiteral("NONAME"));
    EXPECT_EQ(noName->decimal(), 18);
}

} // namespace
