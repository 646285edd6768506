#include "exchange/provider/chainflip_exchange_provider.h"

#include "core/tron_token.h"
#include "core_services/network_errors.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "run_task.h"
#include "swap_providers/fake_chainflip.h"
#include "test_certificate.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeChainflip;
using test::FakeSwapService;
using test::runTask;

// A key that must be encoded in the query and never logged.
const QString kKey = QStringLiteral("broker key&7");
const QByteArray kKeyParam = "apiKey=broker%20key%267";

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

TEST(ChainflipAnswers, AssetIdsNetworkNamesAndStates) {
    using namespace currency_raw;
    const std::vector<std::pair<int, const char*>> ids = {
        {btc, "btc.btc"},      {eth, "eth.eth"},        {usdc, "usdc.eth"},    {usdterc20, "usdt.eth"},
        {flip, "flip.eth"},    {wbtc, "wbtc.eth"},      {sol, "sol.sol"},      {usdcsol, "usdc.sol"},
        {usdtsol, "usdt.sol"}, {arbeth, "eth.arb"},     {usdcarb, "usdc.arb"}, {usdtarb, "usdt.arb"},
        {trx, "trx.tron"},     {usdttrc20, "usdt.tron"}};
    ASSERT_EQ(chainflip::supported().size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto& [raw, id] = ids[i];
        SCOPED_TRACE(id);
        EXPECT_EQ(chainflip::supported()[i], c(raw));
        EXPECT_TRUE(chainflip::isSupported(c(raw)));
        EXPECT_EQ(chainflip::normalizeCurrency(*c(raw)), QLatin1String(id));
        // Quoted, but never read back.
        EXPECT_EQ(chainflip::toCurrency(QLatin1String(id)), raw == usdtsol ? nullptr : c(raw));
    }
    EXPECT_EQ(chainflip::toCurrency(QStringLiteral("xmr.xmr")), nullptr);
    EXPECT_FALSE(chainflip::isSupported(c(xmr)));
    EXPECT_EQ(chainflip::normalizeCurrency(*c(xmr)), QStringLiteral("xmr.xmr"));
    // A user's copy of a served entry is no member; a Tron token titled USDT takes the Tron id.
    const CryptoCurrency::Ptr copy = c(usdc)->copyWith();
    EXPECT_FALSE(chainflip::isSupported(copy));
    EXPECT_EQ(chainflip::normalizeCurrency(*copy), QStringLiteral("usdc.eth"));
    const auto tronToken = [](const char* symbol) {
        TronToken::Args args;
        args.contractAddress = QStringLiteral("TXYZ");
        args.decimal = 6;
        args.symbol = QLatin1String(symbol);
        return std::make_shared<TronToken>(args);
    };
    EXPECT_EQ(chainflip::normalizeCurrency(*tronToken("USDT")), QStringLiteral("usdt.tron"));
    EXPECT_EQ(chainflip::normalizeCurrency(*tronToken("TRX")), QStringLiteral("trx.tron"));
    EXPECT_FALSE(chainflip::isSupported(tronToken("TRX")));

    for (const auto& [broker, name] :
         std::initializer_list<std::pair<const char*, const char*>>{{"BITCOIN", "Bitcoin"},
                                                                    {"ETHEREUM", "Ethereum"},
                                                                    {"ARBITRUM", "Arbitrum"},
                                                                    {"SOLANA", "Solana"},
                                                                    {"TRON", "Tron"},
                                                                    {"Ethereum", "Ethereum"},
                                                                    {"Polkadot", "Polkadot"},
                                                                    {"ethereum", "ethereum"}})
        EXPECT_EQ(chainflip::normalizeNetworkName(QLatin1String(broker)), QLatin1String(name)) << broker;

    for (const auto& [broker, raw] :
         std::initializer_list<std::pair<const char*, const char*>>{{"waiting", "waiting"},
                                                                    {"receiving", "processing"},
                                                                    {"swapping", "processing"},
                                                                    {"sending", "processing"},
                                                                    {"sent", "processing"},
                                                                    {"completed", "success"},
                                                                    {"failed", "failed"},
                                                                    {"Completed", "NOT_FOUND"},
                                                                    {"", "NOT_FOUND"}})
        EXPECT_EQ(chainflip::determineState(QString::fromLatin1(broker)), QLatin1String(raw)) << broker;
    EXPECT_EQ(chainflip::determineState(std::nullopt), QStringLiteral("NOT_FOUND"));
}

