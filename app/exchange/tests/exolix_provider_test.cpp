#include "exchange/provider/exolix_exchange_provider.h"

#include "core_services/network_errors.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "run_task.h"
#include "swap_providers/fake_exolix.h"
#include "test_certificate.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeExolix;
using test::FakeSwapService;
using test::runTask;

const QString kKey = QStringLiteral("exolix-key-321");

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

class ExolixTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        fake.apiKey = kKey;
        ExchangeProviderLogger::clearLogs();
    }
    ExolixExchangeProvider client(std::chrono::milliseconds timeout = std::chrono::seconds(20),
                                  ExolixExchangeProvider::LightningResolver resolver = {}) {
        ExchangeEndpoints endpoints;
        endpoints.exolixHost = fake.url();
        endpoints.exolixApiKey = kKey;
        endpoints.requestTimeout = timeout;
        return ExolixExchangeProvider(endpoints, std::move(resolver));
    }
    TradeRequest request() {
        TradeRequest r;
        r.fromCurrency = c(currency_raw::zec);
        r.toCurrency = c(currency_raw::bch);
        r.toAddress = QStringLiteral("bitcoincash:qpayout");
        r.refundAddress = QStringLiteral("t1refund");
        r.fromAmount = QStringLiteral("2");
        r.toAmount = QStringLiteral("0.1");
        return r;
    }
    void expectNoKeyLogged() {
        EXPECT_FALSE(ExchangeProviderLogger::getLogsAsJson().contains(kKey.toUtf8()));
        EXPECT_FALSE(ExchangeProviderLogger::getLogsAsText().contains(kKey));
    }

    FakeExolix fake;
};

TEST_F(ExolixTest, RequestsInOrderAndTheirAnswers) {
    ExolixExchangeProvider s = client();
    EXPECT_TRUE(runTask(s.checkIsAvailable()));
    EXPECT_TRUE(fake.requests.isEmpty());
    const std::optional<Limits> fixed =
        runTask(s.fetchLimits(c(currency_raw::zec), c(currency_raw::usdttrc20), true));
    EXPECT_DOUBLE_EQ(*fixed->min, 0.01); // a numeric text
    EXPECT_DOUBLE_EQ(*fixed->max, 12);   // a whole number
    EXPECT_DOUBLE_EQ(runTask(s.fetchRate(c(currency_raw::zec), c(currency_raw::arb), 2, false, true)), 0.05);
    const Trade trade = runTask(s.createTrade(request(), false, true));
    TradeRequest unified = request();
    unified.fromCurrency = c(currency_raw::btc);
    unified.toCurrency = c(currency_raw::zec);
    unified.toAddress = QStringLiteral("u1") + QString(120, QLatin1Char('a'));
    unified.toAddressExtraId = QStringLiteral("memo");
    runTask(s.createTrade(unified, true, false));

    const QByteArray key = "apiToken=exolix-key-321";
    ASSERT_EQ(fake.requests.size(), 4);
    EXPECT_EQ(fake.requests[0].target,
              "/api/v2/rate?rateType=fixed&amount=1&" + key +
                  "&coinFrom=USDT&coinTo=ZEC-SHIELDED&networkFrom=TRX&networkTo=ZEC");
    EXPECT_EQ(fake.requests[1].target,
              "/api/v2/rate?coinFrom=ZEC-SHIELDED&coinTo=ARB&networkFrom=ZEC&networkTo=ARBITRUM"
              "&rateType=float&" +
                  key + "&withdrawalAmount=2.0");
    EXPECT_EQ(fake.requests[2].body,
              QByteArray(R"({"coinFrom":"ZEC-SHIELDED","coinTo":"BCH","networkFrom":"ZEC","networkTo":"BCH",)"
                         R"("withdrawalAddress":"qpayout","refundAddress":"t1refund","rateType":"float",)"
                         R"("apiToken":"exolix-key-321","amount":"2"})"));
    EXPECT_EQ(fake.requests[3].body,
              QByteArray(R"({"coinFrom":"BTC","coinTo":"ZEC-SHIELDED","networkFrom":"BTC","networkTo":"ZEC",)"
                         R"("withdrawalAddress":")") +
                  unified.toAddress.toUtf8() +
                  R"(","withdrawalExtraId":"memo","refundAddress":"t1refund","rateType":"fixed",)"
                  R"("apiToken":"exolix-key-321","withdrawalAmount":"0.1"})");
    EXPECT_EQ(fake.requests[2].target, QByteArray("/api/v2/transactions"));
    EXPECT_EQ(fake.requests[2].headers.value("content-type"), QByteArray("application/json"));

    EXPECT_EQ(trade.id, QStringLiteral("ex-1"));
    EXPECT_EQ(trade.from, c(currency_raw::zec)); // the request's, before the override
    EXPECT_EQ(trade.amount, QStringLiteral("2"));
    EXPECT_EQ(trade.receiveAmount, QStringLiteral("0.1")); // no "amountTo"
    EXPECT_EQ(trade.inputAddress, QStringLiteral("deposit-exolix"));
    EXPECT_EQ(trade.refundAddress, QStringLiteral("t1refund"));
    EXPECT_EQ(trade.stateRaw, QStringLiteral("created"));

    // A transparent receive address keeps ZEC.
    EXPECT_EQ(ExolixExchangeProvider::overrideTo(c(currency_raw::zec), QStringLiteral("t1abc")),
              c(currency_raw::zec));
    EXPECT_EQ(ExolixExchangeProvider::coinCode(*c(currency_raw::bttc)), QStringLiteral("BTT"));
    const ExchangeProviderLogEntry rate = ExchangeProviderLogger::logs().last();
    EXPECT_FALSE(
        rate.requestData.value(QStringLiteral("url")).toString().contains(QStringLiteral("apiToken")));
    expectNoKeyLogged();
}

