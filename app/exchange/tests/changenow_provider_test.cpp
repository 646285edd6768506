#include "exchange/provider/changenow_exchange_provider.h"

#include "core_services/network_errors.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "exchange/provider/changenow_answers.h"
#include "run_task.h"
#include "settings_test_support.h"
#include "swap_providers/fake_changenow.h"
#include "test_certificate.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace qv {
namespace {

using test::FakeChangeNow;
using test::FakeSwapService;
using test::runTask;

const QString kKey = QStringLiteral("changenow-key-777");
const QString kDeposit = QStringLiteral("bc1qnodescriptdeposit");

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

class ChangeNowTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        fake.apiKey = kKey;
        fake.depositAddress = kDeposit;
        ExchangeProviderLogger::clearLogs();
    }
    std::shared_ptr<const SettingsStore> settingsWithVersion(const QString& version) {
        SettingsEnvironment environment = harness.environment();
        environment.appVersion = version;
        return runTask(SettingsStore::load(environment));
    }
    ChangeNowExchangeProvider client(std::chrono::milliseconds timeout = std::chrono::seconds(20),
                                     const QString& version = QStringLiteral("4.28.1")) {
        ExchangeEndpoints endpoints;
        endpoints.changeNowHost = fake.url();
        endpoints.changeNowApiKey = kKey;
        endpoints.requestTimeout = timeout;
        return ChangeNowExchangeProvider(settingsWithVersion(version), endpoints);
    }
    static TradeRequest request(const QString& extraId = {}) {
        TradeRequest r;
        r.fromCurrency = c(currency_raw::btc);
        r.toCurrency = c(currency_raw::xmr);
        r.toAddress = QStringLiteral("4payout");
        r.refundAddress = QStringLiteral("bc1qrefund");
        r.fromAmount = QStringLiteral("0.01");
        r.toAmount = QStringLiteral("1.5");
        r.toAddressExtraId = extraId;
        return r;
    }
    static QJsonObject bodyOf(const test::FakeHttpRequest& r) {
        return QJsonDocument::fromJson(r.body).object();
    }
    void expectNoKeyLogged() {
        EXPECT_FALSE(ExchangeProviderLogger::getLogsAsJson().contains(kKey.toUtf8()));
        EXPECT_FALSE(ExchangeProviderLogger::getLogsAsText().contains(kKey));
    }

    test::SettingsHarness harness;
    FakeChangeNow fake;
};

