// The swap module's registrations over the stored trades' clients: the Exolix client gets the send
// module's Lightning-address resolver, asked here of a loopback pay service through a fake Tor.
#include "exchange/swap/exchange_swap_registrations.h"

#include "app_core/registry_setup.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"
#include "core_services/service_registry.h"
#include "exchange/provider/stored_trade_clients.h"

#include "payment_services/fake_payment_services.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "socks5/fake_socks5_server.h"
#include "started_tor.h"
#include "swap_providers/fake_exolix.h"
#include "test_certificate.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;

const QString lightningHost = QStringLiteral("pay.lightning.test");
// A BOLT11 invoice without amount (its checksum holds).
const QString invoiceText = QStringLiteral("lnbc1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskg9c3szv");

const test::TestCertificate& payServiceCertificate() {
    static const test::TestCertificate made = [] {
        test::TestCertificate c = test::makeSelfSignedCertificate(lightningHost);
        test::FakeHttpServer::trustInThisProcess(c.certificate);
        return c;
    }();
    return made;
}

class ExchangeSwapRegistrationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousTor = sharedTorInstance();
        m_previousTimeout = ProxyWrapper::socksConnectTimeout();
        m_previousEndpoints = ExchangeEndpoints::current();
        ProxyWrapper::setSocksConnectTimeout(60s);
        setSharedTorInstance(std::make_shared<test::StartedTor>(socks.port()));
        payService.useTls(payServiceCertificate().certificate, payServiceCertificate().key);
        exolix.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        socks.route(lightningHost, payService.port());
        socks.route(QStringLiteral("127.0.0.1"), exolix.port());
        ExchangeEndpoints endpoints = ExchangeEndpoints::current();
        endpoints.exolixHost = exolix.url();
        ExchangeEndpoints::replace(endpoints);
        // What the dashboard module registers: the stored trades' clients, without a resolver.
        registerStoredTradeClients(*factory, endpoints, nullptr);
        registry.registerSingleton(factory);
    }
    void TearDown() override {
        ExchangeEndpoints::replace(m_previousEndpoints);
        setSharedTorInstance(m_previousTor);
        ProxyWrapper::setSocksConnectTimeout(m_previousTimeout);
    }
    // The payout address Exolix was sent for a trade to `payout`.
    QString sentPayout(const QString& payout) {
        const std::shared_ptr<ExchangeProvider> client = factory->clientFor(ExchangeProviderDescription::exolix());
        EXPECT_NE(client, nullptr);
        if (!client)
            return {};
        TradeRequest request;
        request.fromCurrency = CryptoCurrency::deserialize(currency_raw::xmr);
        request.toCurrency = CryptoCurrency::deserialize(currency_raw::btcln);
        request.toAddress = payout;
        request.refundAddress = QStringLiteral("4refund");
        request.fromAmount = QStringLiteral("1");
        request.toAmount = QStringLiteral("0.001");
        const int before = static_cast<int>(exolix.requests.size());
        test::runTask(client->createTrade(request, false, false));
        EXPECT_EQ(static_cast<int>(exolix.requests.size()), before + 1);
        if (exolix.requests.isEmpty())
            return {};
        return QJsonDocument::fromJson(exolix.requests.last().body)
            .object()
            .value(QStringLiteral("withdrawalAddress"))
            .toString();
    }

    test::FakeSocks5Server socks;
    test::FakeLnurlPayService payService{lightningHost};
    test::FakeExolix exolix;
    ServiceRegistry registry;
    std::shared_ptr<ExchangeProviderFactory> factory = std::make_shared<ExchangeProviderFactory>();

private:
    QovaTorInstancePtr m_previousTor;
    std::chrono::milliseconds m_previousTimeout{};
    ExchangeEndpoints m_previousEndpoints;
};

// Once the swap module is set up, a Lightning address as Exolix payout is resolved at its pay service
// before the trade is created and goes as the invoice; one whose service gives no invoice goes as it is.
TEST_F(ExchangeSwapRegistrationsTest, TheExolixClientSendsALightningAddressAsItsInvoice) {
    payService.invoice = invoiceText;
    const QString address = QStringLiteral("satoshi@") + lightningHost;
    // Before, the address went out as it is.
    EXPECT_EQ(sentPayout(address), address);
    EXPECT_TRUE(payService.requests.isEmpty());

    RegistrySetup setup(registry);
    exchangeSwapModule().registerServices(setup);
    EXPECT_EQ(sentPayout(address), invoiceText);
    ASSERT_EQ(payService.requests.size(), 2);
    EXPECT_EQ(payService.requests[0].path, QStringLiteral("/.well-known/lnurlp/satoshi"));

    payService.wellKnownOverride = qMakePair(404, QByteArray("{}"));
    EXPECT_EQ(sentPayout(address), address);
    EXPECT_EQ(payService.requests.size(), 3);
}

} // namespace
} // namespace qv
