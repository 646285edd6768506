#include "exchange/provider/swapsxyz_exchange_provider.h"

#include "core/erc20_token.h"
#include "core_services/network_errors.h"
#include "exchange/exchange_errors.h"
#include "ganache_node.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "swap_providers/fake_swapsxyz.h"
#include "test_certificate.h"

#include <QFile>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeSwapService;
using test::FakeSwapsXyz;
using test::runTask;

const QString kKey = QStringLiteral("xyz-key-8080");
// The user's ganache account (sender and refund address) and a payout address elsewhere.
const QString kUserKey = QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
const QString kUser = QStringLiteral("0x2c7536e3605d9c16a7a3d7b1898e529396a65c23");
const QString kPayout = QStringLiteral("0x3535353535353535353535353535353535353535");

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

QString word(const QString& hex) {
    return hex.rightJustified(64, u'0');
}

class SwapsXyzTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        fake.apiKey = kKey;
        SwapsXyzExchangeProvider::forgetSupportedChainsForTests();
    }
    ExchangeEndpoints endpoints(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        ExchangeEndpoints e;
        e.swapsXyzHost = fake.url();
        e.swapsXyzApiKey = kKey;
        e.requestTimeout = timeout;
        return e;
    }
    SwapsXyzExchangeProvider client(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        return SwapsXyzExchangeProvider(endpoints(timeout));
    }
    static TradeRequest request(CryptoCurrency::Ptr from, const QString& amount = QStringLiteral("1.5")) {
        TradeRequest r;
        r.fromCurrency = std::move(from);
        r.toCurrency = c(currency_raw::usdcarb);
        r.toAddress = QStringLiteral(" ") + kPayout;
        r.refundAddress = kUser;
        r.fromAmount = amount;
        r.toAmount = QStringLiteral("1.49");
        return r;
    }
    QStringList targets() const {
        QStringList out;
        for (const auto& r : fake.requests)
            out << QString::fromUtf8(r.method + ' ' + r.target);
        return out;
    }

    FakeSwapsXyz fake;
};

const QString kZero = FakeSwapsXyz::kNative;
const QString kToken = FakeSwapsXyz::kToken;
const QString kArbToken = FakeSwapsXyz::kArbitrumToken;