TEST(ChainflipAnswers, NativeAmountsAreTakenFromTheDecimalText) {
    CryptoCurrency::Fields fields;
    fields.title = QStringLiteral("CENT");
    fields.decimals = 2;
    const CryptoCurrency cents(fields);
    const CryptoCurrency& btc = *c(currency_raw::btc);
    const CryptoCurrency& eth = *c(currency_raw::eth);
    struct Row {
        const CryptoCurrency& currency;
        QString amount;
        const char* native;
    };
    // 1.15 × 10^2 and 1.15 × 10^8 in binary floating point are 114.99… and 114999999.99…
    for (const Row& row : std::initializer_list<Row>{{cents, "1.15", "115"},
                                                     {btc, "1.15", "115000000"},
                                                     {btc, chainflip::plainDecimal(1.15), "115000000"},
                                                     {btc, " 0.123456789 ", "12345678"},
                                                     {btc, chainflip::plainDecimal(1e-7), "10"},
                                                     {eth, "0.1", "100000000000000000"},
                                                     {eth, "12", "12000000000000000000"},
                                                     {cents, ".5", "50"},
                                                     {cents, "0", "0"}})
        EXPECT_EQ(chainflip::amountToNative(row.currency, row.amount), QLatin1String(row.native))
            << row.amount.toStdString();
    for (const char* bad : {"", "abc", "-1", "1e-7", "1.2.3", "1,5", ".", "nan", "inf"})
        EXPECT_THROW(chainflip::amountToNative(btc, QLatin1String(bad)), FormatException) << bad;
    EXPECT_EQ(chainflip::plainDecimal(1e21), QStringLiteral("1000000000000000000000"));
    EXPECT_DOUBLE_EQ(chainflip::amountFromNative(QStringLiteral("1150000"), *c(currency_raw::usdc)), 1.15);
    EXPECT_THROW(chainflip::amountFromNative(QStringLiteral("many"), btc), FormatException);
}

class ChainflipTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        fake.apiKey = kKey;
        ExchangeProviderLogger::clearLogs();
    }
    ChainflipExchangeProvider client(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        ExchangeEndpoints endpoints;
        endpoints.chainflipHost = fake.url();
        endpoints.chainflipApiKey = kKey;
        endpoints.requestTimeout = timeout;
        return ChainflipExchangeProvider(endpoints);
    }
    static TradeRequest request(const QString& fromAmount = QStringLiteral("1.15")) {
        TradeRequest r;
        r.fromCurrency = c(currency_raw::btc);
        r.toCurrency = c(currency_raw::eth);
        r.toAddress = QStringLiteral("0xpayout");
        r.refundAddress = QStringLiteral("bc1qrefund");
        r.fromAmount = fromAmount;
        r.toAmount = QStringLiteral("17.5");
        return r;
    }
    QList<QByteArray> targets() const {
        QList<QByteArray> list;
        for (const auto& r : fake.requests) {
            EXPECT_EQ(r.method, QByteArray("GET"));
            list << r.target;
        }
        return list;
    }
    void expectNoKeyLogged() {
        for (const QString& text : {QString::fromUtf8(ExchangeProviderLogger::getLogsAsJson()),
                                    ExchangeProviderLogger::getLogsAsText()}) {
            EXPECT_FALSE(text.contains(kKey));
            EXPECT_FALSE(text.contains(QLatin1String(kKeyParam)));
        }
    }

    FakeChainflip fake;
};

