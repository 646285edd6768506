#include "exchange/provider/sideshift_exchange_provider.h"

#include "core_services/network_errors.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "run_task.h"
#include "swap_providers/fake_sideshift.h"
#include "test_certificate.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeSideShift;
using test::FakeSwapService;
using test::runTask;

const QString kAffiliate = QStringLiteral("aff-secret-123");

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

class SideShiftTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        fake.pairs[QStringLiteral("xmr-mainnet/btc-mainnet")] = {QStringLiteral("0.1"), QStringLiteral("10"),
                                                                 QStringLiteral("0.005")};
        fake.pairs[QStringLiteral("btc-mainnet/xmr-mainnet")] = {QStringLiteral("0.002"), std::nullopt,
                                                                 QStringLiteral("200")};
        ExchangeProviderLogger::clearLogs();
    }
    SideShiftExchangeProvider client(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        ExchangeEndpoints endpoints;
        endpoints.sideShiftHost = fake.url();
        endpoints.sideShiftAffiliateId = kAffiliate;
        endpoints.requestTimeout = timeout;
        return SideShiftExchangeProvider(endpoints);
    }
    TradeRequest request(const QString& extraId = {}) {
        TradeRequest r;
        r.fromCurrency = c(currency_raw::xmr);
        r.toCurrency = c(currency_raw::btc);
        r.toAddress = QStringLiteral("bc1qpayout");
        r.refundAddress = QStringLiteral("4refund");
        r.fromAmount = QStringLiteral("2");
        r.toAmount = QStringLiteral("0.01");
        r.toAddressExtraId = extraId;
        return r;
    }
    // No log entry, in either form, carries the affiliate id.
    void expectNoSecretLogged() {
        EXPECT_FALSE(ExchangeProviderLogger::getLogsAsJson().contains(kAffiliate.toUtf8()));
        EXPECT_FALSE(ExchangeProviderLogger::getLogsAsText().contains(kAffiliate));
    }

    FakeSideShift fake;
};

TEST_F(SideShiftTest, AvailabilityLimitsAndRateRequests) {
    SideShiftExchangeProvider s = client();
    EXPECT_TRUE(runTask(s.checkIsAvailable()));
    fake.createShift = false;
    EXPECT_FALSE(runTask(s.checkIsAvailable()));

    // Fixed rate: the pair reversed and the limits scaled by its rate; floating: as they come.
    const std::optional<Limits> fixed =
        runTask(s.fetchLimits(c(currency_raw::xmr), c(currency_raw::btc), true));
    ASSERT_TRUE(fixed);
    EXPECT_DOUBLE_EQ(*fixed->min, 0.4);
    EXPECT_FALSE(fixed->max); // no maximum given
    const std::optional<Limits> floating =
        runTask(s.fetchLimits(c(currency_raw::xmr), c(currency_raw::btc), false));
    EXPECT_DOUBLE_EQ(*floating->min, 0.1);
    EXPECT_DOUBLE_EQ(*floating->max, 10);

    EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::xmr), c(currency_raw::btc), 0, false, false)), 0);
    const int before = int(fake.requests.size());
    EXPECT_DOUBLE_EQ(runTask(s.fetchRate(c(currency_raw::xmr), c(currency_raw::btc), 2, true, true)), 0.005);
    EXPECT_EQ(int(fake.requests.size()), before + 1); // none for the amount 0

    QList<QByteArray> targets;
    for (const auto& r : fake.requests) {
        EXPECT_EQ(r.method, QByteArray("GET"));
        EXPECT_TRUE(r.body.isEmpty());
        targets << r.target;
    }
    EXPECT_EQ(targets, (QList<QByteArray>{"/api/v2/permissions", "/api/v2/permissions",
                                          "/api/v2/pair/btc-mainnet/xmr-mainnet",
                                          "/api/v2/pair/xmr-mainnet/btc-mainnet",
                                          "/api/v2/pair/xmr-mainnet/btc-mainnet?amount=2.0"}));
    const ExchangeProviderLogEntry logged = ExchangeProviderLogger::logs().first();
    EXPECT_TRUE(logged.isSuccess);
    EXPECT_EQ(logged.function, QStringLiteral("fetchRate"));
    EXPECT_EQ(logged.requestData.value(QStringLiteral("url")).toString(),
              fake.url() + QStringLiteral("/api/v2/pair/xmr-mainnet/btc-mainnet?amount=2.0"));
    EXPECT_EQ(logged.responseData->value(QStringLiteral("rate")).toDouble(), 0.005);

    // An error answer: the rate is 0, with one entry for the status and one for the failure.
    ExchangeProviderLogger::clearLogs();
    fake.forcedStatus = 500;
    EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::xmr), c(currency_raw::btc), 2, false, false)), 0);
    const auto entries = ExchangeProviderLogger::logs();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].error, QStringLiteral("SideShift Internal Server Error: forced failure"));
    EXPECT_FALSE(entries[0].isSuccess);
    EXPECT_FALSE(entries[0].requestData.contains(QStringLiteral("url")));
    EXPECT_THROW(runTask(s.checkIsAvailable()), ExchangeProviderResponseCodeException);
    fake.forcedStatus = 403;
    EXPECT_FALSE(runTask(s.checkIsAvailable()));
    try {
        runTask(s.fetchLimits(c(currency_raw::xmr), c(currency_raw::btc), false));
        ADD_FAILURE() << "limits of a 403";
    } catch (const ExchangeProviderResponseCodeException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unexpected http status: 403"));
    }
    expectNoSecretLogged();
}

