#include "exchange/provider/trocador_exchange_provider.h"

#include "core_services/network_errors.h"
#include "core_services/qova_tor_instance.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "exchange/provider/trocador_answers.h"
#include "run_task.h"
#include "settings_test_support.h"
#include "socks5/fake_socks5_server.h"
#include "started_tor.h"
#include "swap_providers/fake_trocador.h"
#include "test_certificate.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeSwapService;
using test::FakeTrocador;
using test::runTask;

const QString kKey = QStringLiteral("troc-key-777");
const QString kOnion = QStringLiteral("trocadortestxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.onion");

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

CryptoCurrency::Ptr token(const QString& title, const QString& tag) {
    CryptoCurrency::Fields fields;
    fields.title = title;
    fields.name = title.toLower();
    fields.tag = tag;
    return std::make_shared<CryptoCurrency>(fields);
}

// Tor that has a SOCKS port but does not report started: nothing may go through it.
class StoppedTor : public test::StartedTor {
public:
    using StartedTor::StartedTor;
    bool started() const override { return false; }
};

// The shared Tor instance for one test, the previous one back afterwards.
class SharedTor {
public:
    explicit SharedTor(QovaTorInstancePtr tor) : m_previous(sharedTorInstance()) {
        setSharedTorInstance(std::move(tor));
    }
    ~SharedTor() { setSharedTorInstance(m_previous); }

private:
    QovaTorInstancePtr m_previous;
};

class TrocadorTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        fake.apiKey = kKey;
        onion.apiKey = kKey;
        ExchangeProviderLogger::clearLogs();
    }
    TrocadorExchangeProvider client(TrocadorExchangeProvider::ProviderStates states = nullptr,
                                    bool useTorOnly = false,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        ExchangeEndpoints endpoints;
        endpoints.trocadorHost = fake.url();
        endpoints.trocadorOnionHost = QStringLiteral("http://") + kOnion;
        endpoints.trocadorApiKey = kKey;
        endpoints.requestTimeout = timeout;
        return TrocadorExchangeProvider(useTorOnly, std::move(states), endpoints);
    }
    TradeRequest request(const QString& extraId = {}) {
        TradeRequest r;
        r.fromCurrency = c(currency_raw::usdterc20);
        r.toCurrency = c(currency_raw::xmr);
        r.toAddress = QStringLiteral("4payout");
        r.refundAddress = QStringLiteral("0xrefund");
        r.fromAmount = QStringLiteral("20");
        r.toAmount = QStringLiteral("1.5");
        r.toAddressExtraId = extraId;
        return r;
    }
    QStringList logErrors() {
        QStringList errors;
        for (const ExchangeProviderLogEntry& entry : ExchangeProviderLogger::logs())
            errors << entry.error.value_or(QStringLiteral("(success)"));
        return errors;
    }
    void expectNoKeyLogged() {
        EXPECT_FALSE(ExchangeProviderLogger::getLogsAsJson().contains(kKey.toUtf8()));
        EXPECT_FALSE(ExchangeProviderLogger::getLogsAsText().contains(kKey));
    }

    FakeTrocador fake;
    FakeTrocador onion; // plain HTTP, as an onion service is asked
};

