#include "exchange/provider/simpleswap_exchange_provider.h"

#include "core_services/network_errors.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "run_task.h"
#include "swap_providers/fake_simpleswap.h"
#include "test_certificate.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeSimpleSwap;
using test::FakeSwapService;
using test::runTask;

const QString kKey = QStringLiteral("simple-key+/=9");

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

class SimpleSwapTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        fake.apiKey = kKey;
        fake.estimates[QStringLiteral("btc/xmr")] = QStringLiteral("0.5");
        fake.estimates[QStringLiteral("pol/matic")] = std::nullopt;
        ExchangeProviderLogger::clearLogs();
    }
    SimpleSwapExchangeProvider client(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        ExchangeEndpoints endpoints;
        endpoints.simpleSwapHost = fake.url();
        endpoints.simpleSwapApiKey = kKey;
        endpoints.requestTimeout = timeout;
        return SimpleSwapExchangeProvider(endpoints);
    }
    TradeRequest request(const QString& extraId = {}) {
        TradeRequest r;
        r.fromCurrency = c(currency_raw::bch);
        r.toCurrency = c(currency_raw::xmr);
        r.toAddress = QStringLiteral("4payout");
        r.refundAddress = QStringLiteral("bitcoincash:qrefund");
        r.fromAmount = QStringLiteral("2");
        r.toAmount = QStringLiteral("1");
        r.toAddressExtraId = extraId;
        return r;
    }
    void expectNoKeyLogged() {
        const QByteArray encoded = QUrl::toPercentEncoding(kKey);
        const QByteArray json = ExchangeProviderLogger::getLogsAsJson();
        EXPECT_FALSE(json.contains(kKey.toUtf8()));
        EXPECT_FALSE(json.contains(encoded));
        EXPECT_FALSE(ExchangeProviderLogger::getLogsAsText().contains(kKey));
        EXPECT_FALSE(ExchangeProviderLogger::getLogsAsText().contains(QString::fromUtf8(encoded)));
    }

    FakeSimpleSwap fake;
};

TEST_F(SimpleSwapTest, RequestsCarryTheKeyFirstAndTheParametersInOrder) {
    SimpleSwapExchangeProvider s = client();
    EXPECT_TRUE(runTask(s.checkIsAvailable()));
    const std::optional<Limits> limits =
        runTask(s.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), true));
    EXPECT_DOUBLE_EQ(*limits->min, 0.1);
    EXPECT_DOUBLE_EQ(*limits->max, 10);
    EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 0, false, false)), 0);
    EXPECT_DOUBLE_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 2, false, true)), 0.25);
    runTask(s.createTrade(request(), false, false));
    const QByteArray key = "api_key=simple-key%2B%2F%3D9";
    QList<QByteArray> targets;
    for (const auto& r : fake.requests)
        targets << r.method + ' ' + r.target;
    EXPECT_EQ(targets, (QList<QByteArray>{"GET /v1/get_estimated?" + key,
                                          "GET /v1/get_ranges?" + key +
                                              "&fixed=true&currency_from=btc&currency_to=xmr",
                                          "GET /v1/get_estimated?" + key +
                                              "&currency_from=btc&currency_to=xmr&amount=2.0&fixed=false",
                                          "POST /v1/create_exchange?" + key}));
    // The "bitcoincash:" prefix goes, no extra id is sent when there is none.
    EXPECT_EQ(fake.requests.last().body,
              QByteArray(R"({"currency_from":"bch","currency_to":"xmr","amount":"2","fixed":false,)"
                         R"("user_refund_address":"qrefund","address_to":"4payout"})"));
    EXPECT_EQ(fake.requests.last().headers.value("content-type"), QByteArray("application/json"));
    runTask(s.createTrade(request(QStringLiteral("77")), true, true));
    EXPECT_TRUE(fake.requests.last().body.endsWith(R"("fixed":true,"user_refund_address":"qrefund",)"
                                                   R"("address_to":"4payout","extra_id_to":"77"})"));

    const ExchangeProviderLogEntry rate = ExchangeProviderLogger::logs().at(2);
    EXPECT_EQ(rate.function, QStringLiteral("fetchRate"));
    EXPECT_EQ(rate.requestData.value(QStringLiteral("url")).toString(),
              fake.url() + QStringLiteral(
                               "/v1/get_estimated?currency_from=btc&currency_to=xmr&amount=2.0&fixed=false"));
    EXPECT_FALSE(
        rate.requestData.value(QStringLiteral("params")).toMap().contains(QStringLiteral("api_key")));
    expectNoKeyLogged();
}