TEST_F(SideShiftTest, TradesAreCreatedWithTheBodiesInOrder) {
    SideShiftExchangeProvider s = client();
    const Trade floating = runTask(s.createTrade(request(), false, true));
    const Trade fixed = runTask(s.createTrade(request(QStringLiteral("memo-7")), true, false));
    ASSERT_EQ(fake.requests.size(), 3);
    const struct {
        const char* target;
        const char* body;
    } expected[] = {
        {"/api/v2/shifts/variable",
         R"({"affiliateId":"aff-secret-123","settleAddress":"bc1qpayout","refundAddress":"4refund",)"
         R"("depositCoin":"xmr","settleCoin":"btc","settleNetwork":"mainnet","depositNetwork":"mainnet"})"},
        {"/api/v2/quotes", R"({"depositCoin":"xmr","settleCoin":"btc","affiliateId":"aff-secret-123",)"
                           R"("settleAmount":"0.01","settleNetwork":"mainnet","depositNetwork":"mainnet"})"},
        {"/api/v2/shifts/fixed", R"({"affiliateId":"aff-secret-123","settleAddress":"bc1qpayout",)"
                                 R"("settleMemo":"memo-7","refundAddress":"4refund","quoteId":"quote-1"})"},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fake.requests[i].method, QByteArray("POST"));
        EXPECT_EQ(fake.requests[i].target, QByteArray(expected[i].target));
        EXPECT_EQ(fake.requests[i].body, QByteArray(expected[i].body));
        EXPECT_EQ(fake.requests[i].headers.value("content-type"), QByteArray("application/json"));
    }

    EXPECT_EQ(floating.id, QStringLiteral("shift-1"));
    EXPECT_EQ(&floating.provider(), &ExchangeProviderDescription::sideShift());
    EXPECT_EQ(floating.tradeId, 0);
    EXPECT_EQ(floating.amount, QStringLiteral("0.01")); // the deposit amount of the answer
    EXPECT_EQ(floating.receiveAmount, QStringLiteral("0.01"));
    EXPECT_EQ(floating.inputAddress, fake.depositAddress);
    EXPECT_EQ(floating.payoutAddress, QStringLiteral("bc1qpayout"));
    EXPECT_EQ(floating.refundAddress, QStringLiteral("bc1qpayout"));
    EXPECT_EQ(floating.stateRaw, QStringLiteral("created"));
    EXPECT_EQ(floating.isSendAll, true);
    EXPECT_TRUE(floating.createdAt);
    EXPECT_EQ(fixed.toAddressExtraId, QStringLiteral("memo-7"));

    TradeRequest refused = request();
    refused.toAddress.clear();
    try {
        runTask(s.createTrade(refused, false, false));
        ADD_FAILURE() << "created without an address";
    } catch (const TradeNotCreatedException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Trade for SideShift is not created. Invalid settleAddress"));
    }
    EXPECT_FALSE(ExchangeProviderLogger::logs().first().isSuccess);
    fake.forcedStatus = 500;
    EXPECT_THROW(runTask(s.createTrade(request(), true, false)), TradeNotCreatedException);
    expectNoSecretLogged();
}