TEST_F(ExolixTest, LimitsRetryOnceAtTheMinimum) {
    ExolixExchangeProvider s = client();
    fake.minimum = QStringLiteral("2");
    const std::optional<Limits> limits =
        runTask(s.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false));
    EXPECT_DOUBLE_EQ(*limits->min, 0.01);
    ASSERT_EQ(fake.requests.size(), 2);
    EXPECT_TRUE(fake.requests[1].target.startsWith("/api/v2/rate?rateType=float&amount=2&"));
    fake.alwaysBelowMinimum = true;
    try {
        runTask(s.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false));
        ADD_FAILURE();
    } catch (const ExchangeProviderResponseException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Failed to fetch limits after retrying."));
    }
    EXPECT_EQ(fake.requests.size(), 4);
    fake.forcedStatus = 422;
    try {
        runTask(s.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false));
        ADD_FAILURE();
    } catch (const ExchangeProviderResponseCodeException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error 422: forced failure"));
    }
    fake.forcedStatus = 503;
    EXPECT_THROW(runTask(s.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false)),
                 ExchangeProviderResponseCodeException);
    // A refused rate leaves two failure entries and answers 0.
    ExchangeProviderLogger::clearLogs();
    EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
    EXPECT_EQ(ExchangeProviderLogger::logs().size(), 2);
    fake.forcedStatus = 400;
    try {
        runTask(s.createTrade(request(), false, false));
        ADD_FAILURE();
    } catch (const ExchangeProviderResponseCodeException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("bad one, bad two"));
    }
    expectNoKeyLogged();
}

