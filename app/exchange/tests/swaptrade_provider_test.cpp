#include "exchange/provider/swaptrade_exchange_provider.h"

#include "core/tron_token.h"
#include "core_services/network_errors.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "exchange/provider/swaptrade_answers.h"
#include "run_task.h"
#include "swap_providers/fake_swaptrade.h"
#include "test_certificate.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeSwapService;
using test::FakeSwapTrade;
using test::runTask;

const QString kDeposit = QStringLiteral("TNodeDepositAccount");

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

// The process-wide coin networks start absent in every case.
class SwapTradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        SwapTradeExchangeProvider::forgetCoinNetworksForTests();
        fake.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        fake.depositAddress = kDeposit;
        fake.coins = {QJsonObject{{"id", "usdt"}, {"network", "TRX, eth"}, {"min", "10"}, {"max", "5000"}},
                      QJsonObject{{"id", "XMR"}, {"network", "XMR"}, {"min", 0.05}, {"max", "200"}},
                      QJsonObject{{"id", "BTC"}, {"network", "BTC"}, {"min", "0.0001"}, {"max", 0}}};
        ExchangeProviderLogger::clearLogs();
    }
    SwapTradeExchangeProvider client(std::chrono::milliseconds timeout = std::chrono::seconds(20),
                                     const QString& markup = {}) {
        ExchangeEndpoints endpoints;
        endpoints.swapTradeHost = fake.url();
        endpoints.swapTradeMarkup = markup;
        endpoints.requestTimeout = timeout;
        return SwapTradeExchangeProvider(endpoints);
    }
    static TradeRequest request(int from = currency_raw::usdttrc20, int to = currency_raw::xmr) {
        TradeRequest r;
        r.fromCurrency = c(from);
        r.toCurrency = c(to);
        r.toAddress = QStringLiteral("4payout");
        r.refundAddress = QStringLiteral("TRefund");
        r.fromAmount = QStringLiteral("150");
        r.toAmount = QStringLiteral("0.7");
        return r;
    }
    int coinListRequests() const {
        int n = 0;
        for (const auto& r : fake.requests)
            n += r.target == "/api/swap/get-coins";
        return n;
    }

    FakeSwapTrade fake;
};

TEST_F(SwapTradeTest, RequestsAreSentAsTheServiceExpects) {
    SwapTradeExchangeProvider st = client(std::chrono::seconds(20), QStringLiteral("1.5"));
    EXPECT_EQ(st.title(), QStringLiteral("SwapTrade"));
    EXPECT_FALSE(st.supportsFixedRate());
    EXPECT_FALSE(st.supportsReceiveExtraId());
    EXPECT_TRUE(runTask(st.checkIsAvailable()));

    const std::optional<Limits> limits =
        runTask(st.fetchLimits(c(currency_raw::usdttrc20), c(currency_raw::xmr), true));
    EXPECT_DOUBLE_EQ(*limits->min, 10);
    EXPECT_DOUBLE_EQ(*limits->max, 5000);
    EXPECT_DOUBLE_EQ(
        runTask(st.fetchRate(c(currency_raw::usdterc20), c(currency_raw::xmr), 100, false, false)), 0.5);
    const Trade trade = runTask(st.createTrade(request(), false, true));
    fake.orders[QStringLiteral("st 1")] = {{"coin_send", "USDT"}, {"coin_receive", "XMR"}};
    fake.ledger[QStringLiteral("st 1")] = {QStringLiteral("1")};
    runTask(st.findTradeById(QStringLiteral("st 1")));
    // Without a markup setting the markup is 0.
    runTask(client().createTrade(request(), false, false));

    const struct {
        const char* method;
        const char* target;
        const char* body;
    } expected[] = {
        {"GET", "/api/swap/get-coins", ""},
        {"POST", "/api/swap/get-rate",
         R"({"coin_send":"USDT","coin_receive":"XMR","amount":"100.0","ref":"qova"})"},
        {"POST", "/api/swap/create-order",
         R"({"coin_send":"USDT","coin_send_network":"TRX","coin_receive":"XMR","coin_receive_network":"XMR",)"
         R"("amount_send":"150","recipient":"4payout","ref":"qova","markup":1.5,"refund_address":"TRefund"})"},
        {"POST", "/api/swap/order", R"({"order_id":"st 1"})"},
        {"POST", "/api/swap/create-order",
         R"({"coin_send":"USDT","coin_send_network":"TRX","coin_receive":"XMR","coin_receive_network":"XMR",)"
         R"("amount_send":"150","recipient":"4payout","ref":"qova","markup":0.0,"refund_address":"TRefund"})"},
    };
    ASSERT_EQ(fake.requests.size(), int(std::size(expected)));
    for (int i = 0; i < fake.requests.size(); ++i) {
        SCOPED_TRACE(i);
        const test::FakeHttpRequest& r = fake.requests[i];
        EXPECT_EQ(r.method, QByteArray(expected[i].method));
        EXPECT_EQ(r.target, QByteArray(expected[i].target));
        EXPECT_EQ(r.body, QByteArray(expected[i].body));
        // The coin list is asked with no header at all.
        EXPECT_EQ(r.headers.value("content-type"),
                  r.method == "POST" ? QByteArray("application/json") : QByteArray());
    }

    EXPECT_EQ(trade.id, QStringLiteral("st-1"));
    EXPECT_EQ(trade.from, c(currency_raw::usdttrc20));
    EXPECT_EQ(trade.to, c(currency_raw::xmr));
    EXPECT_EQ(trade.providerRaw, ExchangeProviderDescription::swapTrade().raw());
    EXPECT_EQ(trade.inputAddress, kDeposit);
    EXPECT_EQ(trade.amount, QStringLiteral("150"));
    EXPECT_EQ(trade.receiveAmount, QStringLiteral("75"));
    EXPECT_EQ(trade.payoutAddress, QStringLiteral("4payout"));
    EXPECT_EQ(trade.stateRaw, TradeState::created().raw());
    EXPECT_EQ(trade.isSendAll, true);
    EXPECT_LE(std::abs(trade.createdAt->secsTo(QDateTime::currentDateTime())), 5);
    ASSERT_EQ(ExchangeProviderLogger::logs().size(), 3);
    EXPECT_TRUE(ExchangeProviderLogger::logs().last().isSuccess);
    EXPECT_EQ(ExchangeProviderLogger::logs().last().responseData->value(QStringLiteral("calculatedRate")),
              0.5);
}

