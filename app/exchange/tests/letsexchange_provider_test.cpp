#include "exchange/provider/letsexchange_exchange_provider.h"

#include "core_services/network_errors.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "run_task.h"
#include "swap_providers/fake_letsexchange.h"
#include "test_certificate.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeLetsExchange;
using test::FakeSwapService;
using test::runTask;

const QString kKey = QStringLiteral("lets-key-777");
const QString kAffiliate = QStringLiteral("lets-aff-888");

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

class LetsExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        fake.apiKey = kKey;
        ExchangeProviderLogger::clearLogs();
    }
    LetsExchangeExchangeProvider client(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        ExchangeEndpoints endpoints;
        endpoints.letsExchangeHost = fake.url();
        endpoints.letsExchangeApiKey = kKey;
        endpoints.letsExchangeAffiliateId = kAffiliate;
        endpoints.requestTimeout = timeout;
        return LetsExchangeExchangeProvider(endpoints);
    }
    TradeRequest request() {
        TradeRequest r;
        r.fromCurrency = c(currency_raw::usdttrc20);
        r.toCurrency = c(currency_raw::bch);
        r.toAddress = QStringLiteral("bitcoincash:qpayout");
        r.refundAddress = QStringLiteral("TRefund");
        r.fromAmount = QStringLiteral("100");
        r.toAmount = QStringLiteral("0.3");
        return r;
    }
    void expectNoSecretLogged() {
        for (const QString& secret : {kKey, kAffiliate}) {
            EXPECT_FALSE(ExchangeProviderLogger::getLogsAsJson().contains(secret.toUtf8()));
            EXPECT_FALSE(ExchangeProviderLogger::getLogsAsText().contains(secret));
        }
    }

    FakeLetsExchange fake;
};

TEST_F(LetsExchangeTest, InfoAndTransactionRequests) {
    LetsExchangeExchangeProvider s = client();
    EXPECT_TRUE(runTask(s.checkIsAvailable()));
    EXPECT_TRUE(fake.requests.isEmpty());

    const std::optional<Limits> limits =
        runTask(s.fetchLimits(c(currency_raw::usdttrc20), c(currency_raw::arb), false));
    EXPECT_DOUBLE_EQ(*limits->min, 0.01);
    EXPECT_DOUBLE_EQ(*limits->max, 5);
    EXPECT_DOUBLE_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::usdterc20), 2, false, false)),
                     75);
    EXPECT_DOUBLE_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::usdterc20), 300, true, true)),
                     2);
    const Trade floating = runTask(s.createTrade(request(), false, true));
    const Trade fixed = runTask(s.createTrade(request(), true, false));

    const struct {
        const char* target;
        const char* body;
    } expected[] = {
        {"/api/v1/info",
         R"({"from":"USDT","to":"ARB","network_from":"TRC20","network_to":"ARBITRUM","amount":"1",)"
         R"("affiliate_id":"lets-aff-888","float":"true"})"},
        {"/api/v1/info",
         R"({"from":"BTC","to":"USDT","network_from":"BTC","network_to":"ERC20","amount":"2.0",)"
         R"("affiliate_id":"lets-aff-888","float":"true"})"},
        {"/api/v1/info-revert", R"({"from":"BTC","to":"USDT","network_from":"BTC","network_to":"ERC20",)"
                                R"("amount":"300.0","affiliate_id":"lets-aff-888","float":"false"})"},
        {"/api/v1/info",
         R"({"from":"USDT","to":"BCH","network_from":"TRC20","network_to":"BCH","amount":"100",)"
         R"("affiliate_id":"lets-aff-888","float":"true"})"},
        {"/api/v1/transaction",
         R"({"coin_from":"USDT","coin_to":"BCH","deposit_amount":"100","withdrawal":"qpayout",)"
         R"("withdrawal_extra_id":"","return":"TRefund","rate_id":"rate-42","network_from":"TRC20",)"
         R"("network_to":"BCH","affiliate_id":"lets-aff-888","float":"true"})"},
        {"/api/v1/info-revert", R"({"from":"USDT","to":"BCH","network_from":"TRC20","network_to":"BCH",)"
                                R"("amount":"0.3","affiliate_id":"lets-aff-888","float":"false"})"},
        {"/api/v1/transaction-revert",
         R"({"coin_from":"USDT","coin_to":"BCH","withdrawal":"qpayout","withdrawal_amount":"0.3",)"
         R"("withdrawal_extra_id":"","return":"TRefund","rate_id":"rate-42","network_from":"TRC20",)"
         R"("network_to":"BCH","affiliate_id":"lets-aff-888","float":"false"})"},
    };
    ASSERT_EQ(fake.requests.size(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fake.requests[i].method, QByteArray("POST"));
        EXPECT_EQ(fake.requests[i].target, QByteArray(expected[i].target));
        EXPECT_EQ(fake.requests[i].body, QByteArray(expected[i].body));
        EXPECT_EQ(fake.requests[i].headers.value("content-type"), QByteArray("application/json"));
        EXPECT_EQ(fake.requests[i].headers.value("accept"), QByteArray("application/json"));
    }

    EXPECT_EQ(floating.id, QStringLiteral("le-1"));
    EXPECT_EQ(floating.from, c(currency_raw::usdttrc20)); // the request's tagged USDT
    EXPECT_EQ(floating.to, c(currency_raw::bch));
    EXPECT_EQ(floating.amount, QStringLiteral("100"));
    EXPECT_EQ(floating.receiveAmount, QStringLiteral("3"));
    EXPECT_EQ(floating.inputAddress, QStringLiteral("deposit-letsexchange"));
    EXPECT_EQ(floating.payoutAddress, QStringLiteral("qpayout"));
    EXPECT_EQ(floating.stateRaw, QStringLiteral("wait"));
    EXPECT_EQ(floating.createdAt->secsTo(*floating.expiredAt), 30 * 60); // whatever the service says
    EXPECT_EQ(fixed.amount, QStringLiteral("0.02"));
    EXPECT_EQ(fixed.receiveAmount, QStringLiteral("0.3"));
    expectNoSecretLogged();
}

