// The trade monitor and the trade details with the real clients of the services that serve stored
// trades, each against its loopback fake.
#include "core/app_database.h"
#include "dashboard/history_stores.h"
#include "dashboard/trade_details_view_model.h"
#include "dashboard/trade_monitor.h"
#include "exchange/provider/near_intents_exchange_provider.h"
#include "exchange/provider/stored_trade_clients.h"
#include "exchange/trade_password.h"

#include "run_task.h"
#include "settings_test_support.h"
#include "swap_providers/fake_chainflip.h"
#include "swap_providers/fake_changenow.h"
#include "swap_providers/fake_exolix.h"
#include "swap_providers/fake_letsexchange.h"
#include "swap_providers/fake_near_intents.h"
#include "swap_providers/fake_sideshift.h"
#include "swap_providers/fake_simpleswap.h"
#include "swap_providers/fake_stealthex.h"
#include "swap_providers/fake_swapsxyz.h"
#include "swap_providers/fake_swaptrade.h"
#include "swap_providers/fake_thorchain.h"
#include "swap_providers/fake_trocador.h"
#include "swap_providers/fake_xoswap.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <qvcommon/random.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qv {
namespace {

using namespace std::chrono_literals;

class StoredTradeClientsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setTradePasswordKey(qvcommon::secureRandom(32));
        NearIntentsExchangeProvider::forgetSupportedTokens();
        for (test::FakeSwapService* fake : std::initializer_list<test::FakeSwapService*>{
                 &changeNow, &swapTrade, &sideShift, &simpleSwap, &letsExchange, &stealthEx, &exolix,
                 &thorChain, &chainflip, &trocador, &swapsXyz, &xoSwap, &nearIntents})
            fake->useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        trades = std::make_shared<TradesStore>(appStore);
        endpoints.changeNowHost = changeNow.url();
        endpoints.swapTradeHost = swapTrade.url();
        endpoints.sideShiftHost = sideShift.url();
        endpoints.simpleSwapHost = simpleSwap.url();
        endpoints.letsExchangeHost = letsExchange.url();
        endpoints.stealthExHost = stealthEx.url();
        endpoints.exolixHost = exolix.url();
        endpoints.thorChainNodeHost = thorChain.url();
        endpoints.chainflipHost = chainflip.url();
        endpoints.trocadorHost = trocador.url();
        // Asked only through Tor, which is not started here; never a name to look up.
        endpoints.trocadorOnionHost = QStringLiteral("http://127.0.0.1:9");
        endpoints.swapsXyzHost = swapsXyz.url();
        endpoints.xoSwapHost = xoSwap.url();
        endpoints.nearIntentsHost = nearIntents.url();
        registerStoredTradeClients(*factory, endpoints, settings);
        TradeMonitor::Options options;
        options.scheduler = &clock;
        options.now = [this] { return base.addMSecs(clock.now().count()); };
        monitor = std::make_unique<TradeMonitor>(appStore, prefs, trades, factory, options);
    }
    void TearDown() override {
        monitor.reset();
        setTradePasswordKey(std::nullopt);
    }

    Trade stored(const QString& id, const ExchangeProviderDescription& provider) {
        Trade t;
        t.id = id;
        t.setProvider(provider);
        t.from = CryptoCurrency::deserialize(currency_raw::btc);
        t.to = CryptoCurrency::deserialize(currency_raw::xmr);
        t.stateRaw = QStringLiteral("waiting");
        t.walletId = kWallet;
        t.createdAt = base.addSecs(-60);
        t.amount = QStringLiteral("0.01");
        t.inputAddress = QStringLiteral("bc1qshown");
        t.payoutAddress = QStringLiteral("4payout");
        t.password = QStringLiteral("pw-secret-31337");
        t.save();
        return t;
    }
    static QJsonObject shift(const QString& depositAddress) {
        return {
            {"depositCoin", "BTC"},       {"settleCoin", "XMR"}, {"depositAddress", depositAddress},
            {"settleAddress", "4payout"}, {"type", "variable"},  {"expiresAt", "2026-03-01T13:00:00.000Z"}};
    }
    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        QCoreApplication::processEvents();
    }
    QString stateOf(const QString& id) { return Trade::findById(id)->stateRaw; }
    QString historyStateOf(const QString& id) {
        for (const auto& item : trades->trades.values())
            if (item->trade.id == id)
                return item->trade.stateRaw;
        return QString();
    }

    static inline const QString kWallet = QStringLiteral("bitcoin_w");
    test::FakeChangeNow changeNow;
    test::FakeSwapTrade swapTrade;
    test::FakeSideShift sideShift;
    test::FakeSimpleSwap simpleSwap;
    test::FakeLetsExchange letsExchange;
    test::FakeStealthEx stealthEx;
    test::FakeExolix exolix;
    test::FakeThorChain thorChain;
    test::FakeChainflip chainflip;
    test::FakeTrocador trocador;
    test::FakeSwapsXyz swapsXyz;
    test::FakeXOSwap xoSwap;
    test::FakeNearIntents nearIntents;
    test::SettingsHarness harness; // also the application database
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<TradesStore> trades;
    std::shared_ptr<qvprefs::Preferences> prefs{qvprefs::Preferences::inMemory()};
    std::shared_ptr<ExchangeProviderFactory> factory = std::make_shared<ExchangeProviderFactory>();
    ExchangeEndpoints endpoints;
    reactive::ManualScheduler clock;
    const QDateTime base = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
    std::unique_ptr<TradeMonitor> monitor;
};