TEST_F(ChainflipTest, LimitsRateAndDepositChannelRequests) {
    ChainflipExchangeProvider s = client();
    EXPECT_EQ(s.title(), QStringLiteral("Chainflip"));
    EXPECT_EQ(s.kind(), ExchangeProviderKind::chainflip);
    EXPECT_TRUE(runTask(s.checkIsAvailable()));

    const std::optional<Limits> limits =
        runTask(s.fetchLimits(c(currency_raw::usdc), c(currency_raw::eth), true));
    ASSERT_TRUE(limits);
    EXPECT_DOUBLE_EQ(*limits->min, 20);
    EXPECT_FALSE(limits->max);
    EXPECT_DOUBLE_EQ(runTask(s.fetchRate(c(currency_raw::usdc), c(currency_raw::eth), 1.15, true, true)),
                     15.3 / 1.15);
    const Trade trade = runTask(s.createTrade(request(), false, true));

    const QByteArray k = kKeyParam;
    EXPECT_EQ(
        targets(),
        (QList<QByteArray>{
            "/assets",
            "/quotes-native?" + k +
                "&sourceAsset=usdc.eth&destinationAsset=eth.eth&amount=1150000&commissionBps=",
            "/quotes-native?" + k +
                "&sourceAsset=btc.btc&destinationAsset=eth.eth&amount=115000000&commissionBps=",
            "/swap?" + k +
                "&sourceAsset=btc.btc&destinationAsset=eth.eth&destinationAddress=0xpayout&commissionBps="
                "&minimumPrice=14.994000000000002&refundAddress=bc1qrefund&boostFee=6"
                "&retryDurationInBlocks=150&numberOfChunks=3&chunkIntervalBlocks=2"}))
        << targets().join('\n').constData();

    EXPECT_EQ(trade.id, QStringLiteral("1001-Bitcoin-1"));
    EXPECT_EQ(trade.provider().raw(), 12);
    EXPECT_EQ(trade.from, c(currency_raw::btc));
    EXPECT_EQ(trade.to, c(currency_raw::eth));
    EXPECT_EQ(trade.inputAddress, FakeChainflip::kBitcoinDeposit);
    EXPECT_EQ(trade.amount, QStringLiteral("1.15"));
    EXPECT_EQ(trade.receiveAmount, QStringLiteral("17.5"));
    EXPECT_EQ(trade.payoutAddress, QStringLiteral("0xpayout"));
    EXPECT_EQ(trade.refundAddress, std::nullopt);
    EXPECT_EQ(trade.stateRaw, QStringLiteral("waiting"));
    EXPECT_EQ(trade.isSendAll, true);
    EXPECT_TRUE(trade.createdAt);

    // Rate and trade are logged, limits are not; the key never is.
    const QList<ExchangeProviderLogEntry> logs = ExchangeProviderLogger::logs();
    ASSERT_EQ(logs.size(), 2);
    EXPECT_EQ(logs[1].function, QStringLiteral("fetchRate"));
    EXPECT_EQ(logs[1].requestData.value("quoteParams").toMap().value("amount"), QVariant("1150000"));
    EXPECT_EQ(logs[0].function, QStringLiteral("createTrade"));
    EXPECT_TRUE(logs[0].isSuccess);
    EXPECT_EQ(logs[0].responseData->value("minimumPrice"), QVariant("14.994000000000002"));
    EXPECT_EQ(logs[0].responseData->value("id"), QVariant("1001-Bitcoin-1"));
    expectNoKeyLogged();

    // Every source chain gets a deposit address of its test peer.
    for (const auto& [raw, address] : std::initializer_list<std::pair<int, QString>>{
             {currency_raw::usdtarb, FakeChainflip::kEvmDeposit},
             {currency_raw::usdcsol, FakeChainflip::kSolanaDeposit},
             {currency_raw::usdttrc20, FakeChainflip::kTronDeposit}}) {
        TradeRequest r = request();
        r.fromCurrency = c(raw);
        EXPECT_EQ(runTask(s.createTrade(r, false, false)).inputAddress, address);
    }
}