TEST_F(SwapsXyzTest, ChainsTokenAddressesAndRequests) {
    SwapsXyzExchangeProvider s = client();
    EXPECT_EQ(s.title(), QStringLiteral("Swaps.XYZ"));
    EXPECT_EQ(s.description().raw(), 14);
    EXPECT_FALSE(s.supportsFixedRate());
    EXPECT_TRUE(runTask(s.checkIsAvailable()));

    const std::optional<Limits> floating =
        runTask(s.fetchLimits(c(currency_raw::eth), c(currency_raw::usdcarb), false));
    EXPECT_DOUBLE_EQ(*floating->min, 0.01);
    EXPECT_DOUBLE_EQ(*floating->max, 10);
    // Fixed: the route back, limited by its token entry of the pair's first currency.
    const std::optional<Limits> fixed =
        runTask(s.fetchLimits(c(currency_raw::eth), c(currency_raw::usdcarb), true));
    EXPECT_DOUBLE_EQ(*fixed->min, 0.002);
    EXPECT_DOUBLE_EQ(*fixed->max, 3);
    fake.rate = 2500.5;
    EXPECT_DOUBLE_EQ(runTask(s.fetchRate(c(currency_raw::eth), c(currency_raw::usdcarb), 1.5, false, false)),
                     2500.5);
    EXPECT_DOUBLE_EQ(runTask(s.fetchRate(c(currency_raw::eth), c(currency_raw::usdcarb), 1.5, true, true)),
                     2500.5);
    // Base has no listed tokens and BTC's chain is named in lower case: both go by their symbols.
    EXPECT_DOUBLE_EQ(runTask(s.fetchRate(c(currency_raw::baseth), c(currency_raw::btc), 0.25, false, false)),
                     2500.5);
    const Trade trade = runTask(s.createTrade(request(c(currency_raw::usdc)), false, true));

    const QString paths = QStringLiteral("GET /api/getPaths?srcChainId=");
    const QStringList expected = {
        QStringLiteral("GET /api/getChainList"),
        paths + "1&srcToken=" + kZero,
        paths + "1&srcToken=" + kZero + "&dstChainId=42161&dstToken=" + kArbToken,
        paths + "42161&srcToken=" + kArbToken + "&dstChainId=1&dstToken=" + kZero,
        "GET /api/getQuote?swapDirection=exact-amount-in&srcToken=" + kZero + "&dstToken=" + kArbToken +
            "&srcChainId=1&dstChainId=42161&amount=1500000000000000000",
        paths + "1&srcToken=" + kZero + "&dstChainId=42161&dstToken=" + kArbToken,
        "GET /api/getQuote?swapDirection=exact-amount-out&srcToken=" + kZero + "&dstToken=" + kArbToken +
            "&srcChainId=1&dstChainId=42161&amount=1500000",
        paths + "8453&srcToken=" + kZero,
        paths + "900002&srcToken=" + kZero,
        QStringLiteral(
            "GET /api/getQuote?swapDirection=exact-amount-in&srcToken=ETH&dstToken=BTC&srcChainId=8453"
            "&dstChainId=900002&amount=250000000000000000"),
        "GET /api/getAction?actionType=swap-action&sender=" + kUser + "&srcChainId=1&srcToken=" + kToken +
            "&dstChainId=42161&dstToken=" + kArbToken +
            "&slippage=300&swapDirection=exact-amount-in&amount=1500000&recipient=" + kPayout,
    };
    EXPECT_EQ(targets(), expected);
    for (const auto& r : fake.requests)
        EXPECT_EQ(r.headers.value("x-api-key"), kKey.toUtf8());

    EXPECT_EQ(trade.id, QStringLiteral("sxyz-1"));
    EXPECT_EQ(trade.provider().raw(), 14);
    EXPECT_EQ(trade.providerName, QStringLiteral("Swaps.XYZ"));
    EXPECT_EQ(trade.stateRaw, QStringLiteral("created"));
    EXPECT_EQ(trade.from, c(currency_raw::usdc));
    EXPECT_EQ(trade.to, c(currency_raw::usdcarb));
    EXPECT_EQ(trade.amount, QStringLiteral("1.5"));
    EXPECT_EQ(trade.receiveAmount, QStringLiteral("1.49"));
    EXPECT_EQ(trade.payoutAddress, QStringLiteral(" ") + kPayout);
    EXPECT_EQ(trade.refundAddress, kUser);
    EXPECT_EQ(trade.isSendAll, true);
    EXPECT_EQ(trade.inputAddress, kToken);
    EXPECT_EQ(trade.router, QStringLiteral("1"));
    EXPECT_EQ(trade.providerId, QStringLiteral("evm"));
    EXPECT_EQ(trade.routerData, QStringLiteral("0xa9059cbb") + word(FakeSwapsXyz::kServiceAccount.mid(2)) +
                                    word(QStringLiteral("16e360")));
    EXPECT_EQ(trade.routerValue, QStringLiteral("0"));
    EXPECT_EQ(trade.sourceTokenAddress, kToken);
    EXPECT_EQ(trade.sourceTokenDecimals, 6);
    EXPECT_EQ(trade.sourceTokenAmountRaw, QStringLiteral("1500000")); // "1500000n" at the service
    EXPECT_EQ(trade.requiresTokenApproval, false);
    EXPECT_EQ(trade.needToRegisterInSwapXyz, false);
    EXPECT_TRUE(trade.createdAt);

    // Solana's coin and the table's Solana and BNB Smart Chain entries are never quoted; a token row a
    // user added is not one of them.
    fake.requests.clear();
    for (const int raw : {currency_raw::sol, currency_raw::usdcsol, currency_raw::usdtbsc, currency_raw::bnb})
        EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::eth), c(raw), 1, false, false)), 0) << raw;
    EXPECT_TRUE(fake.requests.isEmpty());
    Erc20Token::Args added;
    added.contractAddress = QStringLiteral("0x0000000000000000000000000000000000000bbb");
    added.decimal = 18;
    added.symbol = QStringLiteral("USDT");
    added.tag = QStringLiteral("BSC");
    EXPECT_FALSE(SwapsXyzExchangeProvider::isNotSupportedAsSourceToken(std::make_shared<Erc20Token>(added)));

    // A second client shares the chain list but keeps its own token cache.
    SwapsXyzExchangeProvider other = client();
    runTask(other.fetchRate(c(currency_raw::eth), c(currency_raw::usdcarb), 1, false, false));
    EXPECT_EQ(targets().first(), paths + "1&srcToken=" + kZero);
}