TEST_F(TrocadorTest, RequestsAndTheTradesTheyMake) {
    TrocadorExchangeProvider t = client();
    EXPECT_EQ(t.title(), QStringLiteral("Trocador"));
    EXPECT_TRUE(t.supportsOnionAddress());
    EXPECT_TRUE(t.supportsFixedRate());
    EXPECT_TRUE(runTask(t.checkIsAvailable()));
    EXPECT_EQ(runTask(t.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 0, false, false)), 0);
    EXPECT_TRUE(fake.requests.isEmpty());

    const QList<TrocadorPartner> partners = runTask(t.fetchProviders());
    const std::optional<Limits> limits =
        runTask(t.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false));
    EXPECT_DOUBLE_EQ(runTask(t.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 2, false, false)), 0.25);
    EXPECT_DOUBLE_EQ(runTask(t.fetchRate(c(currency_raw::usdcepoly), c(currency_raw::eth), 1.5, true, true)),
                     0.25);
    const Trade floating = runTask(t.createTrade(request(QStringLiteral("memo 1")), false, true));
    const Trade fixed = runTask(t.createTrade(request(), true, false));
    fake.ledger[QStringLiteral("tr-1")] = {QStringLiteral("confirming"), QStringLiteral("finished")};
    const Trade status = runTask(t.findTradeById(QStringLiteral("tr-1")));

    const char* expected[] = {
        "/exchanges?api_key=troc-key-777",
        "/coin?ticker=btc&name=btc",
        "/new_rate?ticker_from=btc&ticker_to=xmr&network_from=Mainnet&network_to=Mainnet&amount_from=2.0"
        "&payment=False&min_kycrating=C&markup=",
        "/new_rate?ticker_from=usdce&ticker_to=eth&network_from=MATIC&network_to=ERC20&amount_to=1.5"
        "&payment=True&min_kycrating=C&markup=",
        "/new_trade?ticker_from=usdt&ticker_to=xmr&network_from=ERC20&network_to=Mainnet&payment=False"
        "&min_kycrating=C&markup=&amount_from=20&address=4payout&address_memo=memo%201&refund=0xrefund"
        "&refund_memo=0&provider=Exch",
        "/new_rate?ticker_from=usdt&ticker_to=xmr&network_from=ERC20&network_to=Mainnet&amount_to=1.5"
        "&payment=True&min_kycrating=C&markup=",
        "/new_trade?ticker_from=usdt&ticker_to=xmr&network_from=ERC20&network_to=Mainnet&payment=True"
        "&min_kycrating=C&markup=&amount_to=1.5&address=4payout&refund=0xrefund&refund_memo=0&id=rate-1"
        "&provider=Exch",
        "/trade?id=tr-1",
    };
    ASSERT_EQ(fake.requests.size(), int(std::size(expected)));
    for (int i = 0; i < fake.requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fake.requests[i].method, QByteArray("GET"));
        EXPECT_EQ(fake.requests[i].target, QByteArray(expected[i]));
        // The partner list carries the key in its query only.
        EXPECT_EQ(fake.requests[i].headers.value("api-key"), i == 0 ? QByteArray() : kKey.toUtf8());
        EXPECT_EQ(fake.requests[i].headers.value("content-type"), QByteArray("application/json"));
    }

    ASSERT_EQ(partners.size(), 4);
    EXPECT_EQ(partners[0].name, QStringLiteral("Exch"));
    EXPECT_EQ(partners[1].name, QStringLiteral("Swapter"));
    EXPECT_EQ(partners[2].name, QStringLiteral("Godex"));
    EXPECT_EQ(partners[3].name, QStringLiteral("NeroSwap"));
    EXPECT_EQ(partners[3].rating, QStringLiteral("N/A"));
    EXPECT_DOUBLE_EQ(*limits->min, 0.0001);
    EXPECT_DOUBLE_EQ(*limits->max, 20.5);

    EXPECT_EQ(floating.id, QStringLiteral("tr-1"));
    EXPECT_EQ(floating.providerRaw, ExchangeProviderDescription::trocador().raw());
    EXPECT_EQ(floating.from, c(currency_raw::usdterc20));
    EXPECT_EQ(floating.to, c(currency_raw::xmr));
    EXPECT_EQ(floating.inputAddress, fake.depositAddress);
    EXPECT_EQ(floating.extraId, QString());
    EXPECT_EQ(floating.payoutAddress, QStringLiteral("4payout"));
    EXPECT_EQ(floating.refundAddress, QStringLiteral("0xrefund"));
    EXPECT_EQ(floating.stateRaw, QStringLiteral("new"));
    EXPECT_EQ(floating.password, QStringLiteral("pw-tr-1"));
    EXPECT_EQ(floating.providerId, QStringLiteral("p-tr-1"));
    EXPECT_EQ(floating.providerName, QStringLiteral("Exch"));
    EXPECT_EQ(floating.amount, QStringLiteral("20")); // the whole number as the service wrote it
    EXPECT_EQ(floating.receiveAmount, QStringLiteral("5"));
    EXPECT_EQ(floating.isSendAll, true);
    EXPECT_EQ(floating.toAddressExtraId, QStringLiteral("memo 1"));
    EXPECT_EQ(floating.createdAt->toMSecsSinceEpoch(),
              QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate).toMSecsSinceEpoch());
    EXPECT_EQ(fixed.id, QStringLiteral("tr-2"));
    EXPECT_EQ(fixed.amount, QStringLiteral("6"));
    EXPECT_EQ(fixed.receiveAmount, QStringLiteral("1.5"));

    EXPECT_EQ(status.id, QStringLiteral("tr-1"));
    EXPECT_EQ(status.from, c(currency_raw::usdterc20)); // "ERC20" is the tag "ETH"
    EXPECT_EQ(status.to, c(currency_raw::xmr));         // "Mainnet" is no tag
    EXPECT_EQ(status.amount, QStringLiteral("20"));
    EXPECT_EQ(status.stateRaw, QStringLiteral("confirming"));
    EXPECT_EQ(status.inputAddress, fake.depositAddress);
    EXPECT_EQ(status.extraId, std::nullopt); // an empty memo is none
    EXPECT_EQ(status.providerName, QStringLiteral("Exch"));
    EXPECT_FALSE(status.receiveAmount);
    EXPECT_EQ(runTask(t.findTradeById(QStringLiteral("tr-1"))).stateRaw, QStringLiteral("finished"));

    // The trade password is in no log entry.
    EXPECT_FALSE(ExchangeProviderLogger::getLogsAsJson().contains("pw-tr-"));
    expectNoKeyLogged();
}

