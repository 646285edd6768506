#include "exchange/provider/near_intents_exchange_provider.h"

#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "run_task.h"
#include "swap_providers/fake_near_intents.h"
#include "test_certificate.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace qv {
namespace {

using test::FakeNearIntents;
using test::FakeSwapService;
using test::runTask;

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

QJsonObject token(const char* assetId, int decimals, const char* blockchain, const char* symbol,
                  const char* contract = nullptr) {
    QJsonObject o{
        {"assetId", assetId}, {"decimals", decimals}, {"blockchain", blockchain},
        {"symbol", symbol},   {"price", 1.5},         {"priceUpdatedAt", "2026-03-01T12:00:00.000Z"}};
    if (contract)
        o.insert("contractAddress", contract);
    return o;
}

// The quote body with its deadline taken out and checked: an hour ahead, in whole seconds, in UTC.
QByteArray withoutDeadline(const QByteArray& body) {
    const QString deadline = QJsonDocument::fromJson(body).object().value("deadline").toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(deadline)
                    .hasMatch())
        << deadline.toStdString();
    const QDateTime at = QDateTime::fromString(deadline, Qt::ISODate);
    EXPECT_NEAR(double(QDateTime::currentDateTimeUtc().secsTo(at)), 3600.0, 60.0);
    QByteArray out = body;
    return out.replace("\"deadline\":\"" + deadline.toUtf8() + '"', "\"deadline\":\"D\"");
}

class NearIntentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        NearIntentsExchangeProvider::forgetSupportedTokens();
        ExchangeProviderLogger::clearLogs();
        fake.tokens = QJsonArray{
            token("nep141:wbtc.eth", 8, "eth", "BTC", "0x2260fac5"),
            token("nep141:eth.omft.near", 18, "eth", "ETH"),
            token("nep141:arb.omft.near", 18, "arb", "ETH"),
            token("1cs_v1:btc:native:coin", 8, "btc", "BTC"),
            token("nep141:sol.omft.near", 9, "sol", "SOL"),
            token("nep141:usdc-bridged.eth", 6, "eth", "USDC (Bridged)", "0xbridged"),
            token("nep141:usdc.eth", 6, "eth", "usdc", "0xa0b86991"),
            token("nep141:xrp.omft.near", 6, "xrp", "XRP"),
            token("nep141:usdt.tron", 6, "tron", "USDT", "TR7NHqje"),
            token("nep141:usdc.avax", 6, "avax", "USDC", "0xb97ef9ef"),
            token("nep141:gusd.eth", 2, "eth", "GUSD", "0x056fd409"),
            token("1cs_v1:ton:native:coin", 9, "ton", "TON"),
        };
    }
    NearIntentsExchangeProvider client(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        ExchangeEndpoints endpoints;
        endpoints.nearIntentsHost = fake.url();
        endpoints.requestTimeout = timeout;
        return NearIntentsExchangeProvider(endpoints);
    }
    static TradeRequest request(int from, int to, const QString& fromAmount, const QString& toAmount) {
        TradeRequest r;
        r.fromCurrency = c(from);
        r.toCurrency = c(to);
        r.toAddress = QStringLiteral("bc1qrecipient");
        r.refundAddress = QStringLiteral("0xrefund");
        r.fromAmount = fromAmount;
        r.toAmount = toAmount;
        return r;
    }
    qsizetype tokenRequests() const {
        qsizetype n = 0;
        for (const auto& r : fake.requests)
            n += r.target == "/v0/tokens";
        return n;
    }

    FakeNearIntents fake;
};

