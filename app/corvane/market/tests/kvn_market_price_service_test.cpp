#include "corvane/market/kvn_market_price_service.h"

#include "corvane/market/tests/kvn_market_test_support.h"

#include "core/erc20_token.h"
#include "core_services/qova_tor_instance.h"
#include "dashboard/price_api_client.h"
#include "settings/fiat_currency.h"

#include "price_service/fake_price_service.h"
#include "qstring_printer.h"
#include "socks5/fake_socks5_server.h"
#include "started_tor.h"
#include "test_certificate.h"

#include <qvreactive/scheduler.h>

#include <QJsonArray>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::KvnMarketServer;
using test::settle;
using test::settleBoth;

const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC);
const QString kPairPath = QStringLiteral("/latest/dex/pairs/bsc/") + test::kKvnPair;

const FiatCurrency* fiat(const char* code) {
    return &FiatCurrency::deserialize(QString::fromLatin1(code));
}

class KvnMarketPriceServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::useMarket(market);
        rates.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
    }

    // The service on the scheduler's clock, with the price API on the loopback rates service.
    std::shared_ptr<KvnMarketPriceService> make() {
        auto priceApi = std::make_shared<PriceApiClient>([this] {
            return PriceServiceConfig{QStringLiteral("127.0.0.1:") + QString::number(rates.port()),
                                      QStringLiteral("ratesxyz.onion"), QStringLiteral("test-key")};
        });
        KvnMarketPriceService::Collaborators collaborators;
        collaborators.clock = [this] { return kStart.addMSecs(clock.now().count()); };
        return std::make_shared<KvnMarketPriceService>(priceApi, collaborators);
    }

    KvnMarketServer market;
    test::FakePriceService rates;
    reactive::ManualScheduler clock;
};

TEST_F(KvnMarketPriceServiceTest, CallsInOneTurnShareALookupPerTorFlag) {
    test::FakeSocks5Server socks;
    socks.route(QStringLiteral("127.0.0.1"), market.port());
    const auto previousTor = sharedTorInstance();
    setSharedTorInstance(std::make_shared<test::StartedTor>(socks.port()));
    struct Case {
        bool first;
        bool second;
        int status;
        int requests;
    };
    const Case cases[] = {{false, false, 200, 1}, {true, true, 200, 1}, {false, true, 200, 2}, {false, false, 500, 1}};
    for (const Case& c : cases) {
        market.requests.clear();
        market.pairs.status = c.status;
        const std::optional<double> price = c.status == 200 ? std::optional(0.0123) : std::nullopt;
        const QString error = c.status == 200 ? QString() : QStringLiteral("KVN price source returned 500");
        const auto service = make();
        const auto [a, b] = settleBoth(service->fetchPrice(fiat("USD"), c.first), service->fetchPrice(fiat("USD"), c.second));
        EXPECT_EQ(a.value, price) << c.first << c.second << c.status;
        EXPECT_EQ(b.value, price) << c.first << c.second << c.status;
        EXPECT_EQ(a.error, error) << c.first << c.second << c.status;
        EXPECT_EQ(b.error, error) << c.first << c.second << c.status;
        EXPECT_EQ(market.requests.size(), c.requests) << c.first << c.second << c.status;
    }
    market.pairs.status = 200;
    setSharedTorInstance(previousTor);
    EXPECT_FALSE(socks.requests.isEmpty());
    const test::FakeHttpRequest& sent = market.requests.first();
    EXPECT_EQ(QUrl(QString::fromUtf8(sent.target)).path(), kPairPath);
    EXPECT_EQ(sent.headers.value("accept"), QByteArray("application/json"));
    EXPECT_EQ(sent.headers.value("user-agent"), QByteArray("CorvaneWallet/1.0"));
}

TEST_F(KvnMarketPriceServiceTest, APriceIsReusedForAMinuteAndCoversFailuresForFiveMinutes) {
    const auto service = make();
    struct Step {
        const char* what;
        qint64 advanceSeconds;
        int status;
        double priceUsd; // what the pair API quotes now
        std::optional<double> answer;
        const char* error;
        int requests;
    };
    const Step steps[] = {
        {"first call asks", 0, 200, 0.0123, 0.0123, "", 1},
        {"59 s old is reused", 59, 200, 0.02, 0.0123, "", 1},
        {"60 s old asks again", 1, 200, 0.02, 0.02, "", 2},
        {"a failure 60 s later answers the cache", 60, 500, 0.03, 0.02, "", 3},
        {"299 s old still covers a failure", 239, 500, 0.03, 0.02, "", 4},
        {"300 s old no longer does", 1, 500, 0.03, std::nullopt, "KVN price source returned 500", 5},
        {"a failed lookup leaves nothing behind", 0, 503, 0.03, std::nullopt, "KVN price source returned 503", 6},
        {"the next good answer is taken", 0, 200, 0.04, 0.04, "", 7},
    };
    for (const Step& s : steps) {
        clock.advance(std::chrono::seconds(s.advanceSeconds));
        market.pairs.status = s.status;
        market.pairs.body = KvnMarketServer::pairsBody(QJsonArray{KvnMarketServer::pair(s.priceUsd, 1000)});
        const auto outcome = settle(service->fetchPrice(fiat("USD"), false));
        EXPECT_EQ(outcome.value, s.answer) << s.what;
        EXPECT_EQ(outcome.error, QString::fromLatin1(s.error)) << s.what;
        EXPECT_EQ(market.requests.size(), s.requests) << s.what;
    }
}

