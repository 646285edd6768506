#include "corvane/market/kvn_market_registrations.h"

#include "corvane/market/kvn_market_price_service.h"
#include "corvane/market/tests/kvn_market_test_support.h"

#include "app_core/registry_setup.h"
#include "assets/assets_registrations.h"
#include "assets/fiat_conversion_service.h"
#include "core/erc20_token.h"
#include "dashboard/price_api_client.h"
#include "settings/fiat_currency.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "price_service/fake_price_service.h"
#include "qstring_printer.h"
#include "test_certificate.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::KvnMarketServer;
using test::settle;

// The product token as a BNB Smart Chain balance names it.
CryptoCurrency::Ptr kvnBalance() {
    Erc20Token::Args args;
    args.contractAddress = test::kKvnToken.toLower();
    args.decimal = 18;
    args.name = QStringLiteral("Corvane");
    args.symbol = QStringLiteral("KVN");
    args.chainId = 56;
    return std::make_shared<Erc20Token>(std::move(args));
}

class KvnMarketRegistrationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::useMarket(market);
        market.pairs.body = KvnMarketServer::pairsBody(QJsonArray{KvnMarketServer::pair(0.0123, 1000)});
        rates.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        rates.latestPrice = 0.92;
        // The product token is one of the chain's built-in tokens only when the build names its contract.
        registerEvmProxy();
        evmchain::EvmEndpoints endpoints = endpointsBefore;
        endpoints.kvnContract = test::kKvnToken;
        evmchain::EvmEndpoints::replace(endpoints);
    }
    void TearDown() override { evmchain::EvmEndpoints::replace(endpointsBefore); }

    // The registry as the window fills it: the price API client, the assets and, when asked, the market.
    void fill(bool withMarket) {
        registry.registerSingleton(std::make_shared<PriceApiClient>([this] {
            return PriceServiceConfig{QStringLiteral("127.0.0.1:") + QString::number(rates.port()),
                                      QStringLiteral("ratesxyz.onion"), QStringLiteral("test-key")};
        }));
        RegistrySetup setup{registry};
        assetsModule().registerServices(setup);
        if (withMarket)
            kvnMarketModule().registerServices(setup);
    }
    double fiatPrice(const char* code) {
        const auto outcome = settle(registry.get<FiatConversionService>()->fetchPrice(
            kvnBalance(), &FiatCurrency::deserialize(QString::fromLatin1(code)), false));
        return outcome.value.value_or(-1.0);
    }

    const evmchain::EvmEndpoints endpointsBefore = evmchain::EvmEndpoints::current();
    KvnMarketServer market;
    test::FakePriceService rates;
    ServiceRegistry registry;
};

TEST_F(KvnMarketRegistrationsTest, TheFiatPricesOfTheTokenComeFromOneSharedMarketServiceAndItsCache) {
    fill(true);
    EXPECT_DOUBLE_EQ(fiatPrice("USD"), 0.0123);
    EXPECT_DOUBLE_EQ(fiatPrice("EUR"), 0.0123 * 0.92);
    // The pair API is asked once within the cache age; the euro goes through the price API's dollar rate.
    EXPECT_EQ(market.requests.size(), 1);
    EXPECT_EQ(rates.requests.size(), 1);
    // The market tab's service is the same one: its lookup is the cached one.
    EXPECT_EQ(settle(registry.get<KvnMarketPriceService>()->fetchPrice(&FiatCurrency::usd(), false)).value, 0.0123);
    EXPECT_EQ(market.requests.size(), 1);
}

TEST_F(KvnMarketRegistrationsTest, WithoutTheMarketModuleTheTokenIsPricedZeroWithoutARequest) {
    fill(false);
    EXPECT_DOUBLE_EQ(fiatPrice("USD"), 0.0);
    EXPECT_FALSE(registry.isRegistered<KvnPriceSource>());
    EXPECT_EQ(market.requests.size(), 0);
}

} // namespace
} // namespace qv