TEST_F(ChangeNowTest, RequestsAreSentAsTheServiceExpects) {
    ChangeNowExchangeProvider cn = client();
    EXPECT_EQ(cn.title(), QStringLiteral("ChangeNOW"));
    EXPECT_TRUE(cn.supportsFixedRate());
    EXPECT_TRUE(cn.supportsReceiveExtraId());
    EXPECT_TRUE(runTask(cn.checkIsAvailable()));
    EXPECT_EQ(runTask(cn.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 0, false, false)), 0);
    EXPECT_TRUE(fake.requests.isEmpty());

    runTask(cn.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false));
    runTask(cn.fetchLimits(c(currency_raw::usdttrc20), c(currency_raw::maticpoly), true));
    EXPECT_DOUBLE_EQ(runTask(cn.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 0.1, false, false)),
                     0.5);
    EXPECT_DOUBLE_EQ(runTask(cn.fetchRate(c(currency_raw::usdt), c(currency_raw::arb), 2, true, true)), 0.5);
    EXPECT_EQ(cn.rateId(), QStringLiteral("rate-2"));
    const Trade floating = runTask(cn.createTrade(request(), false, true));
    const Trade fixed = runTask(cn.createTrade(request(QStringLiteral("memo-9")), true, false));

    const QByteArray payload =
        R"("payload":{"app":"qovawallet","device":"macos","distribution":"github","version":4281})";
    const struct {
        const char* method;
        const char* target;
        QByteArray body;
    } expected[] = {
        {"GET",
         "/v2/exchange/range?fromCurrency=btc&toCurrency=xmr&fromNetwork=btc&toNetwork=xmr&flow=standard",
         ""},
        {"GET",
         "/v2/exchange/"
         "range?fromCurrency=usdt&toCurrency=matic&fromNetwork=trx&toNetwork=matic&flow=fixed-rate",
         ""},
        {"GET",
         "/v2/exchange/estimated-amount?fromCurrency=btc&toCurrency=xmr&fromNetwork=btc&toNetwork=xmr"
         "&type=direct&flow=standard&fromAmount=0.1",
         ""},
        {"GET",
         "/v2/exchange/estimated-amount?fromCurrency=usdt&toCurrency=arb&fromNetwork=btc&toNetwork=arbitrum"
         "&type=reverse&flow=fixed-rate&toAmount=2.0",
         ""},
        {"POST", "/v2/exchange",
         R"({"fromCurrency":"btc","toCurrency":"xmr","fromNetwork":"btc","toNetwork":"xmr","fromAmount":"0.01",)"
         R"("address":"4payout","flow":"standard","type":"direct","refundAddress":"bc1qrefund",)" +
             payload + "}"},
        // The fixed-rate trade is quoted afresh for the amount to receive and names that quote.
        {"GET",
         "/v2/exchange/estimated-amount?fromCurrency=btc&toCurrency=xmr&fromNetwork=btc&toNetwork=xmr"
         "&type=reverse&flow=fixed-rate&toAmount=1.5",
         ""},
        {"POST", "/v2/exchange",
         R"({"fromCurrency":"btc","toCurrency":"xmr","fromNetwork":"btc","toNetwork":"xmr","toAmount":"1.5",)"
         R"("address":"4payout","extraId":"memo-9","flow":"fixed-rate","type":"reverse",)"
         R"("refundAddress":"bc1qrefund",)" +
             payload + R"(,"rateId":"rate-3"})"},
    };
    ASSERT_EQ(fake.requests.size(), int(std::size(expected)));
    for (int i = 0; i < fake.requests.size(); ++i) {
        SCOPED_TRACE(i);
        const test::FakeHttpRequest& r = fake.requests[i];
        EXPECT_EQ(r.method, QByteArray(expected[i].method));
        EXPECT_EQ(r.target, QByteArray(expected[i].target));
        EXPECT_EQ(r.body, expected[i].body);
        EXPECT_EQ(r.headers.value("x-changenow-api-key"), kKey.toUtf8());
        EXPECT_EQ(r.headers.value("content-type"),
                  r.method == "POST" ? QByteArray("application/json") : QByteArray());
    }

    EXPECT_EQ(floating.id, QStringLiteral("cn-1"));
    EXPECT_EQ(floating.from, c(currency_raw::btc));
    EXPECT_EQ(floating.to, c(currency_raw::xmr));
    EXPECT_EQ(floating.providerRaw, ExchangeProviderDescription::changeNow().raw());
    EXPECT_EQ(floating.amount, QStringLiteral("0.01"));
    EXPECT_EQ(floating.receiveAmount, QStringLiteral("0.005"));
    EXPECT_EQ(floating.inputAddress, kDeposit);
    EXPECT_EQ(floating.payoutAddress, QStringLiteral("4payout"));
    EXPECT_EQ(floating.refundAddress, QStringLiteral("bc1qrefund"));
    EXPECT_EQ(floating.extraId, std::nullopt);
    EXPECT_EQ(floating.stateRaw, TradeState::created().raw());
    EXPECT_EQ(floating.isSendAll, true);
    EXPECT_LE(std::abs(floating.createdAt->secsTo(QDateTime::currentDateTime())), 5);
    // The fixed-rate answer names no deposit amount: the requested one stands.
    EXPECT_EQ(fixed.id, QStringLiteral("cn-2"));
    EXPECT_EQ(fixed.amount, QStringLiteral("0.01"));
    EXPECT_EQ(fixed.receiveAmount, QStringLiteral("1.5"));
    EXPECT_EQ(fixed.toAddressExtraId, QStringLiteral("memo-9"));
    EXPECT_EQ(fixed.isSendAll, false);
    expectNoKeyLogged();
}