TEST_F(ExolixTest, TransactionStatesCurrenciesAndLightningAddresses) {
    const auto tx = [](const char* fromCode, const char* fromNet) {
        return QJsonObject{{"coinFrom", QJsonObject{{"coinCode", fromCode}, {"network", fromNet}}},
                           {"coinTo", QJsonObject{{"coinCode", "ARB"}, {"network", "ARBITRUM"}}},
                           {"depositAddress", "0xdep"},
                           {"withdrawalAddress", "0xout"},
                           {"amount", 2.5},
                           {"depositExtraId", QJsonValue()},
                           {"hashOut", QJsonObject{{"hash", "0xhash"}}}};
    };
    fake.transactions[QStringLiteral("a")] = tx("USDT", "ETH");
    fake.transactions[QStringLiteral("b")] = tx("ETH", "ETH");
    fake.ledger[QStringLiteral("a")] = {QStringLiteral("exchanging"), QStringLiteral("deleted"),
                                        QStringLiteral("error")};
    fake.ledger[QStringLiteral("b")] = {QStringLiteral("success")};
    ExolixExchangeProvider s = client();
    const Trade a = runTask(s.findTradeById(QStringLiteral("a")));
    EXPECT_EQ(fake.requests.last().target, QByteArray("/api/v2/transactions/a"));
    EXPECT_EQ(a.from, c(currency_raw::usdterc20));
    EXPECT_EQ(a.to, c(currency_raw::arb));
    EXPECT_EQ(a.amount, QStringLiteral("2.5"));
    EXPECT_EQ(a.outputTransaction, QStringLiteral("0xhash"));
    EXPECT_EQ(a.stateRaw, QStringLiteral("exchanging"));
    EXPECT_EQ(runTask(s.findTradeById(QStringLiteral("a"))).stateRaw, QStringLiteral("overdue"));
    EXPECT_EQ(runTask(s.findTradeById(QStringLiteral("a"))).stateRaw, QStringLiteral("overdue"));
    EXPECT_EQ(runTask(s.findTradeById(QStringLiteral("b"))).from, c(currency_raw::eth));
    EXPECT_THROW(runTask(s.findTradeById(QStringLiteral("nope"))), TradeNotFoundException);
    fake.transactions[QStringLiteral("c")] = tx("BTC", "BTC");
    fake.transactions[QStringLiteral("c")].remove(QStringLiteral("hashOut"));
    fake.ledger[QStringLiteral("c")] = {QStringLiteral("wait")};
    EXPECT_THROW(runTask(s.findTradeById(QStringLiteral("c"))), ExchangeProviderResponseException);
    fake.forcedStatus = 400;
    try {
        runTask(s.findTradeById(QStringLiteral("a")));
        ADD_FAILURE();
    } catch (const TradeNotFoundException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Trade a of Exolix not found. unknown id"));
    }

    // A Lightning address goes as the invoice the resolver gives.
    fake.forcedStatus.reset();
    QStringList resolved;
    ExolixExchangeProvider lightning =
        client(std::chrono::seconds(20), [&resolved](QString address) -> QCoro::Task<std::optional<QString>> {
            resolved << address;
            co_return QStringLiteral("lnbc1invoice");
        });
    TradeRequest r = request();
    r.toAddress = QStringLiteral("someone@example.com");
    runTask(lightning.createTrade(r, false, false));
    EXPECT_EQ(resolved, QStringList{QStringLiteral("someone@example.com")});
    EXPECT_TRUE(fake.requests.last().body.contains(R"("withdrawalAddress":"lnbc1invoice")"));
}

TEST_F(ExolixTest, HostileAnswersFailOrRateZeroAndAreNeverReadWhole) {
    fake.transactions[QStringLiteral("t")] = {
        {"coinFrom", QJsonObject{{"coinCode", "BTC"}, {"network", "BTC"}}},
        {"coinTo", QJsonObject{{"coinCode", "XMR"}, {"network", "XMR"}}},
        {"depositAddress", "d"},
        {"withdrawalAddress", "w"},
        {"amount", 1},
        {"hashOut", QJsonObject{}}};
    fake.ledger[QStringLiteral("t")] = {QStringLiteral("wait")};
    for (const FakeSwapService::Hostile hostile :
         {FakeSwapService::Hostile::notJson, FakeSwapService::Hostile::otherTypes,
          FakeSwapService::Hostile::missingMembers, FakeSwapService::Hostile::huge,
          FakeSwapService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        fake.hostile = hostile;
        ExolixExchangeProvider s = client(std::chrono::milliseconds(700));
        EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
        EXPECT_ANY_THROW(runTask(s.findTradeById(QStringLiteral("t"))));
        EXPECT_ANY_THROW(runTask(s.createTrade(request(), false, false)));
    }
    fake.hostile = FakeSwapService::Hostile::huge;
    EXPECT_THROW(runTask(client().findTradeById(QStringLiteral("t"))), ResponseTooLargeException);
    expectNoKeyLogged();
}

} // namespace
} // namespace qv