TEST_F(SwapsXyzTest, NamesLimitsAndTheirFailures) {
    EXPECT_EQ(swapsxyz::networkOf(*c(currency_raw::eth)), QStringLiteral("ETHEREUM"));
    EXPECT_EQ(swapsxyz::networkOf(*c(currency_raw::bnb)), QStringLiteral("BNB SMART CHAIN"));
    EXPECT_EQ(swapsxyz::networkOf(*c(currency_raw::maticpoly)), QStringLiteral("POLYGON"));
    EXPECT_EQ(swapsxyz::networkOf(*c(currency_raw::usdcarb)), QStringLiteral("ARBITRUM"));
    EXPECT_EQ(swapsxyz::networkOf(*c(currency_raw::baseth)), QStringLiteral("BASE"));
    EXPECT_EQ(swapsxyz::networkOf(*c(currency_raw::bch)), QStringLiteral("BITCOIN CASH"));
    EXPECT_EQ(swapsxyz::nativeTokenName(*c(currency_raw::zaddr)), QStringLiteral("ZEC"));
    EXPECT_EQ(swapsxyz::nativeTokenName(*c(currency_raw::usdcepoly)), QStringLiteral("USDC.E"));

    // The cache keeps the better of two entries of a symbol, in the order first seen.
    swapsxyz::TokenCache cache;
    swapsxyz::mergeCache(cache, 1, {{"USDC", QStringLiteral(""), std::nullopt}, {"DAI", std::nullopt, 18}});
    swapsxyz::mergeCache(cache, 1,
                         {{"USDC", kToken, std::nullopt}, {"DAI", kArbToken, 18}, {"WBTC", kZero, 8}});
    ASSERT_EQ(cache[1].size(), 3u);
    EXPECT_EQ(cache[1][0].address, kToken);
    EXPECT_EQ(cache[1][1].address, kArbToken);
    EXPECT_EQ(swapsxyz::tokenAddress(cache, 1, QStringLiteral("WBTC")), kZero);
    EXPECT_EQ(swapsxyz::tokenAddress(cache, 1, QStringLiteral("PEPE")), QStringLiteral("PEPE"));
    swapsxyz::mergeCache(cache, 2, {{"ETH", std::nullopt, 18}, {"USDC", QStringLiteral(""), 6}});
    EXPECT_EQ(swapsxyz::tokenAddress(cache, 2, QStringLiteral("ETH")), kZero);
    EXPECT_EQ(swapsxyz::tokenAddress(cache, 2, QStringLiteral("USDC")), QStringLiteral("USDC"));

    const QJsonObject good = fake.pairPaths;
    QJsonObject noExactIn = good;
    QJsonArray p = noExactIn[QStringLiteral("paths")].toArray();
    QJsonObject first = p[0].toObject();
    first.remove(QStringLiteral("supportsExactAmountIn"));
    p[0] = first;
    noExactIn[QStringLiteral("paths")] = p;
    const struct {
        CryptoCurrency::Ptr from;
        QJsonObject paths;
        std::optional<int> status;
        QString error;
    } cases[] = {
        {c(currency_raw::eth), {{"paths", QJsonArray{}}}, std::nullopt, "No paths for ETH -> USDC"},
        {c(currency_raw::eth), noExactIn, std::nullopt,
         "This route does not support exact send (exact-amount-in)"},
        {c(currency_raw::eth), good, 503, "Unexpected http status: 503"},
        {c(currency_raw::xmr), good, std::nullopt, "Unsupported chain for XMR"},
    };
    SwapsXyzExchangeProvider s = client();
    runTask(s.fetchLimits(c(currency_raw::eth), c(currency_raw::usdcarb), false)); // chains and tokens known
    for (const auto& row : cases) {
        SCOPED_TRACE(row.error.toStdString());
        fake.pairPaths = row.paths;
        fake.forcedStatus = row.status;
        try {
            runTask(s.fetchLimits(row.from, c(currency_raw::usdcarb), false));
            ADD_FAILURE();
        } catch (const ExchangeProviderResponseException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Error fetching limits: ") + row.error);
        }
    }
    // No chain list: every call fails or answers 0, and the next call asks again.
    SwapsXyzExchangeProvider::forgetSupportedChainsForTests();
    fake.forcedStatus = 500;
    try {
        runTask(s.fetchLimits(c(currency_raw::eth), c(currency_raw::usdcarb), false));
        ADD_FAILURE();
    } catch (const ExchangeProviderResponseException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error fetching limits: Failed to fetch supported chains"));
    }
    EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::eth), c(currency_raw::usdcarb), 1, false, false)), 0);
    fake.requests.clear();
    fake.forcedStatus.reset();
    fake.pairPaths = good;
    EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::eth), c(currency_raw::usdcarb), 1, false, false)), 0.5);
    EXPECT_EQ(targets().first(), QStringLiteral("GET /api/getChainList"));
}