TEST_F(NearIntentsTest, QuotesInBaseUnitsFromTheDecimalText) {
    NearIntentsExchangeProvider n = client();
    EXPECT_EQ(n.title(), QStringLiteral("Near Intents"));
    EXPECT_TRUE(n.supportsFixedRate());
    EXPECT_FALSE(n.supportsReceiveExtraId());
    EXPECT_TRUE(runTask(n.checkIsAvailable()));
    EXPECT_TRUE(fake.requests.isEmpty());

    const std::optional<Limits> limits =
        runTask(n.fetchLimits(c(currency_raw::btc), c(currency_raw::eth), false));
    ASSERT_TRUE(limits);
    EXPECT_FALSE(limits->min);
    EXPECT_FALSE(limits->max);
    // 1.15 BTC is 115000000 units, not the 114999999 of 1.15 * 1e8.
    EXPECT_DOUBLE_EQ(runTask(n.fetchRate(c(currency_raw::btc), c(currency_raw::eth), 1.15, false, false)),
                     0.02);
    // Fixed rate: the receive amount in the receive token's decimals, and still out over in.
    fake.amountInFormatted = 40;
    fake.amountOutFormatted = QStringLiteral("2.5");
    EXPECT_DOUBLE_EQ(runTask(n.fetchRate(c(currency_raw::xrp), c(currency_raw::usdc), 2.5, true, true)),
                     0.0625);
    EXPECT_DOUBLE_EQ(runTask(n.fetchRate(c(currency_raw::ton), c(currency_raw::sol), 1e-7, false, false)),
                     0.0625);
    fake.amountInFormatted = QStringLiteral("1.15");
    fake.amountOutFormatted = QStringLiteral("0.023");
    // The amount a user typed, in the currency's own decimals: GUSD has two.
    const Trade floating = runTask(n.createTrade(
        request(currency_raw::gusd, currency_raw::btc, QStringLiteral("1.15"), QStringLiteral("0.1")), false,
        true));
    const Trade fixed = runTask(n.createTrade(
        request(currency_raw::xrp, currency_raw::btc, QStringLiteral("9"), QStringLiteral("0.0123456789")),
        true, false));

    const char* const refundBtc = "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4";
    const char* const evm = "0x1111111111111111111111111111111111111111";
    const auto quote = [](const char* dry, const char* mode, const char* type, const char* origin,
                          const char* destination, const char* amount, const char* refund,
                          const char* recipient) {
        return QByteArray("{\"dry\":") + dry + ",\"depositMode\":\"" + mode + "\",\"swapType\":\"" + type +
               "\",\"slippageTolerance\":100,\"originAsset\":\"" + origin +
               "\",\"depositType\":\"ORIGIN_CHAIN\",\"destinationAsset\":\"" + destination +
               "\",\"amount\":\"" + amount + "\",\"refundTo\":\"" + refund +
               "\",\"refundType\":\"ORIGIN_CHAIN\",\"recipient\":\"" + recipient +
               "\",\"recipientType\":\"DESTINATION_CHAIN\",\"deadline\":\"D\",\"appFees\":[{\"recipient\":"
               "\"\","
               "\"fee\":\"\"}]}";
    };
    const QByteArray expected[] = {
        quote("true", "SIMPLE", "EXACT_INPUT", "1cs_v1:btc:native:coin", "nep141:eth.omft.near", "115000000",
              refundBtc, evm),
        quote("true", "MEMO", "EXACT_OUTPUT", "nep141:xrp.omft.near", "nep141:usdc.eth", "2500000",
              "rrrrrrrrrrrrrrrrrrrrrhoLvTp", evm),
        quote("true", "MEMO", "EXACT_INPUT", "1cs_v1:ton:native:coin", "nep141:sol.omft.near", "100",
              "UQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAM9c", "11111111111111111111111111111111"),
        quote("false", "SIMPLE", "EXACT_INPUT", "nep141:gusd.eth", "1cs_v1:btc:native:coin", "115",
              "0xrefund", "bc1qrecipient"),
        quote("false", "MEMO", "EXACT_OUTPUT", "nep141:xrp.omft.near", "1cs_v1:btc:native:coin", "1234567",
              "0xrefund", "bc1qrecipient"),
    };
    ASSERT_EQ(fake.requests.size(), 6); // the token list once, then the quotes
    EXPECT_EQ(fake.requests[0].method, QByteArray("GET"));
    EXPECT_EQ(fake.requests[0].target, QByteArray("/v0/tokens"));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const test::FakeHttpRequest& r = fake.requests[i + 1];
        EXPECT_EQ(r.method, QByteArray("POST"));
        EXPECT_EQ(r.target, QByteArray("/v0/quote"));
        EXPECT_EQ(withoutDeadline(r.body), expected[i]);
        EXPECT_EQ(r.headers.value("accept"), QByteArray("application/json"));
        EXPECT_EQ(r.headers.value("content-type"), QByteArray("application/json"));
        EXPECT_FALSE(r.headers.contains("authorization"));
    }
    const ExchangeProviderLogEntry rate = ExchangeProviderLogger::logs().last();
    EXPECT_EQ(rate.function, QStringLiteral("fetchRate"));
    EXPECT_EQ(rate.requestData.value("formattedAmount"), QStringLiteral("115000000"));
    EXPECT_EQ(rate.requestData.value("originAsset"), QStringLiteral("1cs_v1:btc:native:coin"));

    EXPECT_EQ(floating.id, QStringLiteral("bc1qnearintentsdeposit"));
    EXPECT_EQ(floating.inputAddress, floating.id);
    EXPECT_EQ(floating.from, c(currency_raw::gusd));
    EXPECT_EQ(floating.to, c(currency_raw::btc));
    EXPECT_EQ(floating.amount, QStringLiteral("1.15"));
    EXPECT_EQ(floating.receiveAmount, QStringLiteral("0.023"));
    EXPECT_EQ(floating.payoutAddress, QStringLiteral("bc1qrecipient"));
    EXPECT_EQ(floating.refundAddress, QStringLiteral("0xrefund"));
    EXPECT_EQ(floating.memo, std::nullopt);
    EXPECT_EQ(floating.provider().raw(), 15);
    EXPECT_EQ(floating.providerName, QStringLiteral("Near Intents"));
    EXPECT_EQ(floating.stateRaw, QStringLiteral("created"));
    EXPECT_NEAR(double(floating.createdAt->secsTo(QDateTime::currentDateTime())), 0.0, 30.0);
    EXPECT_EQ(floating.isSendAll, true);
    EXPECT_EQ(fixed.memo, QStringLiteral("4011"));
    EXPECT_EQ(fixed.amount, QStringLiteral("1.15")); // what is to be sent, though the output was fixed
    const QVariantMap created = *ExchangeProviderLogger::logs().first().responseData;
    EXPECT_EQ(created.value("correlationId"), QStringLiteral("corr-7"));
    EXPECT_EQ(created.value("depositMemo"), QStringLiteral("4011"));
}