TEST_F(ChainflipTest, TheBestQuoteIsTheLaterOfEqualOnesAndChunksNeedBothKeys) {
    struct Row {
        const char* name;
        QJsonArray quotes;
        const char* tail; // what follows the minimum price in the channel request
    };
    const QJsonObject low{
        {"egressAmount", 2}, {"estimatedPrice", 9.0}, {"numberOfChunks", 8}, {"chunkIntervalBlocks", 8}};
    const std::vector<Row> rows = {
        {"tie",
         QJsonArray{low,
                    QJsonObject{{"egressAmount", 3},
                                {"estimatedPrice", 2.0},
                                {"numberOfChunks", 4},
                                {"chunkIntervalBlocks", 10}},
                    QJsonObject{{"egressAmount", 3}, {"estimatedPrice", 0.5}}, low},
         "0.49&refundAddress=bc1qrefund&boostFee=6&retryDurationInBlocks=150"},
        {"chunks only",
         QJsonArray{QJsonObject{{"egressAmount", 3}, {"estimatedPrice", 0.5}, {"numberOfChunks", 4}}},
         "0.49&refundAddress=bc1qrefund&boostFee=6&retryDurationInBlocks=150"},
        {"interval only",
         QJsonArray{QJsonObject{{"egressAmount", 3}, {"estimatedPrice", 0.5}, {"chunkIntervalBlocks", 2}}},
         "0.49&refundAddress=bc1qrefund&boostFee=6&retryDurationInBlocks=150"},
        {"both as texts",
         QJsonArray{QJsonObject{{"egressAmount", 3},
                                {"estimatedPrice", 2.5e-7},
                                {"numberOfChunks", "4"},
                                {"chunkIntervalBlocks", "10"}}},
         "2.45e-7&refundAddress=bc1qrefund&boostFee=6&retryDurationInBlocks=150&numberOfChunks=4"
         "&chunkIntervalBlocks=10"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fake.quotes = row.quotes;
        fake.requests.clear();
        runTask(client().createTrade(request(), false, false));
        ASSERT_EQ(fake.requests.size(), 2);
        const QByteArray target = fake.requests[1].target;
        EXPECT_TRUE(target.endsWith(QByteArray("&minimumPrice=") + row.tail)) << target.constData();
    }
}

TEST_F(ChainflipTest, StatusOfAChannel) {
    fake.channels[QStringLiteral("7-Ethereum-3")] = {
        {"sourceAsset", "eth.eth"}, {"destinationAsset", "btc.btc"}, {"destinationAddress", "bc1qpayout"}};
    const QStringList states = {"waiting",   "receiving", "swapping", "sending", "sent",
                                "completed", "failed",    "paused",   ""};
    fake.ledger[QStringLiteral("7-Ethereum-3")] = states;
    ChainflipExchangeProvider s = client();
    QStringList mapped;
    for (int i = 0; i < states.size(); ++i)
        mapped << runTask(s.findTradeById(i % 2 ? QStringLiteral("7-ETHEREUM-3")
                                                : QStringLiteral("7-Ethereum-3")))
                      .stateRaw;
    EXPECT_EQ(mapped, (QStringList{"waiting", "processing", "processing", "processing", "processing",
                                   "success", "failed", "NOT_FOUND", "NOT_FOUND"}));
    // Both spellings of the network ask for the same channel.
    EXPECT_EQ(fake.requests[0].target,
              "/status-by-deposit-channel?" + kKeyParam + "&issuedBlock=7&network=Ethereum&channelId=3");
    EXPECT_EQ(fake.requests[1].target, fake.requests[0].target);
    const Trade plain = runTask(s.findTradeById(QStringLiteral("7-ETHEREUM-3")));
    EXPECT_EQ(plain.id, QStringLiteral("7-ETHEREUM-3"));
    EXPECT_EQ(plain.from, c(currency_raw::eth));
    EXPECT_EQ(plain.to, c(currency_raw::btc));
    EXPECT_EQ(plain.payoutAddress, QStringLiteral("bc1qpayout"));
    EXPECT_EQ(plain.amount, QStringLiteral("0.0"));
    EXPECT_EQ(plain.receiveAmount, QStringLiteral("0.0"));
    EXPECT_EQ(plain.isRefund, false);
    EXPECT_EQ(plain.outputTransaction, std::nullopt);

    struct Row {
        const char* name;
        QJsonObject members;
        const char* amount;
        const char* receive;
        bool refund;
        const char* output;
    };
    const QJsonObject paid{{"amount", "1.2"}, {"transactionReference", "0xout"}};
    for (const Row& row : std::initializer_list<Row>{
             {"paid",
              {{"deposit", QJsonObject{{"amount", "0.5"}}}, {"swapEgress", paid}},
              "0.5",
              "1.2",
              false,
              "0xout"},
             {"refunded",
              {{"deposit", QJsonObject{{"amount", 0.5}}},
               {"swapEgress", paid},
               {"refundEgress", QJsonObject{{"amount", "0.49"}}}},
              "0.5",
              "0.49",
              true,
              "0xout"},
             {"refunded without amount", {{"refundEgress", QJsonObject{}}}, "0.0", "0.0", true, nullptr}}) {
        SCOPED_TRACE(row.name);
        QJsonObject members = row.members;
        members.insert("sourceAsset", "usdt.sol");
        fake.channels[QStringLiteral("8-Solana-4")] = members;
        const Trade t = runTask(s.findTradeById(QStringLiteral("8-SOLANA-4")));
        EXPECT_EQ(t.amount, QLatin1String(row.amount));
        EXPECT_EQ(t.receiveAmount, QLatin1String(row.receive));
        EXPECT_EQ(t.isRefund, row.refund);
        EXPECT_EQ(t.outputTransaction,
                  row.output ? std::optional<QString>(QLatin1String(row.output)) : std::nullopt);
        EXPECT_EQ(t.from, nullptr);
        EXPECT_EQ(t.stateRaw, QStringLiteral("NOT_FOUND"));
    }

    EXPECT_THROW(runTask(s.findTradeById(QStringLiteral("9-Bitcoin-9"))), TradeNotFoundException);
    const int asked = int(fake.requests.size());
    EXPECT_THROW(runTask(s.findTradeById(QStringLiteral("9-Bitcoin"))), ArgumentException);
    EXPECT_EQ(fake.requests.size(), asked);
}

TEST_F(ChainflipTest, RefusalsFailAsTheyShouldAndRatesTurnZero) {
    ChainflipExchangeProvider s = client();
    // No request for a zero amount or a pair the broker does not serve.
    EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::eth), 0, false, false)), 0);
    EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
    EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::usdc)->copyWith(), c(currency_raw::eth), 1, false, false)),
              0);
    EXPECT_THROW(runTask(s.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false)),
                 RateNotFoundException);
    EXPECT_TRUE(fake.requests.isEmpty());
    // A zero, a missing minimum and an unlisted asset refuse the pair.
    for (const int raw : {currency_raw::sol, currency_raw::trx, currency_raw::wbtc})
        EXPECT_THROW(runTask(s.fetchLimits(c(raw), c(currency_raw::btc), false)), RateNotFoundException)
            << raw;

    // A 200 answer naming "error" anywhere, here inside a value, does not count.
    fake.body = R"({"assets":[{"id":"btc.btc","minimalAmountNative":"70000","note":"no error"}]})";
    try {
        runTask(s.fetchLimits(c(currency_raw::btc), c(currency_raw::eth), false));
        ADD_FAILURE();
    } catch (const ExchangeProviderResponseCodeException&) {
        ADD_FAILURE() << "the list's failure is not a status failure";
    } catch (const ExchangeProviderResponseException& e) {
        EXPECT_EQ(e.message(),
                  "Unexpected response: 200 / " + fake.url() + "/assets / " + QString::fromUtf8(*fake.body));
    }
    ExchangeProviderLogger::clearLogs();
    EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::eth), 1, false, false)), 0);
    EXPECT_THROW(runTask(s.createTrade(request(), false, false)), ExchangeProviderResponseCodeException);
    fake.channels[QStringLiteral("1-Bitcoin-1")] = {};
    EXPECT_THROW(runTask(s.findTradeById(QStringLiteral("1-Bitcoin-1"))),
                 ExchangeProviderResponseCodeException);
    fake.body.reset();
    // A quote without a usable price opens no channel; neither does an amount that is no number.
    const int asked = int(fake.requests.size());
    for (const QJsonValue& price : {QJsonValue(), QJsonValue("15.3"), QJsonValue(0)}) {
        fake.quotes = QJsonArray{QJsonObject{{"egressAmount", 1}, {"estimatedPrice", price}}};
        EXPECT_THROW(runTask(s.createTrade(request(), false, false)), ExchangeProviderResponseException);
    }
    EXPECT_THROW(runTask(s.createTrade(request(QStringLiteral("1e-3")), false, false)), FormatException);
    EXPECT_EQ(fake.requests.size(), asked + 3);
    const QList<ExchangeProviderLogEntry> logs = ExchangeProviderLogger::logs();
    ASSERT_EQ(logs.size(), 6);
    for (const ExchangeProviderLogEntry& entry : logs) {
        EXPECT_FALSE(entry.isSuccess);
        EXPECT_EQ(entry.requestData.contains("swapParams"), false);
    }
    EXPECT_EQ(logs.last().function, QStringLiteral("fetchRate"));
    EXPECT_EQ(logs.first().requestData.value("fromAmount"), QVariant("1e-3"));

    // A broker that refuses the key, or fails outright.
    fake.apiKey = QStringLiteral("another");
    EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::eth), 1, false, false)), 0);
    fake.apiKey = kKey;
    fake.forcedStatus = 503;
    EXPECT_THROW(runTask(s.createTrade(request(), false, false)), ExchangeProviderResponseCodeException);
    EXPECT_THROW(runTask(s.fetchLimits(c(currency_raw::btc), c(currency_raw::eth), false)),
                 ExchangeProviderResponseException);
    expectNoKeyLogged();
}