// Each row alters the action the fake builds for the request; an empty error means the trade is made.
TEST_F(SwapsXyzTest, ActionsThatSpendMoreOrAnotherAssetAreRefused) {
    using Alter = std::function<void(QJsonObject&)>;
    const auto tx = [](const char* key, QJsonValue value) -> Alter {
        return [key, value](QJsonObject& a) {
            QJsonObject t = a[QStringLiteral("tx")].toObject();
            t[QLatin1String(key)] = value;
            a[QStringLiteral("tx")] = t;
        };
    };
    const auto member = [](const char* key, QJsonValue value) -> Alter {
        return [key, value](QJsonObject& a) { a[QLatin1String(key)] = value; };
    };
    const QString service = word(FakeSwapsXyz::kServiceAccount.mid(2));
    const QString transfer = QStringLiteral("0xa9059cbb") + service;
    const QString spendsMore = QStringLiteral("The action spends more than the requested amount");
    const QString notTransfer =
        QStringLiteral("The token transfer is not the action's amount of the source token");
    const QString otherToken = QStringLiteral("The action spends another token than the source");
    const QString selector = QStringLiteral("Does not support that method selector");
    const int usdc = currency_raw::usdc;
    const int eth = currency_raw::eth;
    const auto transferRow = FakeSwapsXyz::TokenAction::transfer;
    const auto routerRow = FakeSwapsXyz::TokenAction::router;
    const struct {
        const char* name;
        int from;
        FakeSwapsXyz::TokenAction kind;
        Alter alter;
        QString error;
    } rows[] = {
        {"token transfer", usdc, transferRow, nullptr, {}},
        {"token through the router", usdc, routerRow, nullptr, {}},
        {"coin through the router", eth, routerRow, nullptr, {}},
        {"plain deposit", usdc, transferRow, tx("data", QStringLiteral("0x")), {}},
        {"amount without a maximum",
         usdc,
         routerRow,
         [](QJsonObject& a) { a.remove(QStringLiteral("amountInMax")); },
         {}},
        {"less than asked", usdc, routerRow, member("amountInMax", QJsonObject{{"amount", "1400000n"}}), {}},
        {"short selector", usdc, transferRow, tx("data", QStringLiteral("0xa9059c")), selector},
        {"other selector", usdc, transferRow, tx("data", QStringLiteral("0x095ea7b3") + service + word("1")),
         selector},
        {"no trade id", usdc, transferRow, member("txId", QString()), "No txId returned by getAction"},
        {"more than asked", usdc, routerRow, member("amountInMax", QJsonObject{{"amount", "1500001n"}}),
         spendsMore},
        {"more than asked, no maximum", usdc, transferRow,
         [](QJsonObject& a) {
             a.remove(QStringLiteral("amountInMax"));
             a[QStringLiteral("amountIn")] =
                 QJsonObject{{"address", FakeSwapsXyz::kToken}, {"amount", 1600000}};
         },
         spendsMore},
        {"transfer of another amount", usdc, transferRow, tx("data", transfer + word("16e361")), notTransfer},
        {"transfer of another token", usdc, transferRow, tx("to", FakeSwapsXyz::kArbitrumToken), notTransfer},
        {"transfer with more data", usdc, transferRow, tx("data", transfer + word("16e360") + word("1")),
         notTransfer},
        {"transfer of the coin", eth, routerRow,
         [&](QJsonObject& a) {
             QJsonObject t = a[QStringLiteral("tx")].toObject();
             t[QStringLiteral("data")] = transfer + word("14d1120d7b160000");
             t[QStringLiteral("value")] = QStringLiteral("0");
             a[QStringLiteral("tx")] = t;
         },
         notTransfer},
        {"approval of another token", usdc, routerRow,
         member("amountIn", QJsonObject{{"address", FakeSwapsXyz::kArbitrumToken}, {"amount", "1500000n"}}),
         otherToken},
        {"a token approved for the coin", eth, routerRow,
         member("amountIn", QJsonObject{{"address", FakeSwapsXyz::kToken}, {"amount", "1"}}), otherToken},
        {"value above the amount", eth, routerRow, tx("value", QStringLiteral("1500000000000000001")),
         "The action's value exceeds the requested amount"},
        {"value above the amount in hex", eth, routerRow, tx("value", QStringLiteral("0x14D1120D7B160001")),
         "The action's value exceeds the requested amount"},
        {"value that is no number", usdc, routerRow, tx("value", QStringLiteral("lots")),
         "The action's value is not a number"},
        {"amount that is no number", usdc, routerRow, member("amountInMax", QJsonObject{{"amount", "1.5"}}),
         "The action's amount is not a whole number: 1.5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fake.tokenAction = row.kind;
        fake.alterAction = row.alter;
        SwapsXyzExchangeProvider s = client();
        try {
            const Trade trade = runTask(s.createTrade(request(c(row.from)), false, false));
            EXPECT_TRUE(row.error.isEmpty());
            EXPECT_EQ(trade.inputAddress,
                      row.kind == routerRow ? FakeSwapsXyz::kRouter : FakeSwapsXyz::kToken);
        } catch (const TradeNotCreatedException& e) {
            EXPECT_EQ(e.description(), row.error);
            EXPECT_EQ(&e.provider(), &ExchangeProviderDescription::swapsXyz());
        }
    }

    // The coin's trade: value and approval as the service gave them; alt-vm routes are registered later.
    fake.tokenAction = routerRow;
    fake.alterAction = member("vmId", QStringLiteral("alt-vm"));
    Trade coin = runTask(client().createTrade(request(c(eth)), false, false));
    EXPECT_EQ(coin.routerValue, QStringLiteral("1500000000000000000"));
    EXPECT_EQ(coin.sourceTokenAddress, kZero);
    EXPECT_EQ(coin.sourceTokenDecimals, 18);
    EXPECT_EQ(coin.requiresTokenApproval, false);
    EXPECT_EQ(coin.needToRegisterInSwapXyz, true);
    fake.alterAction = [](QJsonObject& a) {
        a[QStringLiteral("bridgeIds")] = QJsonArray{QStringLiteral("solana")};
        a.remove(QStringLiteral("amountIn"));
        a.remove(QStringLiteral("amountInMax"));
    };
    coin = runTask(client().createTrade(request(c(usdc)), false, false));
    EXPECT_EQ(coin.needToRegisterInSwapXyz, true);
    EXPECT_EQ(coin.requiresTokenApproval, true);
    EXPECT_EQ(coin.sourceTokenAddress, kToken); // the token the request was routed with
    EXPECT_EQ(coin.sourceTokenDecimals, 6);
    EXPECT_EQ(coin.sourceTokenAmountRaw, QStringLiteral("0"));

    // Refused before the service is asked.
    fake.alterAction = nullptr;
    const struct {
        TradeRequest request;
        QString error;
    } before[] = {
        {[] {
             TradeRequest r = request(c(currency_raw::usdc));
             r.refundAddress = QStringLiteral("  ");
             return r;
         }(),
         "Sender (refundAddress) or recipient (toAddress) is empty"},
        {request(c(currency_raw::usdc), QStringLiteral("0")), "Invalid amount"},
        {request(c(currency_raw::usdc), QStringLiteral("1.5e0")), "Invalid amount"},
        {request(c(currency_raw::usdc), QStringLiteral("lots")), "Invalid amount"},
    };
    SwapsXyzExchangeProvider s = client();
    for (const auto& row : before) {
        SCOPED_TRACE(row.error.toStdString());
        fake.requests.clear();
        try {
            runTask(s.createTrade(row.request, false, false));
            ADD_FAILURE();
        } catch (const TradeNotCreatedException& e) {
            EXPECT_EQ(e.description(), row.error);
        }
        for (const auto& r : fake.requests)
            EXPECT_FALSE(r.target.startsWith("/api/getAction"));
    }
    fake.forcedStatus = 500;
    try {
        runTask(s.createTrade(request(c(currency_raw::usdc)), false, false));
        ADD_FAILURE();
    } catch (const TradeNotCreatedException& e) {
        EXPECT_EQ(e.description(), QStringLiteral("getAction failed: 500 forced failure"));
    }
}

TEST_F(SwapsXyzTest, StatesAmountsAndRegistrations) {
    fake.transactions[QStringLiteral("tx 1")] = {
        {"success", true},
        {"sender", kUser},
        {"txId", "tx 1"},
        {"srcTx", QJsonObject{{"toAddress", FakeSwapsXyz::kRouter},
                              {"txHash", "0xsrc"},
                              {"timestamp", "1767225600n"},
                              {"paymentToken",
                               QJsonObject{{"symbol", "USDC"}, {"decimals", 6}, {"amount", "1500000n"}}}}},
        {"dstTx", QJsonObject{{"toAddress", kPayout},
                              {"timestamp", 1767225700},
                              {"paymentToken", QJsonObject{{"symbol", "ETH"},
                                                           {"decimals", 18},
                                                           {"amount", "2500000000000000000n"}}}}}};
    const std::vector<std::pair<QString, QString>> states = {
        {"pending", "pending"},   {"PROCESSING", "pending"},
        {"success", "finished"},  {"completed", "finished"},
        {"complete", "finished"}, {"failed", "failed"},
        {"cancelled", "failed"},  {"canceled", "failed"},
        {"Error", "failed"},      {"refunding", "pending"},
        {"", "pending"}};
    for (const auto& [status, _] : states)
        fake.ledger[QStringLiteral("tx 1")] << status;
    SwapsXyzExchangeProvider s = client();
    for (const auto& [status, stored] : states) {
        SCOPED_TRACE(status.toStdString());
        const Trade t = runTask(s.findTradeById(QStringLiteral("tx 1")));
        EXPECT_EQ(t.stateRaw, stored);
        EXPECT_EQ(t.id, QStringLiteral("tx 1"));
    }
    EXPECT_EQ(fake.requests.last().target, QByteArray("/api/getStatus?txId=tx%201"));
    const Trade t = runTask(s.findTradeById(QStringLiteral("tx 1")));
    EXPECT_EQ(t.provider().raw(), 14);
    EXPECT_EQ(t.amount, QStringLiteral("1.5"));
    EXPECT_EQ(t.receiveAmount, QStringLiteral("2.5"));
    EXPECT_EQ(t.from, c(currency_raw::usdc));
    EXPECT_EQ(t.to, c(currency_raw::eth));
    EXPECT_EQ(t.inputAddress, FakeSwapsXyz::kRouter);
    EXPECT_EQ(t.payoutAddress, kPayout);
    EXPECT_EQ(t.refundAddress, kUser);
    EXPECT_EQ(t.txId, QStringLiteral("0xsrc"));
    EXPECT_EQ(t.createdAt->toSecsSinceEpoch(), 1767225600);

    // "success" false without an error object is a plain status; with one it is the service's error.
    fake.transactions[QStringLiteral("bare")] = {{"success", false},
                                                 {"dstTx", QJsonObject{{"timestamp", "1767225700"}}}};
    const Trade bare = runTask(s.findTradeById(QStringLiteral("bare")));
    EXPECT_EQ(bare.stateRaw, QStringLiteral("pending"));
    EXPECT_EQ(bare.amount, QStringLiteral("0"));
    EXPECT_EQ(bare.from, nullptr);
    EXPECT_FALSE(bare.receiveAmount);
    EXPECT_EQ(bare.createdAt->toSecsSinceEpoch(), 1767225700);
    try {
        runTask(s.findTradeById(QStringLiteral("nope")));
        ADD_FAILURE();
    } catch (const ExchangeProviderResponseException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("SwapXyzExchangeProvider findTradeById error: (nope) TX_NOT_FOUND"));
    }
    EXPECT_THROW(runTask(s.findTradeById(QString())), ArgumentException);
    fake.forcedStatus = 502;
    try {
        runTask(s.findTradeById(QStringLiteral("tx 1")));
        ADD_FAILURE();
    } catch (const ExchangeProviderResponseCodeException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("getStatus failed: 502 forced failure"));
    }
    fake.forcedStatus.reset();

    // Registration of a trade the service made; anything else is no confirmation.
    runTask(client().createTrade(request(c(currency_raw::usdc)), false, false));
    const QString made = QStringLiteral("sxyz-1");
    EXPECT_TRUE(runTask(SwapsXyzExchangeProvider::registerAltVmTx(1, "0xhash", made, "alt-vm", endpoints())));
    const test::FakeHttpRequest& sent = fake.requests.last();
    EXPECT_EQ(sent.method, QByteArray("POST"));
    EXPECT_EQ(sent.target, QByteArray("/api/registerTxs"));
    EXPECT_EQ(sent.body, QByteArray(R"({"txId":"sxyz-1","vmId":"alt-vm","txHash":"0xhash","chainId":1})"));
    EXPECT_EQ(sent.headers.value("x-api-key"), kKey.toUtf8());
    EXPECT_EQ(sent.headers.value("content-type"), QByteArray("application/json"));
    EXPECT_FALSE(
        runTask(SwapsXyzExchangeProvider::registerAltVmTx(1, "0xhash", "other", "alt-vm", endpoints())));
    for (const QByteArray& answer :
         {QByteArray("[]"), QByteArray("[{}]"), QByteArray("{\"success\":true}")}) {
        fake.registration = answer;
        EXPECT_FALSE(
            runTask(SwapsXyzExchangeProvider::registerAltVmTx(1, "0xhash", made, "alt-vm", endpoints())))
            << answer.constData();
    }
    fake.registration.reset();
    fake.forcedStatus = 500;
    EXPECT_FALSE(
        runTask(SwapsXyzExchangeProvider::registerAltVmTx(1, "0xhash", made, "alt-vm", endpoints())));
}