TEST_F(NearIntentsTest, CurrenciesAssetsAndStates) {
    std::vector<nearintents::Token> tokens = nearintents::tokensOf(QJsonDocument(fake.tokens).toJson());
    const struct {
        int raw;
        const char* assetId; // empty: none
    } forward[] = {
        {currency_raw::eth, "nep141:eth.omft.near"},    // no tag: the first chain coin of the symbol
        {currency_raw::arbeth, "nep141:arb.omft.near"}, // on its chain
        {currency_raw::btc, "1cs_v1:btc:native:coin"},  // whatever token comes first
        {currency_raw::usdc, "nep141:usdc.eth"},        // a contract token when no coin matches
        {currency_raw::usdttrc20, "nep141:usdt.tron"},
        {currency_raw::usdterc20, ""},
        {currency_raw::xmr, ""},
    };
    for (const auto& f : forward) {
        SCOPED_TRACE(f.raw);
        const std::optional<nearintents::Token> t = nearintents::currencyToNearAssetId(*c(f.raw), tokens);
        EXPECT_EQ(t ? t->assetId : QString(), QString::fromLatin1(f.assetId));
    }
    const struct {
        const char* assetId;
        const char* symbol;
        std::optional<QString> tag;
        CryptoCurrency::Ptr currency;
    } back[] = {
        {"nep141:usdc-bridged.eth", "USDC", QStringLiteral("ETH"), c(currency_raw::usdc)},
        {"1cs_v1:btc:native:coin", "BTC", std::nullopt, c(currency_raw::btc)},
        {"nep141:xrp.omft.near", "XRP", std::nullopt, c(currency_raw::xrp)}, // the chain is the symbol
        {"nep141:usdt.tron", "USDT", QStringLiteral("TRX"), c(currency_raw::usdttrc20)},
        {"nep141:usdc.avax", "USDC", QStringLiteral("AVAXC"), nullptr},
    };
    for (const auto& b : back) {
        SCOPED_TRACE(b.assetId);
        const auto pair = nearintents::nearAssetIdToCurrency(QString::fromLatin1(b.assetId), tokens);
        ASSERT_TRUE(pair);
        EXPECT_EQ(pair->first, QString::fromLatin1(b.symbol));
        EXPECT_EQ(pair->second, b.tag);
        EXPECT_EQ(nearintents::currencyOfAsset(QString::fromLatin1(b.assetId), tokens), b.currency);
    }
    EXPECT_FALSE(nearintents::nearAssetIdToCurrency(QStringLiteral("nep141:unknown"), tokens));
    EXPECT_FALSE(nearintents::currencyToNearAssetId(*c(currency_raw::btc), {}));

    const struct {
        int raw;
        const char* address;
    } dummies[] = {{currency_raw::usdcsol, "11111111111111111111111111111111"},
                   {currency_raw::robeth, "0x1111111111111111111111111111111111111111"},
                   {currency_raw::ltc, "ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9"},
                   {currency_raw::xmr, ""}};
    for (const auto& d : dummies)
        EXPECT_EQ(nearintents::getNearDummyAddress(*c(d.raw)), QString::fromLatin1(d.address)) << d.raw;

    const struct {
        const char* status;
        const char* state;
    } states[] = {{"PENDING_DEPOSIT", "pending"}, {"processing", "processing"},
                  {"SUCCESS", "success"},         {"INCOMPLETE_DEPOSIT", "UNDERPAID"},
                  {"REFUNDED", "refunded"},       {"FAILED", "failed"},
                  {"UNKNOWN", "NOT_FOUND"},       {"LATER", "NOT_FOUND"}};
    for (const auto& s : states)
        EXPECT_EQ(nearintents::normalizeStatusToTradeState(QString::fromLatin1(s.status)),
                  QString::fromLatin1(s.state));
    EXPECT_EQ(nearintents::buildDeadline(QDateTime(QDate(2026, 1, 31), QTime(11, 0, 0, 250), Qt::UTC)),
              QStringLiteral("2026-01-31T12:00:00Z"));
    EXPECT_EQ(nearintents::baseUnitsOf(QStringLiteral("1.5e-7"), 9), QStringLiteral("150"));
    EXPECT_EQ(nearintents::baseUnitsOf(QStringLiteral("2.5e+21"), 0),
              QStringLiteral("2500000000000000000000"));
}

