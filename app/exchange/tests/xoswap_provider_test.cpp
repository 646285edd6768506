#include "exchange/provider/xoswap_exchange_provider.h"

#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "run_task.h"
#include "swap_providers/fake_xoswap.h"
#include "test_certificate.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace qv {
namespace {

using test::FakeSwapService;
using test::FakeXOSwap;
using test::runTask;

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

QJsonObject rate(const QJsonValue& amount, const QJsonValue& minerFee, const QJsonValue& min,
                 const QJsonValue& max) {
    const auto v = [](const QJsonValue& x) { return QJsonObject{{"value", x}}; };
    return {{"amount", v(amount)}, {"minerFee", v(minerFee)}, {"min", v(min)}, {"max", v(max)}};
}

class XOSwapTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        ExchangeProviderLogger::clearLogs();
        // A symbol is compared after its clean-up: "usdc.e" stands for a title USDCE, never for USDC.
        fake.assets[QStringLiteral("matic")] =
            QJsonArray{QJsonObject{{"id", "USDCEmatic0a883d9b"}, {"symbol", "usdc.e"}},
                       QJsonObject{{"id", "USDCmatic0a883d9b"}, {"symbol", "USDC"}},
                       QJsonObject{{"id", "USDCmatic86e249c1"}, {"symbol", "USDC"}}};
        // Receiving 9: the first needs a deposit of 1.0, the second of 0.9.
        fake.rates[QStringLiteral("BTC_XMR")] =
            QJsonArray{rate("10", "1", "0.4", "2"), rate(12, QStringLiteral("1.8"), 0.5, 3)};
        fake.rates[QStringLiteral("USDCmatic0a883d9b_BTC")] = QJsonArray{rate("0.00002", "0", "10", "1000")};
    }
    XOSwapExchangeProvider client(std::chrono::milliseconds timeout = std::chrono::seconds(20),
                                  const QString& version = QStringLiteral("9.8.7")) {
        ExchangeEndpoints endpoints;
        endpoints.xoSwapHost = fake.url();
        endpoints.appVersion = version;
        endpoints.requestTimeout = timeout;
        return XOSwapExchangeProvider(endpoints);
    }
    static TradeRequest request(int from = currency_raw::btc, int to = currency_raw::xmr,
                                const QString& extraId = {}) {
        TradeRequest r;
        r.fromCurrency = c(from);
        r.toCurrency = c(to);
        r.toAddress = QStringLiteral("4payoutaddress");
        r.refundAddress = QStringLiteral("bc1qrefund");
        r.fromAmount = QStringLiteral("0.9");
        r.toAmount = QStringLiteral("9");
        r.toAddressExtraId = extraId;
        return r;
    }

    FakeXOSwap fake;
};