TEST_F(SwapsXyzTest, HostileAnswersGiveRateZeroOrTheFailureNeverACrash) {
    fake.transactions[QStringLiteral("h")] = {{"success", true}, {"status", "pending"}};
    fake.ledger[QStringLiteral("h")] = {QStringLiteral("pending")};
    for (const FakeSwapService::Hostile hostile :
         {FakeSwapService::Hostile::notJson, FakeSwapService::Hostile::otherTypes,
          FakeSwapService::Hostile::missingMembers, FakeSwapService::Hostile::huge,
          FakeSwapService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        for (const bool chainsKnown : {false, true}) {
            SCOPED_TRACE(chainsKnown);
            SwapsXyzExchangeProvider::forgetSupportedChainsForTests();
            fake.hostile = FakeSwapService::Hostile::none;
            if (chainsKnown)
                runTask(client().fetchRate(c(currency_raw::eth), c(currency_raw::usdcarb), 1, false, false));
            fake.hostile = hostile;
            SwapsXyzExchangeProvider s = client(std::chrono::milliseconds(700));
            EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::eth), c(currency_raw::usdcarb), 1, false, false)),
                      0);
            EXPECT_THROW(runTask(s.fetchLimits(c(currency_raw::eth), c(currency_raw::usdcarb), false)),
                         ExchangeProviderResponseException);
            EXPECT_THROW(runTask(s.createTrade(request(c(currency_raw::usdc)), false, false)),
                         TradeNotCreatedException);
            if (hostile != FakeSwapService::Hostile::missingMembers) {
                EXPECT_ANY_THROW(runTask(s.findTradeById(QStringLiteral("h"))));
            }
            EXPECT_FALSE(runTask(SwapsXyzExchangeProvider::registerAltVmTx(
                1, "0xhash", "sxyz-1", "alt-vm", endpoints(std::chrono::milliseconds(700)))));
        }
    }
    // An empty status object is still a trade that is pending.
    fake.hostile = FakeSwapService::Hostile::missingMembers;
    EXPECT_EQ(runTask(client().findTradeById(QStringLiteral("h"))).stateRaw, QStringLiteral("pending"));
    fake.hostile = FakeSwapService::Hostile::huge;
    EXPECT_THROW(runTask(client().findTradeById(QStringLiteral("h"))), ResponseTooLargeException);
}

