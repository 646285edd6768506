#include "exchange/provider/thorchain_exchange_provider.h"

#include "core_services/network_errors.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "run_task.h"
#include "swap_providers/fake_thorchain.h"
#include "test_certificate.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace qv {
namespace {

using test::FakeSwapService;
using test::FakeThorChain;
using test::runTask;

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

class ThorChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        ExchangeProviderLogger::clearLogs();
    }
    ThorChainExchangeProvider client(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        ExchangeEndpoints endpoints;
        endpoints.thorChainNodeHost = fake.url();
        endpoints.thorChainMidgardHost = fake.url();
        endpoints.requestTimeout = timeout;
        return ThorChainExchangeProvider(endpoints);
    }
    static TradeRequest request(int fromRaw) {
        TradeRequest r;
        r.fromCurrency = c(fromRaw);
        r.toCurrency = c(currency_raw::bch);
        r.toAddress = QStringLiteral("bitcoincash:qpayout");
        r.refundAddress = QStringLiteral("bitcoincash:qrefund");
        r.fromAmount = QStringLiteral("1.15");
        r.toAmount = QStringLiteral("9");
        return r;
    }

    FakeThorChain fake;
};

TEST_F(ThorChainTest, QuotesInTheirParameterOrder) {
    ThorChainExchangeProvider s = client();
    EXPECT_EQ(s.title(), QStringLiteral("THORChain"));
    for (const auto& [amount, text] : std::initializer_list<std::pair<double, const char*>>{
             {1, "100000000"}, {0.00000001, "1"}, {1.15, "114999999"}, {0, "0"}})
        EXPECT_EQ(ThorChainExchangeProvider::doubleToThorChainString(amount), QLatin1String(text)) << amount;
    EXPECT_EQ(ThorChainExchangeProvider::normalizeCurrency(*c(currency_raw::usdterc20)),
              QStringLiteral("ETH.USDT"));

    EXPECT_DOUBLE_EQ(*runTask(s.fetchLimits(c(currency_raw::btc), c(currency_raw::eth), false))->min, 0.0025);
    EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::eth), 0, false, false)), 0);
    EXPECT_DOUBLE_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::eth), 0.5, false, false)), 3);
    const Trade fromBtc = runTask(s.createTrade(request(currency_raw::btc), false, true));
    runTask(s.createTrade(request(currency_raw::eth), false, false));
    const QByteArray aff = "&affiliate=qovawallet&affiliate_bps=175";
    QList<QByteArray> targets;
    for (const auto& r : fake.requests) {
        EXPECT_EQ(r.method, QByteArray("GET"));
        targets << r.target;
    }
    EXPECT_EQ(
        targets,
        (QList<QByteArray>{
            "/thorchain/quote/swap?from_asset=BTC.BTC&to_asset=ETH.ETH&amount=100000000" + aff,
            "/thorchain/quote/swap?from_asset=BTC.BTC&to_asset=ETH.ETH&amount=50000000" + aff,
            "/thorchain/quote/swap?from_asset=BTC.BTC&to_asset=BCH.BCH&amount=114999999&destination=qpayout" +
                aff + "&refund_address=",
            "/thorchain/quote/swap?from_asset=ETH.ETH&to_asset=BCH.BCH&amount=114999999&destination=qpayout" +
                aff + "&refund_address=qrefund"}))
        << targets.join('\n').constData();
    EXPECT_EQ(fromBtc.id, QString());
    EXPECT_EQ(fromBtc.stateRaw, QStringLiteral("NOT_FOUND"));
    EXPECT_EQ(fromBtc.inputAddress, QStringLiteral("bc1qvault"));
    EXPECT_EQ(fromBtc.memo, QStringLiteral("=:ETH.ETH:0xdest:0/1/0:qovawallet:175"));
    EXPECT_EQ(fromBtc.payoutAddress, QStringLiteral("bitcoincash:qpayout")); // as entered
    EXPECT_EQ(fromBtc.receiveAmount, QStringLiteral("1.5"));
    EXPECT_EQ(fromBtc.amount, QStringLiteral("1.15"));

    // A body naming "error" anywhere is refused, and logged.
    fake.quoteBody = R"({"expected_amount_out":"1","memo":"no error here"})";
    ExchangeProviderLogger::clearLogs();
    EXPECT_THROW(runTask(s.fetchLimits(c(currency_raw::btc), c(currency_raw::eth), false)),
                 ExchangeProviderResponseException);
    EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::eth), 1, false, false)), 0);
    EXPECT_EQ(ExchangeProviderLogger::logs().size(), 3);
    EXPECT_EQ(ExchangeProviderLogger::logs().last().function, QStringLiteral("_getSwapQuote"));
    fake.quoteBody.reset();
    fake.forcedStatus = 503;
    EXPECT_THROW(runTask(s.createTrade(request(currency_raw::btc), false, false)),
                 ExchangeProviderResponseCodeException);
}