TEST_F(XOSwapTest, RequestsAndHeaders) {
    XOSwapExchangeProvider x = client();
    EXPECT_EQ(x.title(), QStringLiteral("XOSwap"));
    EXPECT_TRUE(x.supportsFixedRate());
    EXPECT_TRUE(x.supportsReceiveExtraId());
    EXPECT_TRUE(runTask(x.checkIsAvailable()));
    EXPECT_TRUE(fake.requests.isEmpty());

    const std::optional<Limits> limits =
        runTask(x.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false));
    EXPECT_DOUBLE_EQ(*limits->min, 0.4);
    EXPECT_DOUBLE_EQ(*limits->max, 3);
    EXPECT_DOUBLE_EQ(runTask(x.fetchRate(c(currency_raw::usdcpoly), c(currency_raw::btc), 50, false, false)),
                     0.00002);
    // A title with a point never matches a cleaned symbol; a tag the service has no network for is
    // never searched.
    EXPECT_EQ(runTask(x.fetchRate(c(currency_raw::usdcepoly), c(currency_raw::btc), 50, false, false)), 0);
    EXPECT_EQ(runTask(x.fetchRate(c(currency_raw::btcln), c(currency_raw::xmr), 1, false, false)), 0);
    runTask(x.createTrade(request(), false, true));
    runTask(x.createTrade(request(currency_raw::btc, currency_raw::xrp, QStringLiteral("778")), true, false));
    runTask(x.findTradeById(QStringLiteral("xo-1")));

    const struct {
        const char* method;
        const char* target;
        const char* body;
    } expected[] = {
        {"GET", "/v3/pairs/BTC_XMR/rates", ""},
        {"GET", "/v3/assets?networks=matic&query=USDC", ""},
        {"GET", "/v3/pairs/USDCmatic0a883d9b_BTC/rates", ""},
        {"GET", "/v3/assets?networks=matic&query=USDC.E", ""},
        {"POST", "/v3/orders",
         R"({"fromAmount":"0.9","fromAddress":"bc1qrefund","toAmount":"9","toAddress":"4payoutaddress",)"
         R"("pairId":"BTC_XMR"})"},
        {"POST", "/v3/orders",
         R"({"fromAmount":"0.9","fromAddress":"bc1qrefund","toAmount":"9","toAddress":"4payoutaddress",)"
         R"("toAddressTag":"778","pairId":"BTC_XRP"})"},
        {"GET", "/v3/orders/xo-1", ""},
    };
    ASSERT_EQ(fake.requests.size(), qsizetype(std::size(expected)));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const test::FakeHttpRequest& r = fake.requests[qsizetype(i)];
        EXPECT_EQ(r.method, QByteArray(expected[i].method));
        EXPECT_EQ(r.target, QByteArray(expected[i].target));
        EXPECT_EQ(r.body, QByteArray(expected[i].body));
        EXPECT_EQ(r.headers.value("content-type"), QByteArray("application/json"));
        EXPECT_EQ(r.headers.value("app-name"), QByteArray("qova-labs"));
        EXPECT_EQ(r.headers.value("app-version"), QByteArray("9.8.7"));
    }
    // A version that is not known is not sent.
    runTask(client(std::chrono::seconds(20), QString()).findTradeById(QStringLiteral("xo-1")));
    EXPECT_FALSE(fake.requests.last().headers.contains("app-version"));
}

