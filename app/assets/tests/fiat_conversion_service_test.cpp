#include "assets/fiat_conversion_service.h"

#include "core/erc20_token.h"
#include "core_services/qova_tor_instance.h"
#include "settings/fiat_currency.h"

#include "price_service/fake_price_service.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "socks5/fake_socks5_server.h"
#include "started_tor.h"
#include "test_certificate.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakePriceService;
using test::runTask;

const QString kOnionHost = QStringLiteral("ratesxyz.onion");
const QString kProductContract = QStringLiteral("0x00000000000000000000000000000000000c0de1");

const FiatCurrency* usd() {
    return &FiatCurrency::usd();
}
const FiatCurrency* eur() {
    return &FiatCurrency::deserialize(QStringLiteral("EUR"));
}

std::shared_ptr<Erc20Token> token(const QString& contract, std::optional<int> chainId,
                                  std::optional<QString> tag = std::nullopt,
                                  const QString& symbol = QStringLiteral("KVN")) {
    Erc20Token::Args args;
    args.contractAddress = contract;
    args.decimal = 18;
    args.name = symbol;
    args.symbol = symbol;
    args.chainId = chainId;
    args.tag = std::move(tag);
    return std::make_shared<Erc20Token>(std::move(args));
}

CryptoCurrency::Ptr titled(const QString& title) {
    CryptoCurrency::Fields fields;
    fields.title = title;
    fields.name = title.toLower();
    fields.decimals = 18;
    return std::make_shared<CryptoCurrency>(std::move(fields));
}

// The product token's price service, counting what it is asked; a failure when told to.
class CountingKvnSource : public KvnPriceSource {
public:
    QCoro::Task<double> fetchPrice(const FiatCurrency* fiat, bool) override {
        asked << fiat->title();
        if (fail)
            throw std::runtime_error("no quote");
        co_return fiat == &FiatCurrency::usd() ? 0.5 : 0.45;
    }
    QStringList asked;
    bool fail = false;
};

class FiatConversionServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        rates.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
    }

    std::shared_ptr<FiatConversionService> make(std::shared_ptr<KvnPriceSource> source) {
        auto client = std::make_shared<PriceApiClient>([this] {
            return PriceServiceConfig{QStringLiteral("127.0.0.1:") + QString::number(rates.port()),
                                      kOnionHost, QStringLiteral("test-key")};
        });
        return std::make_shared<FiatConversionService>(
            FiatConversionService::Sources{client, std::move(source), [] { return kProductContract; }});
    }
    QString askedBase(qsizetype i = 0) const {
        return QUrlQuery(QUrl(QString::fromUtf8(rates.requests.at(i).target)).query())
            .queryItemValue(QStringLiteral("base"));
    }

    FakePriceService rates;
};

TEST_F(FiatConversionServiceTest, EveryFaultyAnswerIsZeroAndNoneForThePriceSource) {
    const auto service = make(nullptr);
    FiatConversionPriceSource source(service);
    const CryptoCurrency::Ptr btc = CryptoCurrency::fromString(QStringLiteral("BTC"));
    const struct {
        FakePriceService::Answer answer;
        std::optional<double> price;
    } cases[] = {
        {FakePriceService::Answer::series, 151.2},
        {FakePriceService::Answer::severalPrices, 151.2}, // the first member
        {FakePriceService::Answer::serverError, std::nullopt},
        {FakePriceService::Answer::notJson, std::nullopt},
        {FakePriceService::Answer::noResults, std::nullopt},
        {FakePriceService::Answer::resultsNotAnObject, std::nullopt},
        {FakePriceService::Answer::priceNotANumber, std::nullopt},
        {FakePriceService::Answer::oversized, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        rates.answer = c.answer;
        const qsizetype before = rates.requests.size();
        EXPECT_DOUBLE_EQ(runTask(service->fetchPrice(btc, usd(), false)), c.price.value_or(0.0));
        EXPECT_EQ(runTask(source.fetchPrice(btc, usd(), false)), c.price);
        if (c.answer != FakePriceService::Answer::oversized) { // an oversized answer may be cut off unread
            EXPECT_EQ(rates.requests.size(), before + 2);
        }
    }
    EXPECT_EQ(askedBase(), QStringLiteral("crypto.BTC"));
}

TEST_F(FiatConversionServiceTest, TheNativeShareIsAskedAsTheShareAndOnlyInCapitals) {
    const auto service = make(nullptr);
    rates.latestPrice = 12.5;
    const struct {
        CryptoCurrency::Ptr currency;
        const char* base;
    } cases[] = {
        {CryptoCurrency::deserialize(100), "crypto.DEPS"}, // the table's NDEPS
        {titled(QStringLiteral("NDEPS")), "crypto.DEPS"},  {titled(QStringLiteral("ndeps")), "crypto.ndeps"},
        {titled(QStringLiteral("NDeps")), "crypto.NDeps"}, {CryptoCurrency::deserialize(101), "crypto.DEPS"},
    };
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].base);
        EXPECT_DOUBLE_EQ(runTask(service->fetchPrice(cases[i].currency, eur(), false)), 12.5);
        ASSERT_EQ(rates.requests.size(), i + 1);
        EXPECT_EQ(askedBase(i), QString::fromLatin1(cases[i].base));
        EXPECT_EQ(QUrl(QString::fromUtf8(rates.requests.at(i).target)).query(),
                  QStringLiteral("base=%1&quote=fiat.EUR").arg(QString::fromLatin1(cases[i].base)));
    }
}