TEST_F(NearIntentsTest, StatusOfADeposit) {
    NearIntentsExchangeProvider n = client();
    const Trade created = runTask(n.createTrade(
        request(currency_raw::xrp, currency_raw::btc, QStringLiteral("9"), QStringLiteral("0.1")), false,
        false));
    fake.ledger[created.id] = {QStringLiteral("PENDING_DEPOSIT")};
    const Trade pending = runTask(n.findTradeById(created.id));
    EXPECT_EQ(fake.requests.last().target, QByteArray("/v0/status?depositAddress=bc1qnearintentsdeposit"));
    EXPECT_EQ(pending.id, created.id);
    EXPECT_EQ(pending.stateRaw, QStringLiteral("pending"));
    EXPECT_EQ(pending.from, c(currency_raw::xrp));
    EXPECT_EQ(pending.to, c(currency_raw::btc));
    EXPECT_EQ(pending.amount, QStringLiteral("1.15"));
    EXPECT_EQ(pending.receiveAmount, QStringLiteral("0.023"));
    EXPECT_EQ(pending.inputAddress, created.id);
    EXPECT_EQ(pending.extraId, QStringLiteral("4011"));
    EXPECT_EQ(pending.payoutAddress, QStringLiteral("bc1qrecipient"));
    EXPECT_EQ(pending.refundAddress, QStringLiteral("0xrefund"));
    EXPECT_EQ(pending.txId, std::nullopt);
    EXPECT_EQ(pending.isRefund, false);

    // The swap's own amounts before the quote's; the first origin hash is the deposit.
    fake.statuses[QStringLiteral("dep 2")] = {
        {"status", "REFUNDED"},
        {"swapDetails", QJsonObject{{"amountInFormatted", "1.1"},
                                    {"amountOutFormatted", "0.02"},
                                    {"originChainTxHashes", QJsonArray{QJsonObject{{"hash", "0xaa"}},
                                                                       QJsonObject{{"hash", "0xbb"}}}}}},
        {"quoteResponse", QJsonObject{{"quote", QJsonObject{{"amountInFormatted", "1.15"}}}}}};
    const Trade refunded = runTask(n.findTradeById(QStringLiteral("dep 2")));
    EXPECT_EQ(fake.requests.last().target, QByteArray("/v0/status?depositAddress=dep%202"));
    EXPECT_EQ(refunded.stateRaw, QStringLiteral("refunded"));
    EXPECT_EQ(refunded.isRefund, true);
    EXPECT_EQ(refunded.amount, QStringLiteral("1.1"));
    EXPECT_EQ(refunded.receiveAmount, QStringLiteral("0.02"));
    EXPECT_EQ(refunded.txId, QStringLiteral("0xaa"));
    EXPECT_EQ(refunded.from, nullptr);
    EXPECT_EQ(refunded.payoutAddress, std::nullopt);
    EXPECT_EQ(refunded.refundAddress, std::nullopt);
    // Nothing known at all: state unknown, amount 0.
    fake.statuses[QStringLiteral("bare")] = {};
    const Trade bare = runTask(n.findTradeById(QStringLiteral("bare")));
    EXPECT_EQ(bare.stateRaw, QStringLiteral("NOT_FOUND"));
    EXPECT_EQ(bare.amount, QStringLiteral("0"));
    try {
        runTask(n.findTradeById(QStringLiteral("nowhere")));
        ADD_FAILURE();
    } catch (const ExchangeProviderResponseCodeException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral(
                      "Near Intents fetch trade failed: 404 {\"message\":\"Deposit address not found\"}"));
    }
}