TEST_F(XOSwapTest, RatesFromTheList) {
    XOSwapExchangeProvider x = client();
    const struct {
        double amount;
        bool fixed;
        double rate;
    } cases[] = {
        {9, true, 10},     // the 0.9 deposit, not the 1.0
        {1, false, 10.2},  // the better output, 12 - 1.8
        {2, false, 11.1},  // bounds hold their ends: both rates, 24 - 1.8 over 2
        {0.4, false, 7.5}, // only the first: 4 - 1 over 0.4
        {5, false, 0},     // outside every rate's bounds
        {40, true, 0},     // no deposit within bounds
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.amount);
        EXPECT_NEAR(
            runTask(x.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), k.amount, k.fixed, !k.fixed)),
            k.rate, 1e-12);
    }
    const ExchangeProviderLogEntry success = ExchangeProviderLogger::logs().last();
    EXPECT_TRUE(success.isSuccess);
    EXPECT_EQ(success.requestData.value("from"), QStringLiteral("BTC"));
    EXPECT_EQ(success.responseData->value("ratesCount"), 2);
    EXPECT_EQ(success.responseData->value("rates").toList().size(), 2);

    // A value that is no number fails the limits and answers no rate; so does a pair without rates.
    fake.rates[QStringLiteral("BTC_XMR")] = QJsonArray{rate("abc", "1", "0.4", "2")};
    EXPECT_THROW(runTask(x.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false)),
                 ExchangeProviderResponseException);
    EXPECT_THROW(runTask(x.fetchLimits(c(currency_raw::btc), c(currency_raw::doge), true)),
                 ExchangeProviderResponseException);
    ExchangeProviderLogger::clearLogs();
    EXPECT_EQ(runTask(x.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
    EXPECT_EQ(runTask(x.fetchRate(c(currency_raw::btc), c(currency_raw::doge), 1, false, false)), 0);
    const QList<ExchangeProviderLogEntry> logs = ExchangeProviderLogger::logs();
    ASSERT_EQ(logs.size(), 2);
    EXPECT_EQ(logs[1].error, QStringLiteral("Invalid double: abc"));
    EXPECT_EQ(logs[0].error, QStringLiteral("No rates found for BTC to DOGE"));
    EXPECT_EQ(logs[0].function, QStringLiteral("fetchRate"));
}

TEST_F(XOSwapTest, OrdersAndPairIds) {
    XOSwapExchangeProvider x = client();
    fake.depositTag = QStringLiteral("dest-5");
    const Trade created = runTask(
        x.createTrade(request(currency_raw::btc, currency_raw::xrp, QStringLiteral("778")), true, true));
    EXPECT_EQ(created.id, QStringLiteral("xo-1"));
    EXPECT_EQ(created.from, c(currency_raw::btc));
    EXPECT_EQ(created.to, c(currency_raw::xrp));
    EXPECT_EQ(created.provider().raw(), 13);
    EXPECT_EQ(created.amount, QStringLiteral("0.9"));
    EXPECT_EQ(created.receiveAmount, QStringLiteral("9"));
    EXPECT_EQ(created.inputAddress, QStringLiteral("bc1qxoswapdeposit"));
    EXPECT_EQ(created.extraId, QStringLiteral("dest-5"));
    EXPECT_EQ(created.payoutAddress, QStringLiteral("4payoutaddress"));
    EXPECT_EQ(created.refundAddress, QStringLiteral("bc1qrefund"));
    EXPECT_EQ(created.stateRaw, QStringLiteral("pending"));
    EXPECT_EQ(created.createdAt->toMSecsSinceEpoch(),
              QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate).toMSecsSinceEpoch());
    EXPECT_EQ(created.createdAt->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(created.isSendAll, true);
    EXPECT_EQ(created.toAddressExtraId, QStringLiteral("778"));
    const QVariantMap logged = *ExchangeProviderLogger::logs().first().responseData;
    EXPECT_EQ(logged.value("orderId"), QStringLiteral("xo-1"));
    EXPECT_EQ(logged.value("statusCode"), 201);

    const struct {
        const char* pairId;
        CryptoCurrency::Ptr from, to;
    } pairs[] = {
        {"USDCmatic0a883d9b_BTC", c(currency_raw::usdcpoly), c(currency_raw::btc)},
        {"BASE_XMR", c(currency_raw::baseth), c(currency_raw::xmr)},
        {"USDT_XMR", c(currency_raw::usdterc20), c(currency_raw::xmr)},
        {"USDTbscddedf0f8_ETHbasemainnetb5a52617", c(currency_raw::usdtbsc), c(currency_raw::baseth)},
        {"ETH_USDCARB", c(currency_raw::eth), c(currency_raw::usdcarb)},
        {"BTC", c(currency_raw::btc), nullptr},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.pairId);
        fake.orders[QStringLiteral("o-1")] = {{"pairId", p.pairId},
                                              {"amount", QJsonObject{{"value", 0.25}}},
                                              {"toAmount", QJsonObject{{"value", "12.5"}}},
                                              {"payInAddress", "bc1qpayin"},
                                              {"payInAddressTag", QJsonValue()},
                                              {"toAddress", "4to"},
                                              {"fromAddress", "bc1qfrom"},
                                              {"createdAt", "2026-03-01T11:00:00Z"}};
        fake.ledger[QStringLiteral("o-1")] = {QStringLiteral("complete")};
        const Trade t = runTask(x.findTradeById(QStringLiteral("o-1")));
        EXPECT_EQ(t.from, p.from);
        EXPECT_EQ(t.to, p.to);
        EXPECT_EQ(t.id, QStringLiteral("o-1"));
        EXPECT_EQ(t.amount, QStringLiteral("0.25"));
        EXPECT_EQ(t.receiveAmount, QStringLiteral("12.5"));
        EXPECT_EQ(t.inputAddress, QStringLiteral("bc1qpayin"));
        EXPECT_EQ(t.extraId, std::nullopt);
        EXPECT_EQ(t.payoutAddress, QStringLiteral("4to"));
        EXPECT_EQ(t.refundAddress, QStringLiteral("bc1qfrom"));
        EXPECT_EQ(t.stateRaw, QStringLiteral("complete"));
        EXPECT_TRUE(t.createdAt);
    }
    // A tag ends an id only with two characters before it.
    const struct {
        const char* id;
        const char* ticker;
        std::optional<QString> tag;
    } splits[] = {{"ETH", "ETH", std::nullopt},
                  {"WETHARB", "WETH", QStringLiteral("ARB")},
                  {"XMR", "XMR", std::nullopt},
                  {"USDCmatic86E249C1", "USDC", QStringLiteral("POL")}};
    for (const auto& s : splits) {
        SCOPED_TRACE(s.id);
        const auto [ticker, tag] = xoswap::tickerAndTagOf(QString::fromLatin1(s.id));
        EXPECT_EQ(ticker, QString::fromLatin1(s.ticker));
        EXPECT_EQ(tag, s.tag);
    }
    EXPECT_EQ(xoswap::removeNonAlphanumeric(QStringLiteral("usdc.e-2")), QStringLiteral("USDCE2"));

    // A whole number is read as the service wrote it.
    fake.orders[QStringLiteral("o-1")].insert("amount", QJsonObject{{"value", 2}});
    EXPECT_EQ(runTask(x.findTradeById(QStringLiteral("o-1"))).amount, QStringLiteral("2"));
    // A deposit amount of 0 is no order, on creation and on a refresh.
    fake.orders[QStringLiteral("o-1")].insert("amount", QJsonObject{{"value", "0"}});
    EXPECT_THROW(runTask(x.findTradeById(QStringLiteral("o-1"))), TradeNotCreatedException);
    fake.depositAmount = QStringLiteral("0");
    EXPECT_THROW(runTask(x.createTrade(request(), false, false)), TradeNotCreatedException);
    EXPECT_THROW(runTask(x.findTradeById(QStringLiteral("unknown"))), TradeNotCreatedException);
}