TEST_F(KvnMarketPriceServiceTest, APriceStoredInTheFutureCountsAsNeitherFreshNorAFallback) {
    QDateTime now = kStart;
    KvnMarketPriceService::Collaborators collaborators;
    collaborators.clock = [&now] { return now; };
    KvnMarketPriceService service(nullptr, collaborators);
    ASSERT_EQ(settle(service.fetchPrice(fiat("USD"), false)).value, 0.0123);
    now = kStart.addSecs(-10); // the clock was set back
    market.pairs.status = 500;
    EXPECT_EQ(settle(service.fetchPrice(fiat("USD"), false)).error, QStringLiteral("KVN price source returned 500"));
    EXPECT_EQ(market.requests.size(), 2);
}

TEST_F(KvnMarketPriceServiceTest, OtherFiatsAreConvertedByTheDollarRateAndARateOfZeroFails) {
    struct Case {
        const char* fiat;
        test::FakePriceService::Answer rate;
        std::optional<double> answer;
        const char* error;
        int rateRequests;
    };
    const Case cases[] = {
        {"USD", test::FakePriceService::Answer::series, 0.0123, "", 0},
        {"EUR", test::FakePriceService::Answer::series, 0.0123 * 0.92, "", 1},
        {"EUR", test::FakePriceService::Answer::noResults, std::nullopt, "Invalid USD conversion rate", 1},
        {"GBP", test::FakePriceService::Answer::serverError, std::nullopt, "Invalid USD conversion rate", 1},
    };
    rates.latestPrice = 0.92;
    for (const Case& c : cases) {
        rates.requests.clear();
        rates.answer = c.rate;
        const auto outcome = settle(make()->fetchPrice(fiat(c.fiat), false));
        ASSERT_EQ(outcome.value.has_value(), c.answer.has_value()) << c.fiat << outcome.error.toStdString();
        if (c.answer) {
            EXPECT_DOUBLE_EQ(*outcome.value, *c.answer) << c.fiat;
        }
        EXPECT_EQ(outcome.error, QString::fromLatin1(c.error)) << c.fiat;
        ASSERT_EQ(rates.requests.size(), c.rateRequests) << c.fiat;
        if (c.rateRequests) {
            EXPECT_EQ(QUrlQuery(QUrl(QString::fromUtf8(rates.requests.first().target)).query())
                          .queryItemValue(QStringLiteral("base")),
                      QStringLiteral("fiat.USD"));
        }
    }
}

TEST_F(KvnMarketPriceServiceTest, TorOnlyWithoutTorSendsNothing) {
    const auto previousTor = sharedTorInstance();
    setSharedTorInstance(nullptr);
    const auto price = settle(make()->fetchPrice(fiat("EUR"), true));
    const auto rate = settle(KvnMarketPriceService::fetchUsdToFiat(nullptr, fiat("EUR"), true));
    setSharedTorInstance(previousTor);
    EXPECT_EQ(price.error, QStringLiteral("Tor is required for KVN price lookup"));
    EXPECT_EQ(rate.error, QStringLiteral("Tor is required for fiat conversion"));
    EXPECT_EQ(market.connectionCount(), 0);
    EXPECT_EQ(rates.connectionCount(), 0);
}

TEST_F(KvnMarketPriceServiceTest, AnOversizedAnswerIsCutOffAndFails) {
    market.pairs.body = KvnMarketServer::pairsBody(QJsonArray{KvnMarketServer::pair(0.0123, 1000)});
    market.pairs.body.append(QByteArray(1024 * 1024, ' '));
    const auto outcome = settle(make()->fetchPrice(fiat("USD"), false));
    EXPECT_FALSE(outcome.value);
    EXPECT_FALSE(outcome.error.isEmpty());
}