TEST_F(LetsExchangeTest, RatesStatesAndFailures) {
    LetsExchangeExchangeProvider s = client();
    // "0" and a text that is no number give 0 silently; a number is another type, logged.
    fake.info.insert(QStringLiteral("amount"), QStringLiteral("0"));
    EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
    fake.info.insert(QStringLiteral("amount"), QStringLiteral("n/a"));
    EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
    EXPECT_TRUE(ExchangeProviderLogger::logs().isEmpty());
    fake.info.insert(QStringLiteral("amount"), 150);
    EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
    ASSERT_EQ(ExchangeProviderLogger::logs().size(), 1);
    EXPECT_FALSE(ExchangeProviderLogger::logs().first().isSuccess);
    EXPECT_EQ(
        ExchangeProviderLogger::logs().first().requestData.value(QStringLiteral("networkFrom")).toString(),
        QStringLiteral("BTC"));

    fake.transactions[QStringLiteral("t1")] = {{"coin_from", "USDT"},
                                               {"coin_from_network", "ERC20"},
                                               {"coin_to", "BTC"},
                                               {"coin_to_network", "BTC"},
                                               {"deposit", "0xdeposit"},
                                               {"deposit_amount", "10"},
                                               {"deposit_extra_id", QJsonValue()},
                                               {"withdrawal", "bc1qout"},
                                               {"withdrawal_amount", "0.0001"},
                                               {"return", "0xrefund"}};
    fake.ledger[QStringLiteral("t1")] = {QStringLiteral("confirmation"), QStringLiteral("refund")};
    const Trade first = runTask(s.findTradeById(QStringLiteral("t1")));
    EXPECT_EQ(fake.requests.last().method, QByteArray("GET"));
    EXPECT_EQ(fake.requests.last().target, QByteArray("/api/v1/transaction/t1"));
    EXPECT_EQ(first.from, c(currency_raw::usdterc20));
    EXPECT_EQ(first.to, c(currency_raw::btc));
    EXPECT_EQ(first.stateRaw, QStringLiteral("confirmation"));
    EXPECT_EQ(first.isRefund, false);
    EXPECT_FALSE(first.createdAt);
    EXPECT_EQ(first.refundAddress, QStringLiteral("0xrefund"));
    const Trade refunded = runTask(s.findTradeById(QStringLiteral("t1")));
    EXPECT_EQ(refunded.isRefund, true);
    try {
        runTask(s.findTradeById(QStringLiteral("nope")));
        ADD_FAILURE();
    } catch (const ExchangeProviderResponseCodeException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("LetsExchange fetch trade failed: {\"error\":\"Transaction not found\"}"));
    }

    TradeRequest bad = request();
    bad.toAddress.clear();
    ExchangeProviderLogger::clearLogs();
    try {
        runTask(s.createTrade(bad, false, false));
        ADD_FAILURE();
    } catch (const TradeNotCreatedException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Trade for LetsExchange is not created. "));
    }
    ASSERT_EQ(ExchangeProviderLogger::logs().size(), 2);
    EXPECT_TRUE(ExchangeProviderLogger::logs().at(1).error->startsWith(
        QStringLiteral("LetsExchange create trade failed: ")));
    EXPECT_FALSE(ExchangeProviderLogger::logs().at(0).requestData.contains(QStringLiteral("tradeParams")));

    fake.forcedStatus = 500;
    try {
        runTask(s.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false));
        ADD_FAILURE();
    } catch (const ExchangeProviderResponseException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Failed to fetch limits"));
    }
    EXPECT_EQ(LetsExchangeExchangeProvider::normalizeBchAddress(QStringLiteral("qplain")),
              QStringLiteral("qplain"));
    EXPECT_EQ(LetsExchangeExchangeProvider::normalizeNetworkType(QStringLiteral("arbitrum")),
              QStringLiteral("ARB"));
    expectNoSecretLogged();
}

TEST_F(LetsExchangeTest, HostileAnswersFailOrRateZeroAndAreNeverReadWhole) {
    fake.transactions[QStringLiteral("t")] = {
        {"coin_from", "BTC"}, {"coin_to", "XMR"},         {"deposit", "d"}, {"deposit_amount", "1"},
        {"withdrawal", "w"},  {"withdrawal_amount", "2"}, {"return", "r"}};
    fake.ledger[QStringLiteral("t")] = {QStringLiteral("wait")};
    for (const FakeSwapService::Hostile hostile :
         {FakeSwapService::Hostile::notJson, FakeSwapService::Hostile::otherTypes,
          FakeSwapService::Hostile::missingMembers, FakeSwapService::Hostile::huge,
          FakeSwapService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        fake.hostile = hostile;
        LetsExchangeExchangeProvider s = client(std::chrono::milliseconds(700));
        EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
        EXPECT_ANY_THROW(runTask(s.findTradeById(QStringLiteral("t"))));
        EXPECT_THROW(runTask(s.createTrade(request(), false, false)), TradeNotCreatedException);
    }
    fake.hostile = FakeSwapService::Hostile::huge;
    EXPECT_THROW(runTask(client().findTradeById(QStringLiteral("t"))), ResponseTooLargeException);
    expectNoSecretLogged();
}

} // namespace
} // namespace qv