TEST_F(XOSwapTest, RefusedOrdersAreLoggedAndNotCreated) {
    XOSwapExchangeProvider x = client();
    TradeRequest refused = request();
    refused.toAddress.clear();
    try {
        runTask(x.createTrade(refused, false, false));
        ADD_FAILURE();
    } catch (const TradeNotCreatedException& e) {
        EXPECT_EQ(&e.provider(), &ExchangeProviderDescription::xoSwap());
        EXPECT_TRUE(e.description().isEmpty());
    }
    QList<ExchangeProviderLogEntry> logs = ExchangeProviderLogger::logs();
    ASSERT_EQ(logs.size(), 2);
    EXPECT_EQ(logs[1].error, QStringLiteral("InvalidAddress\ntoAddress is required"));
    EXPECT_EQ(logs[1].requestData.value("url"), fake.url() + QStringLiteral("/v3/orders"));
    EXPECT_EQ(logs[1].requestData.value("payload").toMap().value("pairId"), QStringLiteral("BTC_XMR"));
    EXPECT_EQ(logs[0].function, QStringLiteral("createTrade"));
    EXPECT_FALSE(logs[0].requestData.contains("payload"));

    // No asset id for one side: nothing is ordered.
    ExchangeProviderLogger::clearLogs();
    const qsizetype asked = fake.requests.size();
    EXPECT_THROW(runTask(x.createTrade(request(currency_raw::btcln, currency_raw::xmr), false, false)),
                 TradeNotCreatedException);
    EXPECT_EQ(fake.requests.size(), asked);
    logs = ExchangeProviderLogger::logs();
    ASSERT_EQ(logs.size(), 2);
    EXPECT_TRUE(logs[1].requestData.value("curFrom").isNull());
    EXPECT_EQ(logs[1].requestData.value("curTo"), QStringLiteral("XMR"));
}

TEST_F(XOSwapTest, HostileAnswersGiveNoRateAndNoTrade) {
    fake.orders[QStringLiteral("o-1")] = {{"pairId", "BTC_XMR"},
                                          {"amount", QJsonObject{{"value", "1"}}},
                                          {"toAmount", QJsonObject{{"value", "2"}}},
                                          {"payInAddress", "bc1qpayin"},
                                          {"status", "pending"}};
    for (const FakeSwapService::Hostile hostile :
         {FakeSwapService::Hostile::notJson, FakeSwapService::Hostile::otherTypes,
          FakeSwapService::Hostile::missingMembers, FakeSwapService::Hostile::huge,
          FakeSwapService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        fake.hostile = hostile;
        XOSwapExchangeProvider x = client(std::chrono::milliseconds(700));
        EXPECT_EQ(runTask(x.fetchRate(c(currency_raw::usdcpoly), c(currency_raw::btc), 50, false, false)), 0);
        EXPECT_EQ(runTask(x.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 9, true, true)), 0);
        EXPECT_THROW(runTask(x.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false)),
                     ExchangeProviderResponseException);
        EXPECT_THROW(runTask(x.findTradeById(QStringLiteral("o-1"))), TradeNotCreatedException);
        EXPECT_THROW(runTask(x.createTrade(request(), false, false)), TradeNotCreatedException);
    }
    fake.hostile = FakeSwapService::Hostile::none;
    fake.forcedStatus = 500;
    EXPECT_EQ(runTask(client().fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
}

} // namespace
} // namespace qv