// The good actions are real transactions on the EVM peer: the wallet's account pays the service's
// account by a token transfer, and through the router with an approval or with the coin as value.
TEST_F(SwapsXyzTest, TheGoodActionsPayTheServiceOnTheEvmPeer) {
    QFile contracts(QStringLiteral(QV_TESTS_DIR "/fixtures/evm/contracts.json"));
    ASSERT_TRUE(contracts.open(QIODevice::ReadOnly));
    const QJsonObject code =
        QJsonDocument::fromJson(contracts.readAll()).object()[QStringLiteral("contracts")].toObject();
    test::GanacheNode::Options options;
    options.accounts = {
        {kUserKey, QStringLiteral("10000000000000000000")},
        {QStringLiteral("0x") + QString(63, u'0') + u'7', QStringLiteral("1000000000000000000")}};
    test::GanacheNode node(options);
    const auto place = [&](const QString& address, const char* contract) {
        node.rpc(QStringLiteral("evm_setAccountCode"),
                 {address, code[QLatin1String(contract)].toObject()[QStringLiteral("runtime")].toString()});
    };
    place(kToken, "FixtureToken");
    place(FakeSwapsXyz::kRouter, "MockSwapRouter");
    const auto send = [&](const QString& to, const QString& data, const QString& value) {
        const QString hash = node.rpc(QStringLiteral("eth_sendTransaction"),
                                      {QJsonObject{{QStringLiteral("from"), kUser},
                                                   {QStringLiteral("to"), to},
                                                   {QStringLiteral("data"), data},
                                                   {QStringLiteral("value"), value},
                                                   {QStringLiteral("gas"), QStringLiteral("0x493e0")}}})
                                 .toString();
        EXPECT_EQ(node.receipt(hash)[QStringLiteral("status")].toString(), QStringLiteral("0x1"))
            << to.toStdString();
    };
    const auto call = [&](const QString& data) {
        return node
            .rpc(QStringLiteral("eth_call"),
                 {QJsonObject{{"to", kToken}, {"data", data}}, QStringLiteral("latest")})
            .toString();
    };
    const auto hex = [](const QString& decimal) {
        return QStringLiteral("0x") + QString::number(decimal.toULongLong(), 16);
    };
    const QString service = word(FakeSwapsXyz::kServiceAccount.mid(2));
    const QString balanceOfService = QStringLiteral("0x70a08231") + service;
    send(kToken, QStringLiteral("0x40c10f19") + word(kUser.mid(2)) + word("989680"), "0x0"); // mint 10 USDC

    fake.tokenAction = FakeSwapsXyz::TokenAction::transfer;
    const Trade transfer = runTask(client().createTrade(request(c(currency_raw::usdc)), false, false));
    send(*transfer.inputAddress, *transfer.routerData, "0x0");
    EXPECT_EQ(call(balanceOfService), QStringLiteral("0x") + word("16e360"));

    fake.tokenAction = FakeSwapsXyz::TokenAction::router;
    const Trade routed = runTask(client().createTrade(request(c(currency_raw::usdc)), false, false));
    ASSERT_EQ(routed.requiresTokenApproval, true);
    send(*routed.sourceTokenAddress,
         QStringLiteral("0x095ea7b3") + word(routed.inputAddress->mid(2)) +
             word(QString::number(routed.sourceTokenAmountRaw->toULongLong(), 16)),
         "0x0");
    send(*routed.inputAddress, *routed.routerData, hex(*routed.routerValue));
    EXPECT_EQ(call(balanceOfService), QStringLiteral("0x") + word("2dc6c0"));

    const auto coinOf = [&](const QString& account) {
        return node.rpc(QStringLiteral("eth_getBalance"), {account, QStringLiteral("latest")}).toString();
    };
    EXPECT_EQ(coinOf(FakeSwapsXyz::kServiceAccount), QStringLiteral("0xde0b6b3a7640000"));
    const Trade coin =
        runTask(client().createTrade(request(c(currency_raw::eth), QStringLiteral("0.25")), false, false));
    send(*coin.inputAddress, *coin.routerData, hex(*coin.routerValue));
    EXPECT_EQ(coinOf(FakeSwapsXyz::kServiceAccount),
              QStringLiteral("0x1158e460913d0000")); // 1.25 of the coin
    // The router refuses a call whose value is not its amount.
    const QString hash = [&] {
        try {
            return node
                .rpc(QStringLiteral("eth_sendTransaction"),
                     {QJsonObject{{QStringLiteral("from"), kUser},
                                  {QStringLiteral("to"), *coin.inputAddress},
                                  {QStringLiteral("data"), *coin.routerData},
                                  {QStringLiteral("value"), QStringLiteral("0x1")}}})
                .toString();
        } catch (const std::runtime_error&) {
            return QString();
        }
    }();
    EXPECT_TRUE(hash.isEmpty() ||
                node.receipt(hash)[QStringLiteral("status")].toString() == QLatin1String("0x0"));
}

} // namespace
} // namespace qv