TEST_F(SideShiftTest, ShiftsReadWithTheirStatesAndExpiry) {
    fake.shifts[QStringLiteral("var")] = {{"depositCoin", "XMR"},
                                          {"settleCoin", "BTC"},
                                          {"depositNetwork", "monero"},
                                          {"depositAddress", "4dep"},
                                          {"settleAddress", "bc1qout"},
                                          {"type", "variable"},
                                          {"expiresAt", "2026-01-01T00:00:00.000Z"},
                                          {"depositAmount", "1.5"},
                                          {"depositMemo", "m"}};
    fake.shifts[QStringLiteral("fix")] = {
        {"depositCoin", "BTC"},    {"settleCoin", "XMR"}, {"depositAddress", "bc1qin"},
        {"settleAddress", "4out"}, {"type", "fixed"},     {"expiresAt", "2026-01-01T10:00:00.000Z"}};
    fake.ledger[QStringLiteral("var")] = {QStringLiteral("waiting"), QStringLiteral("settled")};
    SideShiftExchangeProvider s = client();

    const Trade first = runTask(s.findTradeById(QStringLiteral("var")));
    EXPECT_EQ(first.stateRaw, QStringLiteral("waiting"));
    EXPECT_EQ(runTask(s.findTradeById(QStringLiteral("var"))).stateRaw, QStringLiteral("settled"));
    EXPECT_EQ(first.id, QStringLiteral("var"));
    EXPECT_FALSE(first.expiredAt); // a floating shift has none
    EXPECT_EQ(first.amount, QStringLiteral("1.5"));
    EXPECT_EQ(first.inputAddress, QStringLiteral("4dep"));
    EXPECT_EQ(first.payoutAddress, QStringLiteral("bc1qout"));
    EXPECT_EQ(first.extraId, QStringLiteral("m"));
    EXPECT_FALSE(first.from); // "monero" is no tag of the system's XMR
    EXPECT_EQ(first.to, c(currency_raw::btc));

    const Trade fixed = runTask(s.findTradeById(QStringLiteral("fix")));
    EXPECT_EQ(fixed.stateRaw, QStringLiteral("created")); // no status
    ASSERT_TRUE(fixed.expiredAt);
    EXPECT_EQ(fixed.expiredAt->toMSecsSinceEpoch(),
              QDateTime::fromString(QStringLiteral("2026-01-01T10:00:00Z"), Qt::ISODate).toMSecsSinceEpoch());
    EXPECT_EQ(fixed.amount, QString());
    EXPECT_EQ(fake.requests.last().target, QByteArray("/api/v2/shifts/fix"));

    EXPECT_THROW(runTask(s.findTradeById(QStringLiteral("unknown"))), TradeNotFoundException);
    fake.forcedStatus = 400;
    EXPECT_THROW(runTask(s.findTradeById(QStringLiteral("var"))), ExchangeProviderResponseCodeException);

    EXPECT_EQ(SideShiftExchangeProvider::networkCode(*c(currency_raw::usdtbsc)), QStringLiteral("bsc"));
    EXPECT_EQ(SideShiftExchangeProvider::networkCode(*c(currency_raw::usdterc20)),
              QStringLiteral("ethereum"));
    EXPECT_EQ(SideShiftExchangeProvider::coinCode(*c(currency_raw::usdcepoly)), QStringLiteral("usdc"));
}

TEST_F(SideShiftTest, HostileAnswersFailOrRateZeroAndAreNeverReadWhole) {
    fake.shifts[QStringLiteral("s")] = {
        {"depositCoin", "BTC"},    {"settleCoin", "XMR"}, {"depositAddress", "bc1qin"},
        {"settleAddress", "4out"}, {"type", "fixed"},     {"expiresAt", "2026-01-01T10:00:00.000Z"}};
    for (const FakeSwapService::Hostile hostile :
         {FakeSwapService::Hostile::notJson, FakeSwapService::Hostile::otherTypes,
          FakeSwapService::Hostile::missingMembers, FakeSwapService::Hostile::huge,
          FakeSwapService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        fake.hostile = hostile;
        SideShiftExchangeProvider s = client(std::chrono::milliseconds(700));
        EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::xmr), c(currency_raw::btc), 1, false, false)), 0);
        EXPECT_ANY_THROW(runTask(s.findTradeById(QStringLiteral("s"))));
        EXPECT_ANY_THROW(runTask(s.createTrade(request(), false, false)));
        // Limits fail, or (for an answer without members) have neither minimum nor maximum.
        try {
            const std::optional<Limits> limits =
                runTask(s.fetchLimits(c(currency_raw::xmr), c(currency_raw::btc), false));
            EXPECT_EQ(hostile, FakeSwapService::Hostile::missingMembers);
            EXPECT_TRUE(limits && !limits->min && !limits->max);
        } catch (const std::exception&) {
        }
    }
    fake.hostile = FakeSwapService::Hostile::huge;
    EXPECT_THROW(runTask(client().findTradeById(QStringLiteral("s"))), ResponseTooLargeException);
    expectNoSecretLogged();
}

} // namespace
} // namespace qv