TEST_F(SimpleSwapTest, AnswersAndTheirEdgeCases) {
    SimpleSwapExchangeProvider s = client();
    // MATIC, the Ethereum token, is "pol"; POL, Polygon's own coin, is "matic". A null estimate is 0.
    EXPECT_EQ(SimpleSwapExchangeProvider::currencyCode(*c(currency_raw::matic)), QStringLiteral("pol"));
    EXPECT_EQ(SimpleSwapExchangeProvider::currencyCode(*c(currency_raw::maticpoly)), QStringLiteral("matic"));
    EXPECT_EQ(SimpleSwapExchangeProvider::currencyCode(*c(currency_raw::usdcsol)), QStringLiteral("usdcspl"));
    EXPECT_EQ(SimpleSwapExchangeProvider::currencyCode(*c(currency_raw::bnb)), QStringLiteral("bsc"));
    EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::matic), c(currency_raw::maticpoly), 1, false, false)), 0);
    ASSERT_EQ(ExchangeProviderLogger::logs().size(), 1);
    EXPECT_EQ(ExchangeProviderLogger::logs().first().error, QStringLiteral("Null response body"));
    EXPECT_EQ(SimpleSwapExchangeProvider::normalizeAddress(QStringLiteral("qqabc")), QStringLiteral("qqabc"));

    const Trade created = runTask(s.createTrade(request(), false, true));
    EXPECT_EQ(created.id, QStringLiteral("sw-1"));
    EXPECT_EQ(created.amount, QStringLiteral("2"));
    EXPECT_EQ(created.receiveAmount, QStringLiteral("0.95"));
    EXPECT_EQ(created.inputAddress, QStringLiteral("deposit-simpleswap"));
    EXPECT_EQ(created.refundAddress, QStringLiteral("qrefund"));
    EXPECT_EQ(created.extraId, std::nullopt);
    EXPECT_EQ(created.stateRaw, QStringLiteral("created"));
    EXPECT_EQ(&created.provider(), &ExchangeProviderDescription::simpleSwap());
    TradeRequest bad = request();
    bad.toAddress.clear();
    try {
        runTask(s.createTrade(bad, false, false));
        ADD_FAILURE();
    } catch (const TradeNotCreatedException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Trade for SimpleSwap is not created. Invalid address"));
    }

    fake.exchanges[QStringLiteral("ex 1")] = {{"currency_from", "btc"},   {"currency_to", "xmr"},
                                              {"address_from", "bc1qin"}, {"address_to", "4out"},
                                              {"extra_id_from", "m"},     {"expected_amount", 2}};
    fake.exchanges[QStringLiteral("ex2")] = {{"currency_from", "nosuch"},
                                             {"currency_to", "xmr"},
                                             {"address_from", "bc1qin"},
                                             {"address_to", "4out"}};
    fake.ledger[QStringLiteral("ex 1")] = {QStringLiteral("confirming"), QStringLiteral("finished")};
    fake.ledger[QStringLiteral("ex2")] = {QStringLiteral("waiting")};
    const Trade first = runTask(s.findTradeById(QStringLiteral("ex 1")));
    EXPECT_TRUE(fake.requests.last().target.endsWith("&id=ex%201"));
    EXPECT_EQ(first.stateRaw, QStringLiteral("confirming"));
    EXPECT_EQ(runTask(s.findTradeById(QStringLiteral("ex 1"))).stateRaw, QStringLiteral("finished"));
    EXPECT_EQ(first.amount, QStringLiteral("2"));
    EXPECT_EQ(first.from, c(currency_raw::btc));
    EXPECT_EQ(first.extraId, QStringLiteral("m"));
    const Trade second = runTask(s.findTradeById(QStringLiteral("ex2")));
    EXPECT_EQ(second.amount, QStringLiteral("null"));
    EXPECT_EQ(second.from, nullptr);
    EXPECT_THROW(runTask(s.findTradeById(QStringLiteral("unknown"))), TradeNotFoundException);

    // Availability: only 403 says no.
    fake.forcedStatus = 500;
    EXPECT_TRUE(runTask(s.checkIsAvailable()));
    try {
        runTask(s.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false));
        ADD_FAILURE();
    } catch (const ExchangeProviderResponseCodeException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("forced failure"));
    }
    fake.forcedStatus = 403;
    EXPECT_FALSE(runTask(s.checkIsAvailable()));
    EXPECT_THROW(runTask(s.findTradeById(QStringLiteral("ex2"))), ExchangeProviderResponseCodeException);
    fake.forcedStatus = 400;
    EXPECT_THROW(runTask(s.findTradeById(QStringLiteral("ex2"))), ExchangeProviderResponseCodeException);
    EXPECT_THROW(runTask(s.createTrade(request(), false, false)), TradeNotCreatedException);
    // A limit given as a number is refused.
    fake.forcedStatus.reset();
    fake.ranges = {{QStringLiteral("min"), 0.1}};
    EXPECT_THROW(runTask(s.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false)),
                 ExchangeProviderResponseException);
    expectNoKeyLogged();
}

TEST_F(SimpleSwapTest, HostileAnswersFailOrRateZeroAndAreNeverReadWhole) {
    fake.exchanges[QStringLiteral("e")] = {
        {"currency_from", "btc"}, {"currency_to", "xmr"}, {"address_from", "bc1qin"}, {"address_to", "4out"}};
    fake.ledger[QStringLiteral("e")] = {QStringLiteral("waiting")};
    for (const FakeSwapService::Hostile hostile :
         {FakeSwapService::Hostile::notJson, FakeSwapService::Hostile::otherTypes,
          FakeSwapService::Hostile::missingMembers, FakeSwapService::Hostile::huge,
          FakeSwapService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        fake.hostile = hostile;
        SimpleSwapExchangeProvider s = client(std::chrono::milliseconds(700));
        EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
        EXPECT_ANY_THROW(runTask(s.findTradeById(QStringLiteral("e"))));
        EXPECT_ANY_THROW(runTask(s.createTrade(request(), false, false)));
    }
    fake.hostile = FakeSwapService::Hostile::huge;
    EXPECT_THROW(runTask(client().findTradeById(QStringLiteral("e"))), ResponseTooLargeException);
    expectNoKeyLogged();
}

} // namespace
} // namespace qv
