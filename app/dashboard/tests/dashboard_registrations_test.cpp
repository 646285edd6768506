#include "dashboard/dashboard_registrations.h"

#include "app_core/app_store.h"
#include "core/app_database.h"
#include "core/payjoin_session.h"
#include "core/transaction_description.h"
#include "core_services/qova_tor_instance.h"
#include "dashboard/anonpay_details_view_model.h"
#include "dashboard/card_customizer_bloc.h"
#include "dashboard/charts_bloc.h"
#include "dashboard/csv_export_service.h"
#include "dashboard/order_details_view_model.h"
#include "dashboard/payjoin_details_view_model.h"
#include "dashboard/trade_details_view_model.h"
#include "dashboard/transaction_details_view_model.h"
#include "dashboard_test_proxies.h"
#include "exchange/exchange_endpoints.h"
#include "run_task.h"
#include "settings/preferences_key.h"
#include "settings/trocador_providers_view_model.h"
#include "socks5/fake_socks5_server.h"
#include "started_tor.h"
#include "stub_wallet.h"
#include "swap_providers/fake_trocador.h"

#include "dashboard/price_store.h"
#include <securestore/memory_secure_store.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

// The detail view models and the export as the pages get them: by type and parameters, one per ask.
class DashboardRegistrationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::registerDashboardProxies();
        openAppDatabase(dir.filePath(QStringLiteral("qova.db")));
        store.registerAdapter(std::make_shared<const TransactionDescriptionAdapter>());
        store.registerAdapter(std::make_shared<const PayjoinSessionAdapter>());
        store.registerAdapter(std::make_shared<const OrderAdapter>());
        RegistrySetupArgs a;
        a.boxes = RegistryBoxes{store.openBox("Contacts"),        store.openBox("TransactionDescriptions"),
                                store.openBox("Orders"),          store.openBox("Unspent"),
                                store.openBox("PayjoinSessions"), store.openBox("AnonpayInvoiceInfo")};
        a.secureStorage = std::make_shared<qvsecure::MemorySecureStore>();
        a.openPreferences = []() -> QCoro::Task<std::shared_ptr<qvprefs::Preferences>> {
            co_return std::shared_ptr<qvprefs::Preferences>(qvprefs::Preferences::inMemory());
        };
        a.modules = {dashboardModule()};
        test::runTask(setup.setup(a));
        // The invoice status goes to a closed loopback port, never to the service's own host.
        registry.get<qvprefs::Preferences>()->setString(PreferencesKey::anonPayHost,
                                                        QStringLiteral("http://127.0.0.1:9"));
    }
    void TearDown() override { closeAppDatabase(); }
    void openWallet() {
        auto wallet =
            std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("w"), WalletType::bitcoin),
                                               nullptr, WalletType::bitcoin, std::nullopt);
        auto appStore = registry.get<AppStore>();
        reactive::runInAction([&] { appStore->wallet.set(wallet); });
    }

    QTemporaryDir dir;
    qvbox::BoxStore store{dir.filePath(QStringLiteral("boxes")).toStdString()};
    ServiceRegistry registry;
    RegistrySetup setup{registry};
};

TEST_F(DashboardRegistrationsTest, EveryDetailViewModelAndTheExportComeAsFactories) {
    EXPECT_NE(registry.get<CsvExportService>(), registry.get<CsvExportService>());

    auto tx = std::make_shared<TransactionInfo>();
    tx->setId(QStringLiteral("t"));
    tx->setAmount(Money::zero(CryptoCurrency::deserialize(currency_raw::btc)));
    tx->setDirection(TransactionDirection::incoming);
    tx->setIsPending(false);
    tx->setDate(QDateTime::currentDateTime());
    // Without a current wallet there are no transaction details.
    EXPECT_ANY_THROW(registry.get<TransactionDetailsViewModel>(tx, true));
    openWallet();
    const auto details = registry.get<TransactionDetailsViewModel>(tx, true);
    EXPECT_TRUE(details->canReplaceByFee.get());
    EXPECT_FALSE(registry.get<TransactionDetailsViewModel>(tx)->canReplaceByFee.get());
    details->updateNote(QStringLiteral("kept"));
    EXPECT_EQ(registry.get<TransactionDetailsViewModel>(tx)->note(), QStringLiteral("kept"));

    Trade trade;
    trade.id = QStringLiteral("tr");
    trade.setProvider(ExchangeProviderDescription::morphToken());
    // A service that never has a client: no refresh (and no request to a service's own host).
    EXPECT_FALSE(registry.get<TradeDetailsViewModel>(trade)->timerActive());

    Order order;
    order.id = QStringLiteral("o");
    order.sourceRaw = 1;
    const auto orderDetails = registry.get<OrderDetailsViewModel>(order);
    EXPECT_EQ(orderDetails->orderProvider(), nullptr);
    EXPECT_TRUE(orderDetails->timerActive());
    orderDetails->cancel();

    PayjoinSession session;
    session.id = QStringLiteral("bitcoin_w");
    session.status = QStringLiteral("inProgress");
    session.inProgressSince = QDateTime::currentDateTime();
    setup.boxes().payjoinSessions->put(std::string("pj_recv_1"), qvbox::Value::object(session));
    EXPECT_EQ(registry.get<PayjoinDetailsViewModel>(QStringLiteral("pj_recv_1"))->items.get().size(), 2u);

    AnonpayInvoiceInfo invoice;
    invoice.invoiceId = QStringLiteral("i");
    invoice.status = QStringLiteral("new");
    const auto invoiceDetails = registry.get<AnonpayDetailsViewModel>(invoice);
    EXPECT_TRUE(invoiceDetails->timerActive());
    invoiceDetails->cancel();
}

