#include "evm_token_api/fake_token_api.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "wallets/evm/clients/evm_chain_client.h"
#include "wallets/evm/clients/token_api_answers.h"
#include "wallets/evm/evm_chain_exceptions.h"
#include "wallets/evm/evm_endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::evmchain;
using qv::test::FakeTokenApi;
using qv::test::runTask;

namespace {

const QString kOwner = QStringLiteral("0xAb5801a7D398351b8bE11C439e05C5B3259aeC9B");
const QString kContract = QStringLiteral("0x00000000000000000000000000000000000c0de1");

QByteArray page(const QJsonArray& records, const QJsonValue& cursor = QJsonValue::Null) {
    return QJsonDocument(QJsonObject{{QStringLiteral("result"), records}, {QStringLiteral("cursor"), cursor}})
        .toJson(QJsonDocument::Compact);
}

QJsonObject record(const QString& address, const QJsonValue& name, const QJsonValue& decimals,
                   const QJsonValue& logo = QJsonValue::Null) {
    return QJsonObject{{QStringLiteral("token_address"), address},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("symbol"), QStringLiteral("TKN")},
                       {QStringLiteral("decimals"), decimals},
                       {QStringLiteral("logo"), logo},
                       {QStringLiteral("verified_contract"), true},
                       {QStringLiteral("usd_price"), QStringLiteral("1.25")},
                       {QStringLiteral("usd_value"), 3.5}};
}

} // namespace

// Every record is outside input: one that fails a check is left out, the rest of the page stays.
TEST(EvmTokenApiAnswers, KeepsOnlyRecordsThatPassTheirChecks) {
    const QString upper = QStringLiteral("0x00000000000000000000000000000000000C0DE1");
    struct Case {
        const char* what;
        QJsonObject record;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"an upper-case contract, decimals as text",
         record(upper, QStringLiteral("Token"), QStringLiteral("6")), true},
        {"a short contract", record(QStringLiteral("0x1234"), QStringLiteral("Token"), 6), false},
        {"a contract that is not hex",
         record(QStringLiteral("0x") + QString(40, u'g'), QStringLiteral("T"), 6), false},
        {"decimals above 255", record(kContract, QStringLiteral("Token"), 256), false},
        {"fractional decimals", record(kContract, QStringLiteral("Token"), 6.5), false},
        {"no decimals", record(kContract, QStringLiteral("Token"), QJsonValue::Null), false},
        {"a name with a NUL", record(kContract, QStringLiteral("To\u0000ken"), 6), false},
        {"a name of 257 bytes", record(kContract, QString(257, u'a'), 6), false},
        {"a name of 256 bytes", record(kContract, QString(128, QChar(0x00e9)), 6), true},
        {"a lone surrogate", record(kContract, QString(QChar(0xd800)), 6), false},
        {"a name that is no text", record(kContract, 5, 6), true}, // reads as the empty name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TokenBalancesPage read = readTokenBalancesPage(200, page({c.record}));
        ASSERT_EQ(read.balances.size(), c.kept ? 1 : 0);
        if (c.kept) {
            EXPECT_EQ(read.balances[0].tokenAddress, kContract);
        }
    }

    // The values handed on, a logo kept only as an https URL, the native coin left out, the cursor.
    QJsonObject native = record(QStringLiteral("0x") + QString(40, u'e'), QStringLiteral("Ether"), 18);
    native.insert(QStringLiteral("native_token"), true);
    const TokenBalancesPage read = readTokenBalancesPage(
        200,
        page({native, record(kContract, QStringLiteral("A"), 6, QStringLiteral("https://cdn.test/a.png")),
              record(kContract, QStringLiteral("B"), 6, QStringLiteral("http://cdn.test/b.png")),
              record(kContract, QStringLiteral("C"), 6, QStringLiteral("javascript:alert(1)"))},
             QStringLiteral("next")));
    ASSERT_EQ(read.balances.size(), 3);
    EXPECT_EQ(read.balances[0].logo, QStringLiteral("https://cdn.test/a.png"));
    EXPECT_FALSE(read.balances[1].logo);
    EXPECT_FALSE(read.balances[2].logo);
    EXPECT_TRUE(read.balances[0].verifiedContract);
    EXPECT_EQ(read.balances[0].usdPrice, 1.25);
    EXPECT_EQ(read.balances[0].usdValue, 3.5);
    EXPECT_FALSE(read.balances[0].possibleSpam);
    EXPECT_EQ(read.cursor, QStringLiteral("next"));

    // What is not a page fails as a whole.
    EXPECT_THROW(readTokenBalancesPage(401, page({})), EvmAnswerException);
    EXPECT_THROW(readTokenBalancesPage(200, "not json"), EvmAnswerException);
    EXPECT_THROW(readTokenBalancesPage(200, "[]"), EvmAnswerException);
    EXPECT_THROW(readTokenBalancesPage(200, R"({"result":{}})"), EvmAnswerException);

    // Details: the entry of the contract in any letter case, none for another or a failing one.
    const QByteArray details =
        QJsonDocument(
            QJsonArray{QJsonObject{{QStringLiteral("address"), QStringLiteral("0x") + QString(40, u'1')},
                                   {QStringLiteral("name"), QStringLiteral("Other")},
                                   {QStringLiteral("symbol"), QStringLiteral("OTH")},
                                   {QStringLiteral("decimals"), QStringLiteral("18")}},
                       QJsonObject{{QStringLiteral("address"), kContract},
                                   {QStringLiteral("name"), QStringLiteral("Fixture")},
                                   {QStringLiteral("symbol"), QStringLiteral("FIX")},
                                   {QStringLiteral("decimals"), QStringLiteral("6")}}})
            .toJson(QJsonDocument::Compact);
    const auto found = readTokenMetadata(200, details, upper);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->symbol, QStringLiteral("FIX"));
    EXPECT_EQ(found->decimals, 6);
    EXPECT_FALSE(readTokenMetadata(200, details, QStringLiteral("0x") + QString(40, u'2')));
    EXPECT_THROW(readTokenMetadata(500, details, kContract), EvmAnswerException);
    EXPECT_THROW(readTokenMetadata(200, "{}", kContract), EvmAnswerException);
}