TEST_F(ThorChainTest, DepositsAreFollowedThroughTheirStages) {
    const auto tx = [](const QString& memo) {
        return QJsonObject{{"from_address", "bc1qfrom"},
                           {"to_address", "bc1qvault"},
                           {"coins", QJsonArray{QJsonObject{{"amount", "5000000"}}}},
                           {"memo", memo},
                           {"chain", "BTC"}};
    };
    fake.deposits[QStringLiteral("abc")] =
        tx(QStringLiteral("=:ETH.USDT-0xdac17f958d2ee523a2206206994597c13d831ec7:0xdest"));
    fake.deposits[QStringLiteral("nomemo")] = tx(QStringLiteral("plain"));
    fake.ledger[QStringLiteral("abc")] = {QString(), QStringLiteral("inbound_observed"),
                                          QStringLiteral("swap_finalised"), QStringLiteral("outbound_signed"),
                                          QStringLiteral("refund")};
    fake.ledger[QStringLiteral("nomemo")] = {QStringLiteral("not_started")};
    ThorChainExchangeProvider s = client();
    QStringList states;
    for (int i = 0; i < 5; ++i)
        states << runTask(s.findTradeById(QStringLiteral("0xabc"))).stateRaw;
    EXPECT_EQ(states, (QStringList{"NOT_FOUND", "confirmation", "traded", "success", "success"}));
    EXPECT_EQ(fake.requests.first().target, QByteArray("/thorchain/tx/status/abc"));
    const Trade last = runTask(s.findTradeById(QStringLiteral("0xabc")));
    EXPECT_EQ(last.id, QStringLiteral("0xabc"));
    EXPECT_EQ(last.isRefund, true);
    EXPECT_EQ(last.from, c(currency_raw::btc));
    EXPECT_EQ(last.to, c(currency_raw::usdterc20));
    EXPECT_EQ(last.amount, QStringLiteral("5000000"));
    EXPECT_EQ(last.inputAddress, QStringLiteral("bc1qfrom"));
    EXPECT_EQ(last.payoutAddress, QStringLiteral("bc1qvault"));

    EXPECT_THROW(runTask(s.findTradeById(QStringLiteral("nomemo"))), TradeNotCreatedException);
    fake.ledger[QStringLiteral("nomemo")] = {QStringLiteral("inbound_observed")};
    EXPECT_EQ(runTask(s.findTradeById(QStringLiteral("nomemo"))).to, nullptr); // no ":" in the memo
    EXPECT_THROW(runTask(s.findTradeById(QString())), ArgumentException);
    try {
        runTask(s.findTradeById(QStringLiteral("0xunknown")));
        ADD_FAILURE();
    } catch (const TradeNotFoundException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Trade 0xunknown of ThorChain not found. Trade not found for id: unknown"));
    }

    fake.thorNames[QStringLiteral("alice")] = {
        {"entries", QJsonArray{QJsonObject{{"chain", "BTC"}, {"address", "bc1qold"}},
                               QJsonObject{{"chain", "BTC"}, {"address", "bc1qnew"}},
                               QJsonObject{{"chain", "ETH"}, {"address", "0xalice"}}}}};
    fake.thorNames[QStringLiteral("empty")] = {{"entries", QJsonArray{}}};
    const auto alice = runTask(s.lookupAddressByName(QStringLiteral("alice")));
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->value(QStringLiteral("BTC")), QStringLiteral("bc1qnew"));
    EXPECT_EQ(alice->value(QStringLiteral("ETH")), QStringLiteral("0xalice"));
    EXPECT_FALSE(runTask(s.lookupAddressByName(QStringLiteral("empty"))));
    EXPECT_FALSE(runTask(s.lookupAddressByName(QStringLiteral("nobody"))));
}

TEST_F(ThorChainTest, HostileAnswersFailOrRateZeroAndAreNeverReadWhole) {
    fake.deposits[QStringLiteral("h")] = {{"coins", QJsonArray{QJsonObject{{"amount", "1"}}}},
                                          {"chain", "BTC"}};
    fake.ledger[QStringLiteral("h")] = {QStringLiteral("inbound_observed")};
    for (const FakeSwapService::Hostile hostile :
         {FakeSwapService::Hostile::notJson, FakeSwapService::Hostile::otherTypes,
          FakeSwapService::Hostile::missingMembers, FakeSwapService::Hostile::huge,
          FakeSwapService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        fake.hostile = hostile;
        ThorChainExchangeProvider s = client(std::chrono::milliseconds(700));
        EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::eth), 1, false, false)), 0);
        EXPECT_ANY_THROW(runTask(s.findTradeById(QStringLiteral("h"))));
        EXPECT_ANY_THROW(runTask(s.createTrade(request(currency_raw::btc), false, false)));
        EXPECT_FALSE(runTask(s.lookupAddressByName(QStringLiteral("alice"))));
    }
    fake.hostile = FakeSwapService::Hostile::huge;
    EXPECT_THROW(runTask(client().findTradeById(QStringLiteral("h"))), ResponseTooLargeException);
}

} // namespace
} // namespace qv