TEST_F(DashboardRegistrationsTest, OnePriceStoreThatAsksNothingUntilItsHostIsSet) {
    const auto prices = registry.get<PriceStore>();
    EXPECT_EQ(prices, registry.get<PriceStore>());
    const auto points = test::runTask(
        prices->getPrices(&FiatCurrency::usd(), CryptoCurrency::fromString("BTC"), ChartRange::oneHour()));
    EXPECT_TRUE(points.isEmpty());
}

TEST_F(DashboardRegistrationsTest, AChartsStorePerPageThatWaitsForItsOpening) {
    const auto first = registry.get<ChartsBloc>();
    const auto second = registry.get<ChartsBloc>();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->appStore(), registry.get<AppStore>());
    EXPECT_EQ(first->state().kind, ChartsStateKind::initial);
    first->close();
    second->close();
}

TEST_F(DashboardRegistrationsTest, ACardCustomizerPerOpeningOverTheCurrentWallet) {
    CardCustomizerBlocParams params;
    params.lightningMode = true;
    params.canHide = false;
    EXPECT_ANY_THROW(registry.get<CardCustomizerBloc>(params));
    openWallet();
    const auto first = registry.get<CardCustomizerBloc>(params);
    const auto second = registry.get<CardCustomizerBloc>(params);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->lightningMode());
    EXPECT_FALSE(first->canHide());
    EXPECT_EQ(first->wallet(), registry.get<AppStore>()->wallet.get());
    EXPECT_EQ(first->state().kind, CardCustomizerStateKind::initial);
    EXPECT_EQ(first->state().accountIndex, -2);
    first->close();
    second->close();
}

TEST_F(DashboardRegistrationsTest, ATrocadorPartnerPageViewModelPerOpeningThatAsksTheAggregator) {
    // The aggregator of the build asked through Tor, whose SOCKS port sends its onion host to a fake.
    const QUrl onionApi(ExchangeEndpoints::defaults().trocadorOnionHost);
    test::FakeTrocador aggregator;
    aggregator.base = onionApi.path();
    test::FakeSocks5Server socks;
    socks.route(onionApi.host(), aggregator.port());
    const auto previousTor = sharedTorInstance();
    setSharedTorInstance(std::make_shared<test::StartedTor>(socks.port()));

    const auto first = registry.get<TrocadorProvidersViewModel>();
    const auto second = registry.get<TrocadorProvidersViewModel>();
    EXPECT_NE(first, second);
    QEventLoop loop;
    const auto settled = [](const std::shared_ptr<TrocadorProvidersViewModel>& vm) {
        return vm->fetchProvidersFuture.get() &&
               vm->fetchProvidersFuture.get()->state != TrocadorPartnerLoad::State::pending;
    };
    while (!settled(first) || !settled(second))
        loop.processEvents(QEventLoop::WaitForMoreEvents, 100);
    setSharedTorInstance(previousTor);

    EXPECT_EQ(first->fetchProvidersFuture.get()->state, TrocadorPartnerLoad::State::fulfilled)
        << first->fetchProvidersFuture.get()->error.toStdString();
    EXPECT_EQ(first->providerRatings.get().size(), 4u);
    EXPECT_TRUE(registry.get<SettingsStore>()->trocadorProviderStates.contains(QStringLiteral("Swapter")));
    ASSERT_EQ(aggregator.requests.size(), 2);
    EXPECT_TRUE(aggregator.requests.first().target.startsWith("/api/exchanges?api_key="));
    for (const auto& asked : socks.requests)
        EXPECT_EQ(asked.host, onionApi.host());
}

} // namespace
} // namespace qv