TEST_F(ChangeNowTest, CurrencyAndNetworkCodes) {
    const struct {
        int raw;
        const char *code, *network;
    } table[] = {
        {currency_raw::btc, "btc", "btc"},
        {currency_raw::usdt, "usdt", "btc"},
        {currency_raw::usdterc20, "usdt", "eth"},
        {currency_raw::maticpoly, "matic", "matic"},
        {currency_raw::usdcepoly, "usdc.e", "matic"},
        {currency_raw::zec, "zec", "zec"},
        {currency_raw::tzec, "zec", "zec"},
        {currency_raw::arb, "arb", "arbitrum"},
        {currency_raw::usdcarb, "usdc", "arbitrum"},
        {currency_raw::xno, "xno", "nano"},
        {currency_raw::btcln, "btc", "lightning"},
        {currency_raw::avaxc, "avax", "cchain"},
        {currency_raw::robeth, "eth", "hood"},
        {currency_raw::usdtbsc, "usdt", "bsc"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(ChangeNowExchangeProvider::currencyCode(*c(row.raw)), QString::fromLatin1(row.code));
        EXPECT_EQ(ChangeNowExchangeProvider::networkCode(*c(row.raw)), QString::fromLatin1(row.network));
    }
    CryptoCurrency::Fields fields;
    fields.title = QStringLiteral("USDC");
    fields.tag = QStringLiteral("POLY");
    const auto nativeUsdc = std::make_shared<const CryptoCurrency>(fields);
    try {
        ChangeNowExchangeProvider::currencyCode(*nativeUsdc);
        ADD_FAILURE();
    } catch (const BadCurrencyException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Only Bridged USDC (USDC.e) is allowed in ChangeNow"));
    }
    EXPECT_EQ(runTask(client().fetchRate(nativeUsdc, c(currency_raw::btc), 1, false, false)), 0);
    EXPECT_TRUE(fake.requests.isEmpty());
    ASSERT_EQ(ExchangeProviderLogger::logs().size(), 1);
    EXPECT_FALSE(ExchangeProviderLogger::logs().first().isSuccess);

    // Networks of answers back to the system's currencies.
    const struct {
        const char* code;
        std::optional<QString> network;
        int raw; // -1: none
    } answers[] = {
        {"btc", QStringLiteral("btc"), currency_raw::btc},
        {"xmr", std::nullopt, currency_raw::xmr},
        {"usdt", QStringLiteral("trx"), currency_raw::usdttrc20},
        {"usdt", QStringLiteral("eth"), currency_raw::usdterc20},
        {"eth", QStringLiteral("arbitrum"), currency_raw::arbeth},
        {"eth", QStringLiteral("hood"), currency_raw::robeth},
        {"usdt", QStringLiteral("noChain"), -1},
    };
    for (const auto& row : answers) {
        SCOPED_TRACE(row.code);
        const CryptoCurrency::Ptr found =
            changenow::answerCurrency(QString::fromLatin1(row.code), row.network);
        EXPECT_EQ(found, row.raw < 0 ? nullptr : c(row.raw));
    }
}

TEST_F(ChangeNowTest, TheVersionIsSentAsANumber) {
    EXPECT_EQ(ChangeNowExchangeProvider::versionNumber(QStringLiteral("4.28.1")), 4281);
    for (const auto& [version, number] : {std::pair{QStringLiteral("4.28.1"), QByteArray("4281")},
                                          std::pair{QStringLiteral("4.28.1-beta"), QByteArray("0")},
                                          std::pair{QStringLiteral(""), QByteArray("0")}}) {
        SCOPED_TRACE(version.toStdString());
        runTask(client(std::chrono::seconds(20), version).createTrade(request(), false, false));
        EXPECT_TRUE(
            fake.requests.last().body.endsWith(R"("distribution":"github","version":)" + number + "}}"))
            << fake.requests.last().body.constData();
    }
}

TEST_F(ChangeNowTest, AnswersMapToLimitsRatesAndTrades) {
    ChangeNowExchangeProvider cn = client();
    const auto limits = [&] {
        return runTask(cn.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false));
    };
    std::optional<Limits> read = limits();
    EXPECT_DOUBLE_EQ(*read->min, 0.002);
    EXPECT_DOUBLE_EQ(*read->max, 12.5);
    fake.range = {{"minAmount", 0.002}, {"maxAmount", 0}};
    EXPECT_FALSE(limits()) << "a maximum of 0 is no range, even with a minimum";
    fake.range = {{"minAmount", "0.003"}};
    read = limits();
    EXPECT_DOUBLE_EQ(*read->min, 0.003);
    EXPECT_FALSE(read->max);
    fake.range = {{"minAmount", "soon"}, {"maxAmount", "7"}};
    read = limits();
    EXPECT_FALSE(read->min);
    EXPECT_DOUBLE_EQ(*read->max, 7);

    // An estimate without both amounts above 0 is no quote and keeps the last quote id.
    EXPECT_GT(runTask(cn.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, true, true)), 0);
    EXPECT_EQ(cn.rateId(), QStringLiteral("rate-1"));
    for (const QByteArray& estimate : {QByteArray(R"({"fromAmount":1,"toAmount":0,"rateId":"rate-x"})"),
                                       QByteArray(R"({"fromAmount":"one","toAmount":"2","rateId":"rate-y"})"),
                                       QByteArray(R"({"error":"pair_is_inactive"})")}) {
        SCOPED_TRACE(estimate.constData());
        fake.estimate = estimate;
        ExchangeProviderLogger::clearLogs();
        EXPECT_EQ(runTask(cn.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
        EXPECT_TRUE(ExchangeProviderLogger::logs().isEmpty());
        EXPECT_EQ(cn.rateId(), QStringLiteral("rate-1"));
    }
    fake.estimate = R"({"fromAmount":"4","toAmount":"2.5","rateId":null})";
    EXPECT_DOUBLE_EQ(runTask(cn.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 2, false, true)), 0.5);
    EXPECT_DOUBLE_EQ(runTask(cn.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 2, false, false)),
                     1.25);
    EXPECT_EQ(cn.rateId(), QStringLiteral("rate-1"));
    ASSERT_EQ(ExchangeProviderLogger::logs().size(), 2);
    EXPECT_TRUE(ExchangeProviderLogger::logs().first().isSuccess);
    EXPECT_EQ(ExchangeProviderLogger::logs().first().responseData->value(QStringLiteral("rate")).toDouble(),
              1.25);

    // A fixed-rate trade whose fresh quote fails names the last quote; the service refuses it.
    fake.estimate = R"({"fromAmount":0,"toAmount":0})";
    try {
        runTask(cn.createTrade(request(), true, false));
        ADD_FAILURE();
    } catch (const ExchangeProviderResponseCodeException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("rate_id_not_found_or_expired\nRate id expired"));
    }
    EXPECT_EQ(bodyOf(fake.requests.last()).value(QStringLiteral("rateId")), QStringLiteral("rate-1"));
    EXPECT_FALSE(bodyOf(fake.requests.last()).contains(QStringLiteral("fromAmount")));
    TradeRequest noAddress = request();
    noAddress.toAddress.clear();
    EXPECT_THROW(runTask(cn.createTrade(noAddress, false, false)), ExchangeProviderResponseCodeException);

    fake.exchanges[QStringLiteral("cn 7")] = {
        {"fromCurrency", "usdt"},     {"fromNetwork", "trx"},
        {"toCurrency", "eth"},        {"toNetwork", "arbitrum"},
        {"payinAddress", "TDeposit"}, {"payoutAddress", "0xpayout"},
        {"payinExtraId", "77"},       {"payoutHash", "0xhash"},
        {"expectedAmountFrom", 25},   {"validUntil", "2026-03-01T12:20:00.000Z"}};
    fake.ledger[QStringLiteral("cn 7")] = {QStringLiteral("waiting"), QStringLiteral("finished")};
    const Trade first = runTask(cn.findTradeById(QStringLiteral("cn 7")));
    EXPECT_EQ(fake.requests.last().target, QByteArray("/v2/exchange/by-id?id=cn%207"));
    EXPECT_EQ(first.id, QStringLiteral("cn 7"));
    EXPECT_EQ(first.providerRaw, ExchangeProviderDescription::changeNow().raw());
    EXPECT_EQ(first.from, c(currency_raw::usdttrc20));
    EXPECT_EQ(first.to, c(currency_raw::arbeth));
    EXPECT_EQ(first.amount, QStringLiteral("25"));
    EXPECT_EQ(first.inputAddress, QStringLiteral("TDeposit"));
    EXPECT_EQ(first.payoutAddress, QStringLiteral("0xpayout"));
    EXPECT_EQ(first.extraId, QStringLiteral("77"));
    EXPECT_EQ(first.outputTransaction, QStringLiteral("0xhash"));
    EXPECT_EQ(first.stateRaw, QStringLiteral("waiting"));
    EXPECT_EQ(first.expiredAt->toMSecsSinceEpoch(),
              QDateTime::fromString(QStringLiteral("2026-03-01T12:20:00Z"), Qt::ISODate).toMSecsSinceEpoch());
    fake.exchanges[QStringLiteral("cn 7")].remove(QStringLiteral("expectedAmountFrom"));
    fake.exchanges[QStringLiteral("cn 7")].insert(QStringLiteral("validUntil"), QStringLiteral("tomorrow"));
    const Trade second = runTask(cn.findTradeById(QStringLiteral("cn 7")));
    EXPECT_EQ(second.stateRaw, QStringLiteral("finished"));
    EXPECT_EQ(second.amount, QStringLiteral("null"));
    EXPECT_FALSE(second.expiredAt);

    EXPECT_THROW(runTask(cn.findTradeById(QStringLiteral("unknown"))), TradeNotFoundException);
    try {
        runTask(cn.findTradeById(QString()));
        ADD_FAILURE();
    } catch (const TradeNotFoundException& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Invalid id"));
    }
    fake.forcedStatus = 503;
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { limits(); }, [&] { runTask(cn.findTradeById(QStringLiteral("cn 7"))); },
             [&] { runTask(cn.createTrade(request(), false, false)); }}) {
        try {
            call();
            ADD_FAILURE();
        } catch (const ExchangeProviderResponseCodeException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Unexpected http status: 503"));
        }
    }
    expectNoKeyLogged();
}