TEST_F(StoredTradeClientsTest, TheMonitorRefreshesAndSavesEachProvidersTrades) {
    stored(QStringLiteral("ss-1"), ExchangeProviderDescription::sideShift());
    stored(QStringLiteral("ss-gone"), ExchangeProviderDescription::sideShift());
    // The answer names another deposit address than the one the user was shown.
    sideShift.shifts[QStringLiteral("ss-1")] = shift(QStringLiteral("bc1qmoved"));
    sideShift.ledger[QStringLiteral("ss-1")] = {QStringLiteral("processing"), QStringLiteral("settled")};

    stored(QStringLiteral("sw-1"), ExchangeProviderDescription::simpleSwap());
    simpleSwap.exchanges[QStringLiteral("sw-1")] = {{"currency_from", "btc"},
                                                    {"currency_to", "xmr"},
                                                    {"address_from", "bc1qshown"},
                                                    {"address_to", "4payout"},
                                                    {"expected_amount", "0.01"}};
    simpleSwap.ledger[QStringLiteral("sw-1")] = {QStringLiteral("exchanging"), QStringLiteral("finished")};
    stored(QStringLiteral("le-1"), ExchangeProviderDescription::letsExchange());
    letsExchange.transactions[QStringLiteral("le-1")] = {
        {"coin_from", "BTC"},       {"coin_to", "XMR"},        {"deposit", "bc1qshown"},
        {"deposit_amount", "0.01"}, {"withdrawal", "4payout"}, {"withdrawal_amount", "1.5"},
        {"return", "bc1qrefund"}};
    letsExchange.ledger[QStringLiteral("le-1")] = {QStringLiteral("confirmation"), QStringLiteral("success")};

    stored(QStringLiteral("sx-1"), ExchangeProviderDescription::stealthEx());
    stealthEx.exchanges[QStringLiteral("sx-1")] = {
        {"created_at", "2026-03-01T11:59:00.000Z"},
        {"deposit",
         QJsonObject{{"symbol", "btc"}, {"network", "mainnet"}, {"address", "bc1qshown"}, {"amount", 0.01}}},
        {"withdrawal",
         QJsonObject{{"symbol", "xmr"}, {"network", "mainnet"}, {"address", "4payout"}, {"amount", 1.5}}}};
    stealthEx.ledger[QStringLiteral("sx-1")] = {QStringLiteral("exchanging"), QStringLiteral("finished")};

    stored(QStringLiteral("xo-1"), ExchangeProviderDescription::exolix());
    exolix.transactions[QStringLiteral("xo-1")] = {
        {"coinFrom", QJsonObject{{"coinCode", "BTC"}, {"network", "BTC"}}},
        {"coinTo", QJsonObject{{"coinCode", "XMR"}, {"network", "XMR"}}},
        {"depositAddress", "bc1qshown"},
        {"withdrawalAddress", "4payout"},
        {"amount", 0.01},
        {"hashOut", QJsonObject{{"hash", "payout-tx"}}}};
    exolix.ledger[QStringLiteral("xo-1")] = {QStringLiteral("exchanging"), QStringLiteral("success")};

    stored(QStringLiteral("cn-1"), ExchangeProviderDescription::changeNow());
    changeNow.exchanges[QStringLiteral("cn-1")] = {
        {"fromCurrency", "btc"},     {"fromNetwork", "btc"},        {"toCurrency", "xmr"},
        {"toNetwork", "xmr"},        {"payinAddress", "bc1qshown"}, {"payoutAddress", "4payout"},
        {"payoutHash", "xmr-payout"}};
    changeNow.ledger[QStringLiteral("cn-1")] = {QStringLiteral("exchanging"), QStringLiteral("finished")};

    stored(QStringLiteral("st-1"), ExchangeProviderDescription::swapTrade());
    swapTrade.orders[QStringLiteral("st-1")] = {{"coin_send", "BTC"},
                                                {"coin_send_network_name", "BTC"},
                                                {"coin_receive", "XMR"},
                                                {"coin_receive_network_name", "XMR"},
                                                {"server_address", "bc1qshown"},
                                                {"recipient", "4payout"},
                                                {"amount_send", "0.01"},
                                                {"amount_receive", "1.5"}};
    swapTrade.ledger[QStringLiteral("st-1")] = {QStringLiteral("4"), QStringLiteral("12")};

    // A THORChain trade is followed by its deposit's hash.
    stored(QStringLiteral("0xdeposit"), ExchangeProviderDescription::thorChain());
    thorChain.deposits[QStringLiteral("deposit")] = {
        {"coins", QJsonArray{QJsonObject{{"amount", "1000000"}}}},
        {"memo", "=:XMR.XMR:4payout"},
        {"chain", "BTC"}};
    thorChain.ledger[QStringLiteral("deposit")] = {QStringLiteral("inbound_finalised"),
                                                   QStringLiteral("outbound_signed")};

    // A Chainflip trade is followed by its deposit channel.
    stored(QStringLiteral("1200-Bitcoin-7"), ExchangeProviderDescription::chainflip());
    chainflip.channels[QStringLiteral("1200-Bitcoin-7")] = {
        {"sourceAsset", "btc.btc"},
        {"destinationAsset", "eth.eth"},
        {"destinationAddress", "4payout"},
        {"swapEgress", QJsonObject{{"amount", "0.2"}, {"transactionReference", "0xpaid"}}}};
    chainflip.ledger[QStringLiteral("1200-Bitcoin-7")] = {QStringLiteral("swapping"),
                                                          QStringLiteral("completed")};
    stored(QStringLiteral("tc-1"), ExchangeProviderDescription::trocador());
    trocador.trades[QStringLiteral("tc-1")] = {{"ticker_from", "btc"},
                                               {"network_from", "Mainnet"},
                                               {"ticker_to", "xmr"},
                                               {"network_to", "Mainnet"},
                                               {"address_provider", "bc1qshown"},
                                               {"address_user", "4payout"},
                                               {"amount_from", "0.01"},
                                               {"provider", "Partner"}};
    trocador.ledger[QStringLiteral("tc-1")] = {QStringLiteral("confirming"), QStringLiteral("finished")};
    stored(QStringLiteral("xos-1"), ExchangeProviderDescription::xoSwap());
    xoSwap.orders[QStringLiteral("xos-1")] = {{"pairId", "BTC_XMR"},
                                              {"amount", QJsonObject{{"value", "0.01"}}},
                                              {"toAmount", QJsonObject{{"value", "1.5"}}},
                                              {"payInAddress", "bc1qshown"},
                                              {"toAddress", "4payout"}};
    xoSwap.ledger[QStringLiteral("xos-1")] = {QStringLiteral("exchanging"), QStringLiteral("complete")};
    // A Jupiter swap has no status at its service: it keeps what was stored.
    stored(QStringLiteral("jup-1"), ExchangeProviderDescription::jupiter());

    // A NEAR Intents trade is followed by its deposit address.
    stored(QStringLiteral("near-deposit-1"), ExchangeProviderDescription::nearIntents());
    nearIntents.tokens = QJsonArray{QJsonObject{
        {"assetId", "1cs_v1:btc:native:coin"}, {"decimals", 8}, {"blockchain", "btc"}, {"symbol", "BTC"}}};
    nearIntents.statuses[QStringLiteral("near-deposit-1")] = {
        {"quoteResponse",
         QJsonObject{{"quoteRequest", QJsonObject{{"originAsset", "1cs_v1:btc:native:coin"}}},
                     {"quote", QJsonObject{{"depositAddress", "bc1qshown"}}}}}};
    nearIntents.ledger[QStringLiteral("near-deposit-1")] = {QStringLiteral("PROCESSING"),
                                                            QStringLiteral("SUCCESS")};

    stored(QStringLiteral("sxyz-1"), ExchangeProviderDescription::swapsXyz());
    swapsXyz.transactions[QStringLiteral("sxyz-1")] = {
        {"success", true},
        {"txId", "sxyz-1"},
        {"srcTx", QJsonObject{{"toAddress", "bc1qshown"},
                              {"paymentToken",
                               QJsonObject{{"symbol", "BTC"}, {"decimals", 8}, {"amount", "1000000n"}}}}},
        {"dstTx", QJsonObject{{"toAddress", "4payout"}}}};
    swapsXyz.ledger[QStringLiteral("sxyz-1")] = {QStringLiteral("processing"), QStringLiteral("success")};

    // Each service's trade with the two states its fake answers in turn.
    struct Expected {
        QString id, first, second;
    };
    const std::vector<Expected> expected = {
        {"cn-1", "exchanging", "finished"},          {"st-1", "exchanging", "refunded"},
        {"ss-1", "processing", "settled"},           {"sw-1", "exchanging", "finished"},
        {"le-1", "confirmation", "success"},         {"sx-1", "exchanging", "finished"},
        {"xo-1", "exchanging", "success"},           {"0xdeposit", "processing", "success"},
        {"1200-Bitcoin-7", "processing", "success"}, {"tc-1", "confirming", "finished"},
        {"sxyz-1", "pending", "finished"},           {"xos-1", "exchanging", "complete"},
        {"near-deposit-1", "processing", "success"}};
    monitor->monitorActiveTrades(kWallet);
    for (const Expected& e : expected)
        ASSERT_TRUE(test::waitUntil([&] { return stateOf(e.id) == e.first; })) << e.id.toStdString();
    EXPECT_TRUE(test::waitUntil(
        [&] { return historyStateOf(QStringLiteral("ss-1")) == QLatin1String("processing"); }));
    EXPECT_EQ(Trade::findById(QStringLiteral("ss-1"))->inputAddress, QStringLiteral("bc1qshown"));
    advance(TradeMonitor::refreshPeriod);
    for (const Expected& e : expected)
        ASSERT_TRUE(test::waitUntil([&] { return stateOf(e.id) == e.second; })) << e.id.toStdString();
    EXPECT_EQ(Trade::findById(QStringLiteral("le-1"))->receiveAmount, QStringLiteral("1.5"));
    EXPECT_EQ(Trade::findById(QStringLiteral("xo-1"))->outputTransaction, QStringLiteral("payout-tx"));
    // The service that asks for the application's version is told the settings' one.
    EXPECT_EQ(xoSwap.requests.first().headers.value("app-version"), settings->appVersion().toUtf8());
    EXPECT_EQ(Trade::findById(QStringLiteral("cn-1"))->outputTransaction, QStringLiteral("xmr-payout"));
    EXPECT_EQ(Trade::findById(QStringLiteral("st-1"))->isRefund, true);
    EXPECT_EQ(Trade::findById(QStringLiteral("1200-Bitcoin-7"))->outputTransaction, QStringLiteral("0xpaid"));
    EXPECT_EQ(stateOf(QStringLiteral("jup-1")), QStringLiteral("waiting"));
    EXPECT_EQ(Trade::findById(QStringLiteral("jup-1"))->inputAddress, QStringLiteral("bc1qshown"));

    // The service does not know it: the stored trade stays as it was.
    ASSERT_TRUE(test::waitUntil([&] {
        for (const auto& r : sideShift.requests)
            if (r.target == "/api/v2/shifts/ss-gone")
                return true;
        return false;
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(stateOf(QStringLiteral("ss-gone")), QStringLiteral("waiting"));

    // The access secret is sealed in the database file and still reads.
    EXPECT_EQ(Trade::findById(QStringLiteral("ss-1"))->password, QStringLiteral("pw-secret-31337"));
    QFile file(appDatabase().path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("pw-secret-31337"));
}

TEST_F(StoredTradeClientsTest, ASealedPasswordIsShownOnItsDetailRow) {
    Trade partner = stored(QStringLiteral("tr-1"), ExchangeProviderDescription::trocador());
    partner.providerName = QStringLiteral("Partner");
    partner.save();
    trocador.trades[QStringLiteral("tr-1")] = {{"ticker_from", "btc"},        {"network_from", "Mainnet"},
                                               {"ticker_to", "xmr"},          {"network_to", "Mainnet"},
                                               {"address_provider", "bc1qshown"}, {"address_user", "4payout"},
                                               {"amount_from", "0.01"},       {"provider", "Partner"}};
    trocador.ledger[QStringLiteral("tr-1")] = {QStringLiteral("confirming")};
    TradeDetailsViewModel::Options options;
    options.scheduler = &clock;
    TradeDetailsViewModel details(*Trade::findById(partner.id), factory, options);
    QStringList rows;
    for (const DetailRow& row : details.items.get())
        rows << row->title + QLatin1Char('|') + row->value;
    EXPECT_TRUE(rows.contains(QStringLiteral("Partner Password|pw-secret-31337")))
        << rows.join(u'\n').toStdString();
    // The refresh the rows started ends before the test does: a request still under way when the
    // process exits is torn down under its network thread.
    ASSERT_TRUE(
        test::waitUntil([&] { return details.trade.get()->stateRaw == QLatin1String("confirming"); }));
    details.cancel();
}

TEST_F(StoredTradeClientsTest, TradeDetailsRefreshEveryTwentySeconds) {
    const Trade t = stored(QStringLiteral("ss-2"), ExchangeProviderDescription::sideShift());
    sideShift.shifts[QStringLiteral("ss-2")] = shift(QStringLiteral("bc1qshown"));
    sideShift.ledger[QStringLiteral("ss-2")] = {QStringLiteral("processing"), QStringLiteral("settled")};
    TradeDetailsViewModel::Options options;
    options.scheduler = &clock;
    TradeDetailsViewModel details(*Trade::findById(t.id), factory, options);
    ASSERT_TRUE(
        test::waitUntil([&] { return details.trade.get()->stateRaw == QLatin1String("processing"); }));
    EXPECT_EQ(stateOf(t.id), QStringLiteral("processing"));
    EXPECT_EQ(details.trade.get()->password, QStringLiteral("pw-secret-31337"));

    advance(19s);
    EXPECT_EQ(details.trade.get()->stateRaw, QStringLiteral("processing"));
    advance(1s);
    ASSERT_TRUE(test::waitUntil([&] { return details.trade.get()->stateRaw == QLatin1String("settled"); }));
    EXPECT_EQ(stateOf(t.id), QStringLiteral("settled"));
    details.cancel();
}

// The Exolix client of the stored trades sends a Lightning address as payout as the invoice the resolver it
// is handed gives, asked before the trade is created; an address the resolver has no invoice for goes as
// it is, and no other address is asked about.
TEST_F(StoredTradeClientsTest, TheExolixClientResolvesALightningPayoutBeforeCreatingTheTrade) {
    QStringList asked;
    int createdWhenAsked = -1;
    ExchangeProviderFactory withResolver;
    registerStoredTradeClients(
        withResolver, endpoints, settings, [&](QString address) -> QCoro::Task<std::optional<QString>> {
            asked << address;
            createdWhenAsked = static_cast<int>(exolix.requests.size());
            if (address.startsWith(QLatin1String("nobody@")))
                co_return std::nullopt;
            co_return QStringLiteral("lnbc1resolvedinvoice");
        });
    const std::shared_ptr<ExchangeProvider> client = withResolver.clientFor(ExchangeProviderDescription::exolix());
    ASSERT_NE(client, nullptr);

    const struct {
        const char* payout;
        const char* sent;
        bool asksTheResolver;
    } cases[] = {
        {"satoshi@pay.example", "lnbc1resolvedinvoice", true},
        {"nobody@pay.example", "nobody@pay.example", true},
        {"bc1qplainpayout", "bc1qplainpayout", false},
    };
    for (const auto& c : cases) {
        asked.clear();
        createdWhenAsked = -1;
        TradeRequest request;
        request.fromCurrency = CryptoCurrency::deserialize(currency_raw::xmr);
        request.toCurrency = CryptoCurrency::deserialize(currency_raw::btcln);
        request.toAddress = QString::fromLatin1(c.payout);
        request.refundAddress = QStringLiteral("4refund");
        request.fromAmount = QStringLiteral("1");
        request.toAmount = QStringLiteral("0.001");
        const int before = static_cast<int>(exolix.requests.size());
        const Trade trade = test::runTask(client->createTrade(request, false, false));
        EXPECT_FALSE(trade.id.isEmpty()) << c.payout;
        ASSERT_EQ(static_cast<int>(exolix.requests.size()), before + 1) << c.payout;
        const QJsonObject body = QJsonDocument::fromJson(exolix.requests.last().body).object();
        EXPECT_EQ(body.value(QStringLiteral("withdrawalAddress")).toString(), QString::fromLatin1(c.sent))
            << c.payout;
        EXPECT_EQ(asked, c.asksTheResolver ? QStringList{request.toAddress} : QStringList()) << c.payout;
        if (c.asksTheResolver) {
            EXPECT_EQ(createdWhenAsked, before) << c.payout; // asked before the trade was sent
        }
    }
}

} // namespace
} // namespace qv