TEST_F(NearIntentsTest, RefusalsAndTheirTexts) {
    NearIntentsExchangeProvider n = client();
    const auto failedTrade = [&](const TradeRequest& r) {
        try {
            runTask(n.createTrade(r, false, false));
            ADD_FAILURE();
        } catch (const TradeNotCreatedException& e) {
            EXPECT_EQ(&e.provider(), &ExchangeProviderDescription::nearIntents());
            return e.description();
        }
        return QString();
    };
    const TradeRequest good = request(currency_raw::btc, currency_raw::eth, QStringLiteral("0.1"), QString());
    try {
        runTask(n.fetchLimits(c(currency_raw::xmr), c(currency_raw::usdc), false));
        ADD_FAILURE();
    } catch (const BadCurrencyPairException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("fetchLimits: unsupported currency pair: XMR  to USDC ETH"));
    }
    EXPECT_EQ(runTask(n.fetchRate(c(currency_raw::xmr), c(currency_raw::btc), 1, false, false)), 0);
    EXPECT_EQ(ExchangeProviderLogger::logs().first().error,
              QStringLiteral("fetchRate: Unsupported currency pair"));
    EXPECT_EQ(failedTrade(request(currency_raw::xmr, currency_raw::btc, QStringLiteral("1"), QString())),
              QStringLiteral("Unsupported currency pair"));

    // A quote answered with 200 is no quote.
    fake.quoteStatus = 200;
    EXPECT_EQ(runTask(n.fetchRate(c(currency_raw::btc), c(currency_raw::eth), 1, false, false)), 0);
    EXPECT_EQ(ExchangeProviderLogger::logs().first().error, QStringLiteral("fetchRate: Quote returned null"));
    EXPECT_EQ(failedTrade(good), QStringLiteral("Quote request failed"));
    fake.quoteStatus = 201;

    fake.amountInFormatted = QJsonValue();
    EXPECT_EQ(runTask(n.fetchRate(c(currency_raw::btc), c(currency_raw::eth), 1, false, false)), 0);
    EXPECT_EQ(failedTrade(good), QStringLiteral("Deposit amount is null in quote response"));
    const ExchangeProviderLogEntry logged = ExchangeProviderLogger::logs().first();
    EXPECT_EQ(logged.function, QStringLiteral("createTrade"));
    EXPECT_EQ(logged.requestData.value("recipient"), QStringLiteral("bc1qrecipient"));
    fake.amountInFormatted = QStringLiteral("1");
    EXPECT_EQ(failedTrade(request(currency_raw::btc, currency_raw::eth, QStringLiteral("abc"), QString())),
              QStringLiteral("Invalid number: abc"));

    // A list with a token without decimals is no list, and is asked for again.
    NearIntentsExchangeProvider::forgetSupportedTokens();
    QJsonObject broken = fake.tokens[1].toObject();
    broken.remove("decimals");
    const QJsonArray full = fake.tokens;
    fake.tokens.replace(1, broken);
    EXPECT_EQ(runTask(n.fetchRate(c(currency_raw::btc), c(currency_raw::eth), 1, false, false)), 0);
    EXPECT_EQ(failedTrade(good), QStringLiteral("Unsupported currency pair"));
    fake.tokens = full;
    const qsizetype asked = tokenRequests();
    EXPECT_EQ(runTask(n.fetchRate(c(currency_raw::btc), c(currency_raw::eth), 1, false, false)), 0.023);
    EXPECT_EQ(tokenRequests(), asked + 1);
    // Once filled the list is not asked for again, by any client.
    fake.tokens = QJsonArray();
    EXPECT_EQ(runTask(client().fetchRate(c(currency_raw::btc), c(currency_raw::eth), 1, false, false)),
              0.023);
    EXPECT_EQ(tokenRequests(), asked + 1);
}