TEST_F(FiatConversionServiceTest, TheProductTokenNeverReachesTheRates) {
    const auto kvn = std::make_shared<CountingKvnSource>();
    const auto withSource = make(kvn);
    const auto withoutSource = make(nullptr);
    const std::shared_ptr<Erc20Token> onChain = token(kProductContract.toUpper().replace("0X", "0x"), 56);
    const std::shared_ptr<Erc20Token> byTag = token(kProductContract, std::nullopt, QStringLiteral("bsc"));

    EXPECT_DOUBLE_EQ(runTask(withSource->fetchPrice(onChain, usd(), false)), 0.5);
    EXPECT_DOUBLE_EQ(runTask(withSource->fetchPrice(byTag, eur(), true)), 0.45);
    EXPECT_EQ(kvn->asked, (QStringList{QStringLiteral("USD"), QStringLiteral("EUR")}));
    kvn->fail = true;
    EXPECT_DOUBLE_EQ(runTask(withSource->fetchPrice(onChain, usd(), false)), 0.0);
    EXPECT_EQ(runTask(FiatConversionPriceSource(withSource).fetchPrice(onChain, usd(), false)), std::nullopt);
    EXPECT_DOUBLE_EQ(runTask(withoutSource->fetchPrice(onChain, usd(), false)), 0.0);
    EXPECT_DOUBLE_EQ(runTask(withoutSource->fetchPrice(byTag, eur(), false)), 0.0);
    EXPECT_EQ(rates.connectionCount(), 0);

    // The same contract elsewhere is an ordinary token, asked of the rates.
    for (const auto& other :
         {token(kProductContract, 1), token(kProductContract, std::nullopt, QStringLiteral("ETH"))})
        runTask(withSource->fetchPrice(other, usd(), false));
    EXPECT_EQ(kvn->asked.size(), 4); // the two above and the two failed ones
    ASSERT_EQ(rates.requests.size(), 2);
    EXPECT_EQ(askedBase(), QStringLiteral("evm.") + kProductContract);
}

TEST_F(FiatConversionServiceTest, WithoutTheServicesHostNothingIsAskedAndNoPriceIsKnown) {
    const QString host = QStringLiteral("127.0.0.1:") + QString::number(rates.port());
    const struct {
        const char* name;
        PriceServiceConfig config;
        bool torOnly;
    } cases[] = {
        {"nothing set", PriceServiceConfig{}, false},
        {"only the key", PriceServiceConfig{QString(), kOnionHost, QStringLiteral("test-key")}, false},
        {"Tor only without the onion host", PriceServiceConfig{host, QString(), QStringLiteral("test-key")}, true},
    };
    const CryptoCurrency::Ptr btc = CryptoCurrency::fromString(QStringLiteral("BTC"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = std::make_shared<PriceApiClient>([&c] { return c.config; });
        const auto service = std::make_shared<FiatConversionService>(
            FiatConversionService::Sources{client, nullptr, [] { return kProductContract; }});
        EXPECT_DOUBLE_EQ(runTask(service->fetchPrice(btc, usd(), c.torOnly)), 0.0);
        EXPECT_EQ(runTask(service->fetchPriceOrNone(btc, usd(), c.torOnly)), std::nullopt);
    }
    EXPECT_EQ(rates.connectionCount(), 0);
}

TEST_F(FiatConversionServiceTest, TorOnlyAsksTheOnionHostThroughSocksAndAFailureThereIsZero) {
    FakePriceService onion; // plain HTTP, as an onion service is asked
    onion.latestPrice = 97.25;
    test::FakeSocks5Server socks;
    socks.route(kOnionHost, onion.port());
    const auto previousTor = sharedTorInstance();
    setSharedTorInstance(std::make_shared<test::StartedTor>(socks.port()));
    const auto service = make(nullptr);
    const CryptoCurrency::Ptr xmr = CryptoCurrency::fromString(QStringLiteral("XMR"));

    const double price = runTask(service->fetchPrice(xmr, usd(), true));
    onion.answer = FakePriceService::Answer::serverError;
    const double failed = runTask(service->fetchPrice(xmr, usd(), true));
    setSharedTorInstance(previousTor);

    EXPECT_DOUBLE_EQ(price, 97.25);
    EXPECT_DOUBLE_EQ(failed, 0.0);
    EXPECT_EQ(rates.connectionCount(), 0);
    ASSERT_EQ(socks.requests.size(), 2);
    EXPECT_EQ(socks.requests.first().host, kOnionHost);
    EXPECT_EQ(socks.requests.first().port, 80);
    ASSERT_EQ(onion.requests.size(), 2);
    EXPECT_EQ(onion.requests.first().target, QByteArray("/v3/rates?base=crypto.XMR&quote=fiat.USD"));
    EXPECT_EQ(onion.requests.first().headers.value("x-api-key"), QByteArray("test-key"));
}

} // namespace
} // namespace qv