TEST(KvnMarketPriceParse, TheFirstPairThatPassesEveryTestGivesThePrice) {
    KvnMarketServer market;
    test::useMarket(market);
    const QJsonObject good = KvnMarketServer::pair(0.0123, 50000);
    const auto with = [&](const char* key, QJsonValue value) {
        QJsonObject o = good;
        o.insert(QLatin1String(key), value);
        return o;
    };
    QJsonObject lowerCased = good;
    lowerCased.insert(QStringLiteral("pairAddress"), test::kKvnPair.toLower());
    struct Case {
        const char* what;
        QByteArray body;
        std::optional<double> price;
        const char* error;
    };
    const Case cases[] = {
        {"zero liquidity skipped", KvnMarketServer::pairsBody({KvnMarketServer::pair(0.5, 0), KvnMarketServer::pair(0.0123, 9)}), 0.0123, ""},
        {"numbers as JSON numbers", KvnMarketServer::pairsBody({with("priceUsd", 0.25)}), 0.25, ""},
        {"addresses compared in lower case", KvnMarketServer::pairsBody({lowerCased}), 0.0123, ""},
        {"wrong base token", KvnMarketServer::pairsBody({KvnMarketServer::pair(0.1, 9, test::kWbnbToken)}), std::nullopt, "No valid KVN/USD market quote"},
        {"other chain", KvnMarketServer::pairsBody({with("chainId", "ethereum")}), std::nullopt, "No valid KVN/USD market quote"},
        {"other exchange", KvnMarketServer::pairsBody({with("dexId", "other")}), std::nullopt, "No valid KVN/USD market quote"},
        {"price not a number", KvnMarketServer::pairsBody({with("priceUsd", "soon"), with("priceUsd", QJsonArray{1})}), std::nullopt, "No valid KVN/USD market quote"},
        {"negative price", KvnMarketServer::pairsBody({with("priceUsd", "-1")}), std::nullopt, "No valid KVN/USD market quote"},
        {"infinite price", KvnMarketServer::pairsBody({with("priceUsd", "inf")}), std::nullopt, "No valid KVN/USD market quote"},
        {"liquidity not an object", KvnMarketServer::pairsBody({with("liquidity", 5)}), std::nullopt, "No valid KVN/USD market quote"},
        {"element not an object", KvnMarketServer::pairsBody({QJsonValue(3), good}), 0.0123, ""},
        {"empty list", KvnMarketServer::pairsBody({}), std::nullopt, "No valid KVN/USD market quote"},
        {"pairs not a list", R"({"pairs":{"a":1}})", std::nullopt, "Missing KVN market pair"},
        {"pairs null", R"({"pairs":null})", std::nullopt, "Missing KVN market pair"},
        {"document a list", R"([1,2])", std::nullopt, "Missing KVN market pair"},
        {"not JSON", "<html>", std::nullopt, "Missing KVN market pair"},
    };
    for (const Case& c : cases) {
        std::optional<double> price;
        QString error;
        try {
            price = KvnMarketPriceService::parseUsdPrice(QString::fromUtf8(c.body));
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(price, c.price) << c.what;
        EXPECT_EQ(error, QString::fromLatin1(c.error)) << c.what;
    }
}

TEST(KvnMarketPriceSupports, OnlyTheProductTokenOnBnbSmartChain) {
    KvnMarketServer market;
    test::useMarket(market);
    const auto token = [](const QString& contract, std::optional<int> chainId, std::optional<QString> tag) {
        Erc20Token::Args args;
        args.contractAddress = contract;
        args.decimal = 18;
        args.name = QStringLiteral("KVN");
        args.symbol = QStringLiteral("KVN");
        args.chainId = chainId;
        args.tag = std::move(tag);
        return std::make_shared<Erc20Token>(std::move(args));
    };
    struct Case {
        const char* what;
        CryptoCurrency::Ptr currency;
        bool supported;
    };
    const Case cases[] = {
        {"chain 56", token(test::kKvnToken, 56, std::nullopt), true},
        {"lower-case contract", token(test::kKvnToken.toLower(), 56, std::nullopt), true},
        {"no chain id, tag bsc", token(test::kKvnToken, std::nullopt, QStringLiteral("bsc")), true},
        {"no chain id, no tag", token(test::kKvnToken, std::nullopt, std::nullopt), false},
        {"chain 1", token(test::kKvnToken, 1, QStringLiteral("BSC")), false},
        {"another contract", token(test::kWbnbToken, 56, std::nullopt), false},
        {"a coin", CryptoCurrency::fromString(QStringLiteral("BNB")), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KvnMarketPriceService::supports(*c.currency), c.supported) << c.what;
}

} // namespace
} // namespace qv