namespace {

class TokenApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = EvmEndpoints::current();
        EvmEndpoints endpoints = m_saved;
        endpoints.tokenApiHost = api.host();
        endpoints.tokenApiKey = api.key();
        EvmEndpoints::replace(endpoints);
    }
    void TearDown() override { EvmEndpoints::replace(m_saved); }

    void setKey(const QString& key) {
        EvmEndpoints endpoints = EvmEndpoints::current();
        endpoints.tokenApiKey = key;
        EvmEndpoints::replace(endpoints);
    }

    FakeTokenApi api{QStringLiteral("token-key")};
    EvmEndpoints m_saved;
};

} // namespace

TEST_F(TokenApiTest, ReadsEveryPageOfAnAddressWithTheKey) {
    QJsonArray held;
    for (int i = 1; i <= 5; ++i)
        held.append(FakeTokenApi::holding(QStringLiteral("0x%1").arg(i, 40, 10, QChar(u'0')),
                                          QStringLiteral("T%1").arg(i), QStringLiteral("Token %1").arg(i), 6,
                                          QStringLiteral("100")));
    api.holdings[{QStringLiteral("polygon"), kOwner.toLower()}] = held;
    api.pageSize = 2;
    EVMChainClient client(137);
    const auto balances = runTask(client.fetchWalletTokensFromMoralis(kOwner, QStringLiteral("polygon")));
    ASSERT_EQ(balances.size(), 5);
    EXPECT_EQ(balances[4].symbol, QStringLiteral("T5"));
    ASSERT_EQ(api.requests.size(), 3u);
    for (const auto& request : api.requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.headers.value("x-api-key"), "token-key");
        const QUrl url(QString::fromUtf8(request.target));
        EXPECT_EQ(url.path(),
                  QStringLiteral("/api/v2.2/wallets/") + kOwner.toLower() + QStringLiteral("/tokens"));
        EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("chain")), QStringLiteral("polygon"));
    }
    EXPECT_EQ(
        QUrlQuery(QUrl(QString::fromUtf8(api.requests[2].target))).queryItemValue(QStringLiteral("cursor")),
        QStringLiteral("4"));

    // A refused key fails; so does a server failure.
    setKey(QStringLiteral("other"));
    EXPECT_THROW(runTask(client.fetchWalletTokensFromMoralis(kOwner, QStringLiteral("polygon"))),
                 EvmAnswerException);
    setKey(api.key());
    api.failure = FakeTokenApi::Failure{503, "{}"};
    EXPECT_THROW(runTask(client.fetchWalletTokensFromMoralis(kOwner, QStringLiteral("polygon"))),
                 EvmAnswerException);

    // Without a key nothing is asked.
    api.requests.clear();
    setKey(QStringLiteral(" "));
    EXPECT_TRUE(runTask(client.fetchWalletTokensFromMoralis(kOwner, QStringLiteral("polygon"))).isEmpty());
    EXPECT_EQ(runTask(client.getErc20TokenFromMoralis(kContract, QStringLiteral("polygon"))), nullptr);
    EXPECT_TRUE(api.requests.empty());
    EXPECT_EQ(api.connectionCount(), 5);
}

// Details come from the API where it knows the token; without it, and with no node, there are none.
TEST_F(TokenApiTest, TokenDetailsComeFromTheApiBeforeTheContract) {
    api.metadata[{QStringLiteral("eth"), kContract}] =
        QJsonObject{{QStringLiteral("address"), kContract},
                    {QStringLiteral("name"), QStringLiteral("Fixture Token")},
                    {QStringLiteral("symbol"), QStringLiteral("FIX")},
                    {QStringLiteral("decimals"), QStringLiteral("6")},
                    {QStringLiteral("logo"), QStringLiteral("https://cdn.test/fix.png")}};
    EVMChainClient client(1);
    const QString asTyped = QStringLiteral("0x00000000000000000000000000000000000C0DE1");
    const auto token = runTask(client.getErc20Token(asTyped, QStringLiteral("eth")));
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->contractAddress(), asTyped);
    EXPECT_EQ(token->name(), QStringLiteral("Fixture Token"));
    EXPECT_EQ(token->symbol(), QStringLiteral("FIX"));
    EXPECT_EQ(token->decimal(), 6);
    EXPECT_EQ(token->iconPath(), QStringLiteral("https://cdn.test/fix.png"));
    ASSERT_EQ(api.requests.size(), 1u);
    const QUrlQuery query(QUrl(QString::fromUtf8(api.requests[0].target)));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("addresses[0]")), kContract);

    // Another chain's name, or none: the contract is read, and with no node that gives nothing.
    EXPECT_EQ(runTask(client.getErc20Token(kContract, QStringLiteral("bsc"))), nullptr);
    EXPECT_EQ(api.requests.size(), 2u);
    EXPECT_EQ(runTask(client.getErc20Token(kContract)), nullptr);
    EXPECT_EQ(api.requests.size(), 2u);
}