TEST_F(SwapTradeTest, CoinNetworksDecideWhatIsServed) {
    // Decided without any request: no amount, a fixed rate, Lightning on either side (also a token titled
    // BTC).
    SwapTradeExchangeProvider st = client();
    TronToken::Args token;
    token.contractAddress = QStringLiteral("TBtcTokenContract");
    token.decimal = 8;
    token.name = QStringLiteral("Bitcoin");
    token.symbol = QStringLiteral("BTC");
    const CryptoCurrency::Ptr tronBtc = std::make_shared<const TronToken>(token);
    for (const auto& [from, to, amount, fixed] :
         {std::tuple{c(currency_raw::btc), c(currency_raw::xmr), 0.0, false},
          std::tuple{c(currency_raw::btc), c(currency_raw::xmr), 1.0, true},
          std::tuple{c(currency_raw::btcln), c(currency_raw::xmr), 1.0, false},
          std::tuple{c(currency_raw::xmr), c(currency_raw::btcln), 1.0, false},
          std::tuple{tronBtc, c(currency_raw::xmr), 1.0, false}}) {
        SCOPED_TRACE(from->title().toStdString() + " " + std::to_string(amount) + (fixed ? " fixed" : ""));
        EXPECT_EQ(runTask(st.fetchRate(from, to, amount, fixed, fixed)), 0);
    }
    EXPECT_TRUE(fake.requests.isEmpty());

    // The first need of a network reads the coin list; every client of the process then shares it.
    // BTC without a tag needs "BTC" in its own coin's list; USDT on Solana is not listed for USDT.
    EXPECT_DOUBLE_EQ(runTask(st.fetchRate(c(currency_raw::btc), c(currency_raw::usdttrc20), 2, false, false)),
                     0.5);
    EXPECT_EQ(runTask(client().fetchRate(c(currency_raw::usdtsol), c(currency_raw::xmr), 2, false, false)),
              0);
    EXPECT_EQ(coinListRequests(), 1);
    EXPECT_EQ(fake.requests.size(), 2) << "no rate is asked for an unserved currency";
    try {
        runTask(client().createTrade(request(currency_raw::usdtsol, currency_raw::btc), false, false));
        ADD_FAILURE();
    } catch (const TradeNotCreatedException& e) {
        EXPECT_EQ(e.description(), QStringLiteral("SwapTrade has no network for USDT SOL or BTC "));
    }
    EXPECT_EQ(fake.requests.size(), 2);

    // Limits read the list every time; a maximum of 0 is no limits, an unserved pair neither.
    EXPECT_FALSE(runTask(st.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false)));
    EXPECT_FALSE(runTask(st.fetchLimits(c(currency_raw::usdtsol), c(currency_raw::xmr), false)));
    const std::optional<Limits> xmr =
        runTask(st.fetchLimits(c(currency_raw::xmr), c(currency_raw::btc), false));
    EXPECT_DOUBLE_EQ(*xmr->min, 0.05);
    EXPECT_DOUBLE_EQ(*xmr->max, 200);
    EXPECT_EQ(coinListRequests(), 4);

    // A later list replaces the networks; a refused one leaves them, and limits are then none.
    fake.coins.append(QJsonObject{{"id", "usdt"}, {"network", "SOL"}, {"min", "5"}, {"max", "900"}});
    runTask(st.fetchLimits(c(currency_raw::xmr), c(currency_raw::btc), false));
    fake.coinsRefusal = QStringLiteral("Maintenance");
    EXPECT_FALSE(runTask(st.fetchLimits(c(currency_raw::xmr), c(currency_raw::btc), false)));
    EXPECT_DOUBLE_EQ(runTask(st.fetchRate(c(currency_raw::usdtsol), c(currency_raw::xmr), 2, false, false)),
                     0.5);
    EXPECT_EQ(runTask(st.fetchRate(c(currency_raw::usdttrc20), c(currency_raw::xmr), 2, false, false)), 0);
    EXPECT_TRUE(ExchangeProviderLogger::logs().first().isSuccess);
}

