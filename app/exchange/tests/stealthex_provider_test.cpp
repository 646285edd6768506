#include "exchange/provider/stealthex_exchange_provider.h"

#include "core_services/network_errors.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "run_task.h"
#include "swap_providers/fake_stealthex.h"
#include "test_certificate.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeStealthEx;
using test::FakeSwapService;
using test::runTask;

const QString kKey = QStringLiteral("stealth-key-555");

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

class StealthExTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        fake.apiKey = kKey;
        ExchangeProviderLogger::clearLogs();
    }
    StealthExExchangeProvider client(std::chrono::milliseconds timeout = std::chrono::seconds(20),
                                     const QString& fee = {}) {
        ExchangeEndpoints endpoints;
        endpoints.stealthExHost = fake.url();
        endpoints.stealthExApiKey = kKey;
        endpoints.stealthExAdditionalFeePercent = fee;
        endpoints.requestTimeout = timeout;
        return StealthExExchangeProvider(endpoints);
    }
    TradeRequest request(const QString& extraId = {}) {
        TradeRequest r;
        r.fromCurrency = c(currency_raw::usdterc20);
        r.toCurrency = c(currency_raw::bch);
        r.toAddress = QStringLiteral("bitcoincash:qpayout");
        r.refundAddress = QStringLiteral("0xrefund");
        r.fromAmount = QStringLiteral("2");
        r.toAmount = QStringLiteral("0.75");
        r.toAddressExtraId = extraId;
        return r;
    }
    void expectNoKeyLogged() {
        EXPECT_FALSE(ExchangeProviderLogger::getLogsAsJson().contains(kKey.toUtf8()));
        EXPECT_FALSE(ExchangeProviderLogger::getLogsAsText().contains(kKey));
    }

    FakeStealthEx fake;
};