TEST_F(TrocadorTest, TickersAndNetworks) {
    const struct {
        CryptoCurrency::Ptr currency;
        const char* ticker;
        const char* network;
    } sent[] = {
        {c(currency_raw::eth), "eth", "ERC20"},
        {c(currency_raw::maticpoly), "pol", "Mainnet"},
        {c(currency_raw::usdcpoly), "usdc", "MATIC"},
        {c(currency_raw::usdtpoly), "usdt", "MATIC"},
        {c(currency_raw::usdcepoly), "usdce", "MATIC"},
        {c(currency_raw::zec), "zec", "Mainnet"},
        {c(currency_raw::tzec), "zec", "Mainnet"},
        {c(currency_raw::arb), "arb", "Mainnet"},
        {c(currency_raw::btc), "btc", "Mainnet"},
        {c(currency_raw::usdterc20), "usdt", "ERC20"},
        {c(currency_raw::usdttrc20), "usdt", "TRC20"},
        {c(currency_raw::btcln), "btc", "Lightning"},
        {c(currency_raw::usdtbsc), "usdt", "BEP20"},
        {c(currency_raw::usdcarb), "usdc", "Arbitrum"},
        {token(QStringLiteral("GMX"), QStringLiteral("ARBITRUM")), "gmx", "Arbitrum"},
        {c(currency_raw::usdcsol), "usdc", "sol"},
        {c(currency_raw::baseth), "eth", "base"},
    };
    for (const auto& row : sent) {
        SCOPED_TRACE(row.ticker + std::string(" ") + row.network);
        EXPECT_EQ(trocadorTicker(*row.currency), QString::fromLatin1(row.ticker));
        EXPECT_EQ(trocadorNetwork(*row.currency), QString::fromLatin1(row.network));
    }

    const struct {
        const char* ticker;
        const char* network;
        int raw;
    } read[] = {
        {"usdt", "ERC20", currency_raw::usdterc20}, {"usdt", "trc20", currency_raw::usdttrc20},
        {"usdt", "BEP20", currency_raw::usdtbsc},   {"usdt", "MATIC", currency_raw::usdtpoly},
        {"btc", "Lightning", currency_raw::btcln},  {"btc", "Mainnet", currency_raw::btc},
        {"xmr", "Mainnet", currency_raw::xmr},      {"eth", "ETH", currency_raw::eth},
        {"usdc", "ARB", currency_raw::usdcarb},     {"ltc", "", currency_raw::ltc},
    };
    for (const auto& row : read) {
        SCOPED_TRACE(row.ticker + std::string(" ") + row.network);
        EXPECT_EQ(trocadorCurrency(QString::fromLatin1(row.ticker), QString::fromLatin1(row.network)),
                  c(row.raw));
    }
}