TEST_F(NearIntentsTest, HostileAnswersGiveNoRateAndNoTrade) {
    fake.statuses[QStringLiteral("dep")] = {{"status", "SUCCESS"}};
    for (const FakeSwapService::Hostile hostile :
         {FakeSwapService::Hostile::notJson, FakeSwapService::Hostile::otherTypes,
          FakeSwapService::Hostile::missingMembers, FakeSwapService::Hostile::huge,
          FakeSwapService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        NearIntentsExchangeProvider::forgetSupportedTokens();
        fake.hostile = hostile;
        NearIntentsExchangeProvider n = client(std::chrono::milliseconds(700));
        EXPECT_EQ(runTask(n.fetchRate(c(currency_raw::btc), c(currency_raw::eth), 1, false, false)), 0);
        EXPECT_THROW(runTask(n.fetchLimits(c(currency_raw::btc), c(currency_raw::eth), false)),
                     BadCurrencyPairException);
        EXPECT_THROW(
            runTask(n.createTrade(request(currency_raw::btc, currency_raw::eth, "1", "1"), false, false)),
            TradeNotCreatedException);
    }
    // With the list in hand, the quote and status answers themselves are hostile.
    fake.hostile = FakeSwapService::Hostile::none;
    NearIntentsExchangeProvider::forgetSupportedTokens();
    ASSERT_FALSE(runTask(client().getSupportedTokens()).empty());
    for (const FakeSwapService::Hostile hostile :
         {FakeSwapService::Hostile::notJson, FakeSwapService::Hostile::otherTypes,
          FakeSwapService::Hostile::missingMembers, FakeSwapService::Hostile::huge,
          FakeSwapService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        fake.hostile = hostile;
        NearIntentsExchangeProvider n = client(std::chrono::milliseconds(700));
        EXPECT_EQ(runTask(n.fetchRate(c(currency_raw::btc), c(currency_raw::eth), 1, false, false)), 0);
        EXPECT_THROW(
            runTask(n.createTrade(request(currency_raw::btc, currency_raw::eth, "1", "1"), false, false)),
            TradeNotCreatedException);
        // An empty status answer reads as a deposit of unknown state.
        if (hostile != FakeSwapService::Hostile::missingMembers) {
            EXPECT_ANY_THROW(runTask(n.findTradeById(QStringLiteral("dep"))));
        }
    }
}

} // namespace
} // namespace qv