TEST_F(StealthExTest, RoutesBodiesAndAnswers) {
    StealthExExchangeProvider s = client(std::chrono::seconds(20), QStringLiteral("0.5"));
    EXPECT_EQ(s.title(), QStringLiteral("StealthEX"));
    EXPECT_FALSE(s.isAvailable());
    EXPECT_FALSE(runTask(s.checkIsAvailable()));
    EXPECT_TRUE(fake.requests.isEmpty());

    const std::optional<Limits> fixed =
        runTask(s.fetchLimits(c(currency_raw::btc), c(currency_raw::arb), true));
    EXPECT_DOUBLE_EQ(*fixed->min, 0.001);
    EXPECT_DOUBLE_EQ(*fixed->max, 3.5);
    runTask(s.fetchLimits(c(currency_raw::btc), c(currency_raw::maticpoly), false));
    EXPECT_DOUBLE_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 2, false, false)), 0.25);
    EXPECT_DOUBLE_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 2, true, true)), 4);
    const Trade floating = runTask(s.createTrade(request(), false, true));
    const Trade quoted = runTask(s.createTrade(request(QStringLiteral("tag-1")), true, false));

    const struct {
        const char* target;
        const char* body;
    } expected[] = {
        {"/v4/rates/range",
         R"({"route":{"from":{"symbol":"arb","network":"arbitrum"},"to":{"symbol":"btc",)"
         R"("network":"mainnet"}},"estimation":"reversed","rate":"fixed","additional_fee_percent":0.5})"},
        {"/v4/rates/range",
         R"({"route":{"from":{"symbol":"btc","network":"mainnet"},"to":{"symbol":"pol",)"
         R"("network":"mainnet"}},"estimation":"direct","rate":"floating","additional_fee_percent":0.5})"},
        {"/v4/rates/estimated-amount",
         R"({"route":{"from":{"symbol":"btc","network":"mainnet"},"to":{"symbol":"xmr","network":"mainnet"}},)"
         R"("estimation":"direct","rate":"floating","amount":2,"additional_fee_percent":0.5})"},
        {"/v4/rates/estimated-amount",
         R"({"route":{"from":{"symbol":"btc","network":"mainnet"},"to":{"symbol":"xmr","network":"mainnet"}},)"
         R"("estimation":"reversed","rate":"fixed","amount":2,"additional_fee_percent":0.5})"},
        {"/v4/exchanges", R"({"route":{"from":{"symbol":"usdt","network":"eth"},"to":{"symbol":"bch",)"
                          R"("network":"mainnet"}},"estimation":"direct","rate":"floating","amount":2,)"
                          R"("address":"qpayout","refund_address":"0xrefund","additional_fee_percent":0.5})"},
        {"/v4/rates/estimated-amount",
         R"({"route":{"from":{"symbol":"usdt","network":"eth"},"to":{"symbol":"bch","network":"mainnet"}},)"
         R"("estimation":"reversed","rate":"fixed","amount":0.75,"additional_fee_percent":0.5})"},
        {"/v4/exchanges",
         R"({"route":{"from":{"symbol":"usdt","network":"eth"},"to":{"symbol":"bch",)"
         R"("network":"mainnet"}},"estimation":"reversed","rate":"fixed","rate_id":"rate-9",)"
         R"("amount":0.75,"address":"qpayout","extra_id":"tag-1","refund_address":"0xrefund",)"
         R"("additional_fee_percent":0.5})"},
    };
    ASSERT_EQ(fake.requests.size(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fake.requests[i].method, QByteArray("POST"));
        EXPECT_EQ(fake.requests[i].target, QByteArray(expected[i].target));
        EXPECT_EQ(fake.requests[i].body, QByteArray(expected[i].body));
        EXPECT_EQ(fake.requests[i].headers.value("content-type"), QByteArray("application/json"));
    }

    EXPECT_EQ(floating.id, QStringLiteral("sx-1"));
    EXPECT_EQ(floating.from, c(currency_raw::usdterc20));
    EXPECT_EQ(floating.to, c(currency_raw::bch));
    EXPECT_EQ(floating.amount, QStringLiteral("2.0"));
    EXPECT_EQ(floating.receiveAmount, QStringLiteral("0.75"));
    EXPECT_EQ(floating.inputAddress, QStringLiteral("deposit-stealthex"));
    EXPECT_EQ(floating.stateRaw, QStringLiteral("waiting"));
    EXPECT_EQ(floating.createdAt->toMSecsSinceEpoch(),
              QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate).toMSecsSinceEpoch());
    EXPECT_NEAR(double(QDateTime::currentDateTime().secsTo(*floating.expiredAt)), 300.0, 5.0);
    EXPECT_EQ(quoted.expiredAt->toMSecsSinceEpoch(),
              QDateTime::fromString(QStringLiteral("2026-03-01T12:10:00Z"), Qt::ISODate).toMSecsSinceEpoch());
    EXPECT_EQ(quoted.toAddressExtraId, QStringLiteral("tag-1"));

    // Without a fee setting the fee is null.
    runTask(client().fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false));
    EXPECT_TRUE(fake.requests.last().body.endsWith(R"("additional_fee_percent":null})"));
    expectNoKeyLogged();
}