TEST_F(TrocadorTest, PartnerSwitchesAreReadAtEveryRate) {
    test::SettingsHarness harness;
    const std::shared_ptr<SettingsStore> settings = harness.load();
    const auto set = [&](const char* partner, bool on) {
        reactive::runInAction([&] { settings->setTrocadorProviderState(QString::fromLatin1(partner), on); });
    };
    set("Exch", false);
    set("Godex", true);
    TrocadorExchangeProvider t = client(TrocadorExchangeProvider::switchesOf(settings));

    // A partner without a switch counts as on.
    EXPECT_GT(runTask(t.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
    EXPECT_EQ(t.rateProviders(), (QStringList{QStringLiteral("Godex"), QStringLiteral("Swapter")}));
    set("Godex", false);
    EXPECT_GT(runTask(t.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
    EXPECT_EQ(t.rateProviders(), QStringList{QStringLiteral("Swapter")});
    runTask(t.createTrade(request(), false, false));
    EXPECT_EQ(FakeSwapService::queryOf(fake.requests.last()).queryItemValue(QStringLiteral("provider")),
              QStringLiteral("Swapter"));

    // Every quoting partner switched off: no rate, no partner, and no trade request.
    set("Swapter", false);
    ExchangeProviderLogger::clearLogs();
    EXPECT_EQ(runTask(t.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
    EXPECT_TRUE(t.rateProviders().isEmpty());
    const QString none = QStringLiteral("No enabled providers found for the selected trade.");
    EXPECT_EQ(logErrors(), (QStringList{none, none}));
    const int sent = fake.requests.size();
    try {
        runTask(t.createTrade(request(), false, false));
        ADD_FAILURE();
    } catch (const ExchangeProviderResponseException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No available provider is enabled"));
    }
    EXPECT_EQ(fake.requests.size(), sent);
    // A fresh instance has quoted nothing, so it has no partner either.
    EXPECT_THROW(runTask(client().createTrade(request(), false, false)), ExchangeProviderResponseException);
}

TEST_F(TrocadorTest, AnEmptyTradeIdKeepsTheLastRateId) {
    TrocadorExchangeProvider t = client();
    runTask(t.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false));
    EXPECT_EQ(t.rateId(), QStringLiteral("rate-1"));
    fake.rateTradeId.clear();
    EXPECT_GT(runTask(t.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
    EXPECT_EQ(t.rateId(), QStringLiteral("rate-1"));
    // The fixed trade quotes again (no id this time) and sends the id kept.
    runTask(t.createTrade(request(), true, false));
    EXPECT_EQ(FakeSwapService::queryOf(fake.requests.last()).queryItemValue(QStringLiteral("id")),
              QStringLiteral("rate-1"));
    fake.rateTradeId = QStringLiteral("rate-2");
    runTask(t.createTrade(request(), true, false));
    EXPECT_EQ(FakeSwapService::queryOf(fake.requests.last()).queryItemValue(QStringLiteral("id")),
              QStringLiteral("rate-2"));
}

TEST_F(TrocadorTest, AnswersTheServiceRefusesOrMisshapes) {
    TrocadorExchangeProvider t = client();
    const auto failure = [](auto task) -> QString {
        try {
            runTask(std::move(task));
        } catch (const QovaException& e) {
            return e.message();
        }
        return QStringLiteral("(no failure)");
    };

    // Partner lists: a whole number where a real belongs fails the list, a real written whole does not.
    fake.exchanges = R"({"list":[{"name":"Exch","rating":"A","eta":5}]})";
    EXPECT_EQ(failure(t.fetchProviders()), QStringLiteral("\"eta\" is not a real number"));
    fake.exchanges = R"({"list":[{"name":"Exch","rating":"A","eta":5.0,"insurance":1e-2}]})";
    EXPECT_EQ(runTask(t.fetchProviders()).size(), 1);
    fake.exchanges = R"({"list":[{"name":"Exch","enabledmarkup":"yes"}]})";
    EXPECT_THROW(runTask(t.fetchProviders()), ExchangeProviderResponseException);

    // Limits: a maximum of 0 is no limits, an empty list no data, a bad number no value.
    fake.coin = R"([{"minimum":0.5,"maximum":0}])";
    EXPECT_FALSE(runTask(t.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false)));
    fake.coin = R"([{"minimum":"x","maximum":"7"}])";
    const std::optional<Limits> partial =
        runTask(t.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false));
    EXPECT_FALSE(partial->min);
    EXPECT_DOUBLE_EQ(*partial->max, 7);
    fake.coin = "[]";
    EXPECT_EQ(failure(t.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false)),
              QStringLiteral("No data"));

    // A refused trade carries the service's error and message; another status its number.
    runTask(t.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false));
    TradeRequest noAddress = request();
    noAddress.toAddress.clear();
    ExchangeProviderLogger::clearLogs();
    EXPECT_EQ(failure(t.createTrade(noAddress, false, false)),
              QStringLiteral("Missing address\naddress is required"));
    EXPECT_EQ(logErrors(), QStringList{QStringLiteral("Missing address\naddress is required")});

    fake.forcedStatus = 503;
    const QString unexpected = QStringLiteral("Unexpected http status: 503");
    EXPECT_EQ(failure(t.createTrade(request(), false, false)), unexpected);
    EXPECT_EQ(failure(t.fetchProviders()), unexpected);
    EXPECT_EQ(failure(t.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false)), unexpected);
    EXPECT_EQ(failure(t.findTradeById(QStringLiteral("tr-1"))), unexpected);
    EXPECT_THROW(runTask(t.findTradeById(QStringLiteral("tr-1"))), ExchangeProviderResponseCodeException);
    // The rate's status is not looked at: an error object has no amounts, so no rate.
    EXPECT_EQ(runTask(t.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
    expectNoKeyLogged();
}

TEST_F(TrocadorTest, HostileAnswersFailOrRateZeroAndAreNeverReadWhole) {
    for (const FakeSwapService::Hostile hostile :
         {FakeSwapService::Hostile::notJson, FakeSwapService::Hostile::otherTypes,
          FakeSwapService::Hostile::missingMembers, FakeSwapService::Hostile::huge,
          FakeSwapService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        TrocadorExchangeProvider t = client(nullptr, false, std::chrono::milliseconds(700));
        fake.hostile = FakeSwapService::Hostile::none;
        runTask(t.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false));
        fake.hostile = hostile;
        EXPECT_EQ(runTask(t.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
        EXPECT_ANY_THROW(runTask(t.fetchProviders()));
        EXPECT_ANY_THROW(runTask(t.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false)));
        EXPECT_ANY_THROW(runTask(t.findTradeById(QStringLiteral("tr-1"))));
        if (hostile != FakeSwapService::Hostile::missingMembers &&
            hostile != FakeSwapService::Hostile::otherTypes)
            EXPECT_ANY_THROW(runTask(t.createTrade(request(), false, false)));
        else // every member read as text: a trade of empty texts, never a crash
            runTask(t.createTrade(request(), false, false));
    }
    fake.hostile = FakeSwapService::Hostile::huge;
    EXPECT_THROW(runTask(client().fetchProviders()), ResponseTooLargeException);
    expectNoKeyLogged();
}

TEST_F(TrocadorTest, TheOnionHostExactlyWhileTorIsStarted) {
    fake.trades[QStringLiteral("tr-9")] = {{"ticker_from", "btc"}, {"ticker_to", "xmr"}, {"status", "new"}};
    onion.trades = fake.trades;
    test::FakeSocks5Server socks;
    socks.route(kOnion, onion.port());
    const auto everyCall = [this](TrocadorExchangeProvider& t) {
        runTask(t.fetchProviders());
        runTask(t.fetchLimits(c(currency_raw::btc), c(currency_raw::xmr), false));
        EXPECT_GT(runTask(t.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
        runTask(t.createTrade(request(), false, false));
        runTask(t.findTradeById(QStringLiteral("tr-9")));
    };
    const QByteArray paths[] = {"/exchanges", "/coin", "/new_rate", "/new_trade", "/trade"};
    const auto expectEachOnce = [&](const QList<test::FakeHttpRequest>& requests) {
        ASSERT_EQ(requests.size(), int(std::size(paths)));
        for (int i = 0; i < requests.size(); ++i)
            EXPECT_EQ(FakeSwapService::pathOf(requests[i]), paths[i]);
    };

    {
        SharedTor tor(std::make_shared<test::StartedTor>(socks.port()));
        for (const bool torOnly : {false, true}) {
            SCOPED_TRACE(torOnly);
            onion.requests.clear();
            socks.requests.clear();
            TrocadorExchangeProvider t = client(nullptr, torOnly);
            EXPECT_EQ(t._getUri(QStringLiteral("/trade"), {{QStringLiteral("id"), QStringLiteral("x")}}),
                      QUrl(QStringLiteral("http://") + kOnion + QStringLiteral("/trade?id=x")));
            everyCall(t);
            expectEachOnce(onion.requests);
            ASSERT_EQ(socks.requests.size(), int(std::size(paths)));
            for (const auto& asked : socks.requests) {
                EXPECT_EQ(asked.host, kOnion);
                EXPECT_EQ(asked.port, 80);
            }
        }
        EXPECT_EQ(fake.connectionCount(), 0);
    }

    {
        SharedTor tor(std::make_shared<StoppedTor>(socks.port()));
        onion.requests.clear();
        socks.connections = 0;
        TrocadorExchangeProvider t = client();
        EXPECT_EQ(t._getUri(QStringLiteral("/coin"), {}), QUrl(fake.url() + QStringLiteral("/coin")));
        everyCall(t);
        expectEachOnce(fake.requests);
        EXPECT_EQ(socks.connections, 0);
        EXPECT_TRUE(onion.requests.isEmpty());

        // Tor only without Tor: nothing leaves at all.
        const int sent = fake.connectionCount();
        TrocadorExchangeProvider torOnly = client(nullptr, true);
        EXPECT_THROW(runTask(torOnly.fetchProviders()), NetworkException);
        EXPECT_EQ(runTask(torOnly.fetchRate(c(currency_raw::btc), c(currency_raw::xmr), 1, false, false)), 0);
        EXPECT_EQ(fake.connectionCount(), sent);
        EXPECT_EQ(socks.connections, 0);
    }
}

TEST_F(TrocadorTest, NumberTextsOfAnAnswer) {
    const JsonNumberTokens tokens =
        jsonNumberTokens(R"({"a":5,"b":[1.50,{"c\"d":-2e3}],"e":"7","f":{"g":0}})");
    EXPECT_EQ(tokens.value(QStringLiteral("/a")), QByteArray("5"));
    EXPECT_EQ(tokens.value(QStringLiteral("/b/0")), QByteArray("1.50"));
    EXPECT_EQ(tokens.value(QStringLiteral("/b/1/c\"d")), QByteArray("-2e3"));
    EXPECT_EQ(tokens.value(QStringLiteral("/f/g")), QByteArray("0"));
    EXPECT_FALSE(tokens.contains(QStringLiteral("/e")));

    const QJsonObject o{{"n", 5}, {"r", 0.25}, {"t", "x"}, {"b", true}, {"z", QJsonValue()}};
    EXPECT_EQ(trocadorSafeString(o, QStringLiteral("n"), {}, QByteArray("5")), QStringLiteral("5"));
    EXPECT_EQ(trocadorSafeString(o, QStringLiteral("n"), {}, QByteArray("5.0")), QStringLiteral("5.0"));
    EXPECT_EQ(trocadorSafeString(o, QStringLiteral("r")), QStringLiteral("0.25"));
    EXPECT_EQ(trocadorSafeString(o, QStringLiteral("b")), QStringLiteral("true"));
    EXPECT_EQ(trocadorSafeString(o, QStringLiteral("z"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(trocadorSafeString(o, QStringLiteral("missing"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(trocadorNumber(QStringLiteral("nan")), 0);
    EXPECT_EQ(trocadorNumber(QStringLiteral(" 2.5 ")), 2.5);
}

} // namespace
} // namespace qv