TEST_F(ChangeNowTest, HostileAnswersFailOrRateZero) {
    fake.exchanges[QStringLiteral("e")] = {
        {"fromCurrency", "btc"}, {"toCurrency", "xmr"}, {"payinAddress", "d"}, {"payoutAddress", "w"}};
    fake.ledger[QStringLiteral("e")] = {QStringLiteral("waiting")};
    for (const FakeSwapService::Hostile hostile :
         {FakeSwapService::Hostile::notJson, FakeSwapService::Hostile::otherTypes,
          FakeSwapService::Hostile::missingMembers, FakeSwapService::Hostile::huge,
          FakeSwapService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        fake.hostile = hostile;
        ChangeNowExchangeProvider cn = client(std::chrono::milliseconds(700));
        EXPECT_EQ(runTask(cn.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
        EXPECT_ANY_THROW(runTask(cn.findTradeById(QStringLiteral("e"))));
        EXPECT_ANY_THROW(runTask(cn.createTrade(request(), false, false)));
        // A range of other types or without members has no numbers: limits without bounds.
        const auto limits = [&] {
            runTask(cn.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false));
        };
        if (hostile == FakeSwapService::Hostile::otherTypes ||
            hostile == FakeSwapService::Hostile::missingMembers)
            EXPECT_NO_THROW(limits());
        else
            EXPECT_ANY_THROW(limits());
    }
    fake.hostile = FakeSwapService::Hostile::huge;
    EXPECT_THROW(runTask(client().findTradeById(QStringLiteral("e"))), ResponseTooLargeException);
    expectNoKeyLogged();
}

} // namespace
} // namespace qv