TEST_F(SwapTradeTest, StatesErrorsAndOrders) {
    const struct {
        const char* status;
        const char* raw;
    } states[] = {{"1", "waitingPayment"}, {"2", "confirming"}, {"3", "processing"},     {"13", "processing"},
                  {"4", "exchanging"},     {"5", "exchanging"}, {"6", "sending"},        {"7", "sending"},
                  {"8", "completed"},      {"9", "expired"},    {"10", "UNDERPAID"},     {"11", "pending"},
                  {"12", "refunded"},      {"99", "99"},        {"finished", "finished"}};
    for (const auto& s : states)
        EXPECT_EQ(swaptrade::tradeState(QString::fromLatin1(s.status)).raw(), QString::fromLatin1(s.raw))
            << s.status;

    const struct {
        const char* answer;
        const char* message;
    } errors[] = {
        {R"({"success":false,"errors":[{"msg":"first"},{"msg":"second"}],"msg":"m"})", "first"},
        {R"({"success":false,"errors":[],"msg":"m","message":"x"})", "m"},
        {R"({"success":false,"message":"x"})", "x"},
        {R"({"success":false,"code":7})", R"({"code":7,"success":false})"},
    };
    for (const auto& e : errors)
        EXPECT_EQ(swaptrade::errorMessage(answerObject(e.answer)), QString::fromUtf8(e.message)) << e.answer;

    SwapTradeExchangeProvider st = client();
    fake.orders[QStringLiteral("st-9")] = {{"coin_send", "BTC"},
                                           {"coin_send_network_name", "BTC"},
                                           {"coin_receive", "USDT"},
                                           {"coin_receive_network_name", "TRX"},
                                           {"server_address", "bc1qdeposit"},
                                           {"recipient", "TPayout"},
                                           {"amount_send", "0.01"},
                                           {"amount_receive", 640.5},
                                           {"memo", "m-1"},
                                           {"created_at", "2026-03-01 12:00:00"},
                                           {"refund_address", ""},
                                           {"outgoing_tx", "0xout"}};
    fake.ledger[QStringLiteral("st-9")] = {QStringLiteral("12"), QStringLiteral("99")};
    const Trade refunded = runTask(st.findTradeById(QStringLiteral("st-9")));
    EXPECT_EQ(refunded.id, QStringLiteral("st-9"));
    EXPECT_EQ(refunded.providerRaw, ExchangeProviderDescription::swapTrade().raw());
    EXPECT_EQ(refunded.from, c(currency_raw::btc));
    EXPECT_EQ(refunded.to, c(currency_raw::usdttrc20));
    EXPECT_EQ(refunded.amount, QStringLiteral("0.01"));
    EXPECT_EQ(refunded.receiveAmount, QStringLiteral("640.5"));
    EXPECT_EQ(refunded.inputAddress, QStringLiteral("bc1qdeposit"));
    EXPECT_EQ(refunded.payoutAddress, QStringLiteral("TPayout"));
    EXPECT_EQ(refunded.memo, QStringLiteral("m-1"));
    EXPECT_EQ(refunded.createdAt, QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
    EXPECT_EQ(refunded.refundAddress, std::nullopt);
    EXPECT_EQ(refunded.outputTransaction, QStringLiteral("0xout"));
    EXPECT_EQ(refunded.stateRaw, QStringLiteral("refunded"));
    EXPECT_EQ(refunded.isRefund, true);
    fake.orders[QStringLiteral("st-9")].remove(QStringLiteral("created_at"));
    const Trade raw = runTask(st.findTradeById(QStringLiteral("st-9")));
    EXPECT_EQ(raw.stateRaw, QStringLiteral("99"));
    EXPECT_EQ(raw.isRefund, false);
    EXPECT_FALSE(raw.createdAt);

    try {
        runTask(st.findTradeById(QStringLiteral("gone")));
        ADD_FAILURE();
    } catch (const TradeNotFoundException& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Unexpected http status: 404\nSwapTrade: Order not found"));
    }
    TradeRequest noRecipient = request();
    noRecipient.toAddress.clear();
    ExchangeProviderLogger::clearLogs();
    try {
        runTask(st.createTrade(noRecipient, false, false));
        ADD_FAILURE();
    } catch (const TradeNotCreatedException& e) {
        EXPECT_EQ(e.description(),
                  QStringLiteral("Unexpected http status: 422\nSwapTrade: recipient is required"));
    }
    ASSERT_EQ(ExchangeProviderLogger::logs().size(), 1);
    EXPECT_EQ(ExchangeProviderLogger::logs().first().function, QStringLiteral("createTrade"));

    // A price of 0 is no rate; a refused rate is logged with its answer, then as the rate's failure.
    fake.price = QJsonValue(QStringLiteral("0"));
    EXPECT_EQ(runTask(st.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
    fake.coins.append(QJsonObject{{"id", "ETH"}, {"network", "ETH"}});
    runTask(st.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false));
    fake.coins = {QJsonObject{{"id", "BTC"}, {"network", "BTC"}}};
    ExchangeProviderLogger::clearLogs();
    EXPECT_EQ(runTask(client().fetchRate(c(currency_raw::btc), c(currency_raw::eth), 1, false, false)), 0);
    ASSERT_EQ(ExchangeProviderLogger::logs().size(), 2);
    EXPECT_EQ(ExchangeProviderLogger::logs().at(1).error,
              QStringLiteral("Unexpected http status: 400\nPair not available"));
    EXPECT_TRUE(ExchangeProviderLogger::logs().at(1).requestData.contains(QStringLiteral("body")));
    EXPECT_EQ(ExchangeProviderLogger::logs().at(0).error, ExchangeProviderLogger::logs().at(1).error);
}

TEST_F(SwapTradeTest, HostileAnswersFailOrRateZero) {
    fake.orders[QStringLiteral("e")] = {{"coin_send", "BTC"}, {"coin_receive", "XMR"}};
    fake.ledger[QStringLiteral("e")] = {QStringLiteral("1")};
    // The networks are known before the service turns hostile.
    ASSERT_TRUE(runTask(client().fetchLimits(c(currency_raw::usdttrc20), c(currency_raw::xmr), false)));
    for (const FakeSwapService::Hostile hostile :
         {FakeSwapService::Hostile::notJson, FakeSwapService::Hostile::otherTypes,
          FakeSwapService::Hostile::missingMembers, FakeSwapService::Hostile::huge,
          FakeSwapService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        fake.hostile = hostile;
        SwapTradeExchangeProvider st = client(std::chrono::milliseconds(700));
        EXPECT_EQ(runTask(st.fetchRate(c(currency_raw::usdttrc20), c(currency_raw::xmr), 1, false, false)),
                  0);
        EXPECT_FALSE(runTask(st.fetchLimits(c(currency_raw::usdttrc20), c(currency_raw::xmr), false)));
        EXPECT_THROW(runTask(st.findTradeById(QStringLiteral("e"))), TradeNotFoundException);
        EXPECT_THROW(runTask(st.createTrade(request(), false, false)), TradeNotCreatedException);
    }
    fake.hostile = FakeSwapService::Hostile::none;
    fake.forcedStatus = 502;
    EXPECT_THROW(runTask(client().findTradeById(QStringLiteral("e"))), TradeNotFoundException);
    EXPECT_EQ(runTask(client().fetchRate(c(currency_raw::usdttrc20), c(currency_raw::xmr), 1, false, false)),
              0);
}

} // namespace
} // namespace qv