TEST_F(ChainflipTest, HostileAnswersFailOrRateZeroAndAreNeverReadWhole) {
    fake.channels[QStringLiteral("1-Bitcoin-1")] = {{"sourceAsset", "btc.btc"}};
    fake.ledger[QStringLiteral("1-Bitcoin-1")] = {QStringLiteral("completed")};
    for (const FakeSwapService::Hostile hostile :
         {FakeSwapService::Hostile::notJson, FakeSwapService::Hostile::otherTypes,
          FakeSwapService::Hostile::missingMembers, FakeSwapService::Hostile::huge,
          FakeSwapService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        fake.hostile = hostile;
        ChainflipExchangeProvider s = client(std::chrono::milliseconds(700));
        EXPECT_EQ(runTask(s.fetchRate(c(currency_raw::btc), c(currency_raw::eth), 1, false, false)), 0);
        // Whatever broke, the limits fail with one message.
        try {
            runTask(s.fetchLimits(c(currency_raw::btc), c(currency_raw::eth), false));
            ADD_FAILURE();
        } catch (const ExchangeProviderResponseException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Chainflip failed to fetch limits"));
        }
        EXPECT_ANY_THROW(runTask(s.createTrade(request(), false, false)));
        EXPECT_ANY_THROW(runTask(s.findTradeById(QStringLiteral("1-Bitcoin-1"))));
    }
    fake.hostile = FakeSwapService::Hostile::huge;
    EXPECT_THROW(runTask(client().findTradeById(QStringLiteral("1-Bitcoin-1"))), ResponseTooLargeException);
}

} // namespace
} // namespace qv