TEST_F(StealthExTest, EstimatesStatesAndFailures) {
    StealthExExchangeProvider s = client();
    // A whole number is no estimate; nor is 0.
    for (const QByteArray& estimate : {QByteArray(R"({"estimated_amount":5,"rate":null})"),
                                       QByteArray(R"({"estimated_amount":0.0,"rate":null})"),
                                       QByteArray(R"({"estimated_amount":null})")}) {
        SCOPED_TRACE(estimate.constData());
        ExchangeProviderLogger::clearLogs();
        fake.estimate = estimate;
        EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
        ASSERT_EQ(ExchangeProviderLogger::logs().size(), 1);
        EXPECT_EQ(ExchangeProviderLogger::logs().first().error,
                  QStringLiteral("Invalid estimated amount: 0.0"));
    }
    // Fixed-rate trades need a quoted rate id.
    EXPECT_THROW(runTask(s.createTrade(request(), true, false)), TradeNotCreatedException);
    fake.estimate = R"({"estimated_amount":1.5e0})";
    EXPECT_DOUBLE_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 3, false, false)), 0.5);

    fake.exchanges[QStringLiteral("x 1")] = {
        {"created_at", "2026-03-01T11:00:00.000Z"},
        {"refund_address", "0xr"},
        {"deposit", QJsonObject{{"symbol", "usdt"},
                                {"network", "eth"},
                                {"address", "0xd"},
                                {"amount", "10"},
                                {"extra_id", QJsonValue()}}},
        {"withdrawal",
         QJsonObject{{"symbol", "btc"}, {"network", "mainnet"}, {"address", "bc1qw"}, {"amount", 0.01}}}};
    fake.ledger[QStringLiteral("x 1")] = {QStringLiteral("sending"), QStringLiteral("refunded")};
    const Trade first = runTask(s.findTradeById(QStringLiteral("x 1")));
    EXPECT_EQ(fake.requests.last().method, QByteArray("GET"));
    EXPECT_EQ(fake.requests.last().target, QByteArray("/v4/exchanges/x%201"));
    EXPECT_EQ(first.id, QStringLiteral("x 1"));
    EXPECT_EQ(first.from, c(currency_raw::usdterc20));
    EXPECT_EQ(first.to, c(currency_raw::btc)); // "mainnet" is no tag
    EXPECT_EQ(first.amount, QStringLiteral("10.0"));
    EXPECT_EQ(first.receiveAmount, QStringLiteral("0.01"));
    EXPECT_EQ(first.stateRaw, QStringLiteral("sending"));
    EXPECT_EQ(first.isRefund, false);
    EXPECT_TRUE(first.createdAt);
    EXPECT_EQ(runTask(s.findTradeById(QStringLiteral("x 1"))).isRefund, true);
    fake.exchanges[QStringLiteral("undated")] = fake.exchanges[QStringLiteral("x 1")];
    fake.exchanges[QStringLiteral("undated")].remove(QStringLiteral("created_at"));
    EXPECT_THROW(runTask(s.findTradeById(QStringLiteral("undated"))), ExchangeProviderResponseException);
    try {
        runTask(s.findTradeById(QStringLiteral("nope")));
        ADD_FAILURE();
    } catch (const ExchangeProviderResponseCodeException& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("StealthEx fetch trade failed: {\"err\":{\"details\":\"Exchange not found\"}}"));
    }

    TradeRequest bad = request();
    bad.toAddress.clear();
    ExchangeProviderLogger::clearLogs();
    EXPECT_THROW(runTask(s.createTrade(bad, false, false)), TradeNotCreatedException);
    ASSERT_EQ(ExchangeProviderLogger::logs().size(), 2);
    EXPECT_TRUE(ExchangeProviderLogger::logs().at(1).error->startsWith(
        QStringLiteral("StealthEx create trade failed: ")));
    fake.forcedStatus = 500;
    try {
        runTask(s.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false));
        ADD_FAILURE();
    } catch (const ExchangeProviderResponseException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("StealthEx failed to fetch limits"));
    }
    EXPECT_EQ(StealthExExchangeProvider::symbolOf(*c(currency_raw::usdcepoly)), QStringLiteral("usdce"));
    expectNoKeyLogged();
}

TEST_F(StealthExTest, HostileAnswersFailOrRateZeroAndAreNeverReadWhole) {
    fake.exchanges[QStringLiteral("e")] = {
        {"created_at", "2026-03-01T11:00:00.000Z"},
        {"deposit",
         QJsonObject{{"symbol", "btc"}, {"network", "mainnet"}, {"address", "d"}, {"amount", 1.5}}},
        {"withdrawal",
         QJsonObject{{"symbol", "xmr"}, {"network", "mainnet"}, {"address", "w"}, {"amount", 2.5}}}};
    fake.ledger[QStringLiteral("e")] = {QStringLiteral("waiting")};
    for (const FakeSwapService::Hostile hostile :
         {FakeSwapService::Hostile::notJson, FakeSwapService::Hostile::otherTypes,
          FakeSwapService::Hostile::missingMembers, FakeSwapService::Hostile::huge,
          FakeSwapService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        fake.hostile = hostile;
        StealthExExchangeProvider s = client(std::chrono::milliseconds(700));
        EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
        EXPECT_ANY_THROW(runTask(s.findTradeById(QStringLiteral("e"))));
        EXPECT_THROW(runTask(s.createTrade(request(), false, false)), TradeNotCreatedException);
    }
    fake.hostile = FakeSwapService::Hostile::huge;
    EXPECT_THROW(runTask(client().findTradeById(QStringLiteral("e"))), ResponseTooLargeException);
    expectNoKeyLogged();
}

} // namespace
} // namespace qv
