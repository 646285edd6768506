#include "dashboard/dashboard_registrations.h"

#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "core_services/native_utils.h"
#include "core_services/xchacha20_file_utils.h"
#include "dashboard/accounts/account_list_factory.h"
#include "dashboard/anonpay_details_view_model.h"
#include "dashboard/balance_view_model.h"
#include "dashboard/card_customizer_bloc.h"
#include "dashboard/charts_bloc.h"
#include "dashboard/csv_export_service.h"
#include "dashboard/dashboard_view_model.h"
#include "dashboard/filter_stores.h"
#include "dashboard/history_stores.h"
#include "dashboard/order_details_view_model.h"
#include "dashboard/payjoin_details_view_model.h"
#include "dashboard/picker_recents_loader.h"
#include "dashboard/price_store.h"
#include "dashboard/trade_details_view_model.h"
#include "dashboard/trade_monitor.h"
#include "dashboard/transaction_details_view_model.h"
#include "exchange/anonpay_api.h"
#include "exchange/provider/stored_trade_clients.h"
#include "exchange/provider/trocador_exchange_provider.h"
#include "settings/preferences_key.h"
#include "settings/trocador_providers_view_model.h"

namespace qv {

AppModule dashboardModule() {
    AppModule module;
    module.name = "dashboard";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        const auto appStore = registry.get<AppStore>();
        const auto settings = registry.get<SettingsStore>();

        registry.registerSingleton(std::make_shared<TransactionFilterStore>(appStore));
        registry.registerSingleton(std::make_shared<TradeFilterStore>());
        registry.registerSingleton(std::make_shared<OrderFilterStore>());
        const auto trades = std::make_shared<TradesStore>(appStore);
        registry.registerSingleton(trades);
        // The swap services' clients register with the factory; trades of a service without one are
        // neither watched nor refreshed on their details page.
        const auto providers = std::make_shared<ExchangeProviderFactory>();
        registerStoredTradeClients(*providers, ExchangeEndpoints::current(), settings);
        registry.registerSingleton(providers);
        registry.registerSingleton(std::shared_ptr<ExchangeProviderClients>(providers));
        registry.registerSingleton(std::make_shared<TradeMonitor>(
            appStore, registry.get<qvprefs::Preferences>(), trades, providers));
        // The partner page's own aggregator client: it lists partners, so it needs neither the swap page's
        // partner switches nor its "Tor only" mode. Each opening makes a new one and fetches again.
        registry.registerFactory<TrocadorProvidersViewModel>([settings] {
            return std::make_shared<TrocadorProvidersViewModel>(*settings,
                                                                std::make_shared<TrocadorExchangeProvider>());
        });

        // The two single instances over a box move with the boxes that a restore reopens.
        const auto orders = std::make_shared<OrdersStore>(setup.boxes().orders, settings);
        registry.registerSingleton(orders);
        const auto invoices = std::make_shared<AnonpayTransactionsStore>(setup.boxes().anonpayInvoiceInfo);
        registry.registerSingleton(invoices);
        setup.followBoxes([orders, invoices](const RegistryBoxes& boxes) {
            orders->rebind(boxes.orders);
            invoices->rebind(boxes.anonpayInvoiceInfo);
        });

        // The asset picker's recents read the current "Orders" box.
        registry.registerFactory<PickerRecentsLoader>(
            [&setup] { return std::make_shared<PickerRecentsLoader>(setup.boxes().orders); });

        // Every asker gets its own store over the current box.
        registry.registerFactory<PayjoinTransactionsStore>(
            [&setup] { return std::make_shared<PayjoinTransactionsStore>(setup.boxes().payjoinSessions); });

        // Bound to the wallet current when asked for; fails when there is none.
        registry.registerFactory<BalanceViewModel>(
            [appStore, settings, fiat = registry.get<FiatConversionStore>()] {
                return std::make_shared<BalanceViewModel>(appStore, fiat, settings);
            });

        // Reads the notes of the descriptions box current at the time of the request.
        registry.registerFactory<CsvExportService>(
            [&setup] { return std::make_shared<CsvExportService>(setup.boxes().transactionDescriptions); });

        // The account lists of the wallet current when asked for.
        registry.registerFactory<WalletAccountListViewModel>(
            [appStore] { return makeWalletAccountListViewModel(appStore->wallet.get()); });
        registry.registerFactory<BitcoinAccountListViewModel>(
            [appStore] { return makeBitcoinAccountListViewModel(appStore->wallet.get()); });
        registry.registerFactory<MoneroAccountListViewModel>(
            [appStore] { return makeMoneroAccountListViewModel(appStore->wallet.get()); });

        // Every home page gets its own, bound to the wallet current when it asks (one must be).
        const auto syncDaemon = std::make_shared<SyncDaemon>(appMessenger());
        const auto permission = std::make_shared<NotificationPermission>();
        registry.registerFactory<DashboardViewModel>([&registry, appStore, settings, syncDaemon, permission] {
            DashboardServices s;
            s.accountListFactory = [&registry, appStore]() -> std::shared_ptr<WalletAccountListViewModel> {
                const auto w = appStore->wallet.get();
                return w && w->hasAccountsSupport() ? registry.get<WalletAccountListViewModel>() : nullptr;
            };
            s.anonpayTransactionsStore = registry.get<AnonpayTransactionsStore>();
            s.appStore = appStore;
            s.balanceViewModel = registry.get<BalanceViewModel>();
            s.keyService = registry.get<KeyService>();
            s.orderFilterStore = registry.get<OrderFilterStore>();
            s.ordersStore = registry.get<OrdersStore>();
            s.payjoinTransactionsStore = registry.get<PayjoinTransactionsStore>();
            s.settingsStore = settings;
            s.preferences = registry.get<qvprefs::Preferences>();
            s.tradeFilterStore = registry.get<TradeFilterStore>();
            s.tradeMonitor = registry.get<TradeMonitor>();
            s.tradesStore = registry.get<TradesStore>();
            s.transactionFilterStore = registry.get<TransactionFilterStore>();
            s.syncDaemon = syncDaemon;
            s.notificationPermission = permission;
            s.walletFiles = encryptionFileUtilsFor(false);
            return std::make_shared<DashboardViewModel>(std::move(s));
        });

        const auto preferences = registry.get<qvprefs::Preferences>();
        // One client for the charts and the fiat prices. Host, onion host and key are read at each request,
        // so a changed setting takes effect at once.
        registry.registerLazySingleton<PriceApiClient>([preferences] {
            return std::make_shared<PriceApiClient>([preferences] {
                const auto text = [&](const QString& key) {
                    return preferences->getString(key).value_or(QString());
                };
                return PriceServiceConfig{text(PreferencesKey::priceServiceHost),
                                          text(PreferencesKey::priceServiceOnionHost),
                                          text(PreferencesKey::priceServiceApiKey)};
            });
        });
        registry.registerLazySingleton<PriceStore>([&registry, settings] {
            return std::make_shared<PriceStore>(*settings, registry.get<PriceApiClient>());
        });
        // One per charts page; the page sends its opening event.
        registry.registerFactory<ChartsBloc>(
            [&registry, appStore] { return ChartsBloc::create(appStore, registry.get<PriceStore>()); });
        registry.registerFactory<AnonPayApi>([preferences] {
            return std::make_shared<AnonPayApi>([preferences] {
                return QUrl(
                    preferences->getString(PreferencesKey::anonPayHost).value_or(AnonPayApi::defaultHost()));
            });
        });

        // The detail view models: one per page, bound to the wallet current when asked for. The
        // browser, the swap clients and the order adapters are taken when registered.
        const auto opener = [&registry]() -> UrlOpener {
            return registry.isRegistered<LinkOpener>() ? registry.get<LinkOpener>()->open : UrlOpener();
        };
        const auto language = [settings] { return settings->languageCode.get(); };
        const auto currentWallet = [appStore] {
            std::shared_ptr<WalletBase> wallet = appStore->wallet.get();
            if (!wallet)
                throw std::logic_error("The details need a current wallet");
            return wallet;
        };
        registry.registerFactoryParam<CardCustomizerBloc, CardCustomizerBlocParams>(
            [currentWallet](std::optional<CardCustomizerBlocParams> params) {
                return CardCustomizerBloc::create(currentWallet(),
                                                  params.value_or(CardCustomizerBlocParams{}));
            });
        registry.registerFactoryParam<TransactionDetailsViewModel, std::shared_ptr<TransactionInfo>, bool>(
            [&setup, appStore, preferences, opener, currentWallet](
                std::optional<std::shared_ptr<TransactionInfo>> tx, std::optional<bool> canReplaceByFee) {
                if (!tx || !*tx)
                    throw std::invalid_argument("The transaction details need a transaction");
                TransactionDetailsViewModel::Options options;
                options.openUrl = opener();
                options.incrementalRelayFeeRate =
                    int(preferences->getInt(PreferencesKey::incrementalRelayFeeRate).value_or(1));
                return std::make_shared<TransactionDetailsViewModel>(
                    *tx, canReplaceByFee.value_or(false), appStore, currentWallet(),
                    setup.boxes().transactionDescriptions, std::move(options));
            });
        registry.registerFactoryParam<TradeDetailsViewModel, Trade>([&registry, opener,
                                                                     language](std::optional<Trade> trade) {
            if (!trade)
                throw std::invalid_argument("The trade details need a trade");
            TradeDetailsViewModel::Options options;
            options.openUrl = opener();
            options.languageCode = language();
            const auto clients = registry.isRegistered<ExchangeProviderClients>()
                                     ? registry.get<ExchangeProviderClients>()
                                     : nullptr;
            return std::make_shared<TradeDetailsViewModel>(std::move(*trade), clients, std::move(options));
        });
        registry.registerFactoryParam<OrderDetailsViewModel, Order>(
            [&registry, &setup, opener, language, currentWallet](std::optional<Order> order) {
                if (!order)
                    throw std::invalid_argument("The order details need an order");
                OrderDetailsViewModel::Options options;
                options.openUrl = opener();
                options.languageCode = language();
                const auto adapters = registry.isRegistered<OrderProviderAdapters>()
                                          ? registry.get<OrderProviderAdapters>()
                                          : nullptr;
                return std::make_shared<OrderDetailsViewModel>(std::move(*order), setup.boxes().orders,
                                                               currentWallet(), adapters, std::move(options));
            });
        registry.registerFactoryParam<PayjoinDetailsViewModel, QString, std::shared_ptr<TransactionInfo>>(
            [&setup, appStore, opener, language](std::optional<QString> sessionId,
                                                 std::optional<std::shared_ptr<TransactionInfo>> tx) {
                if (!sessionId)
                    throw std::invalid_argument("The payjoin details need a session id");
                PayjoinDetailsViewModel::Options options;
                options.openUrl = opener();
                options.languageCode = language();
                const std::shared_ptr<WalletBase> wallet = appStore->wallet.get();
                options.testnet = wallet && wallet->isTestnet();
                return std::make_shared<PayjoinDetailsViewModel>(
                    *sessionId, tx.value_or(nullptr), setup.boxes().payjoinSessions, std::move(options));
            });
        registry.registerFactoryParam<AnonpayDetailsViewModel, AnonpayInvoiceInfo>(
            [&registry, opener, language](std::optional<AnonpayInvoiceInfo> invoice) {
                if (!invoice)
                    throw std::invalid_argument("The invoice details need an invoice");
                AnonpayDetailsViewModel::Options options;
                options.openUrl = opener();
                options.languageCode = language();
                return std::make_shared<AnonpayDetailsViewModel>(registry.get<AnonPayApi>(),
                                                                 std::move(*invoice), std::move(options));
            });
    };
    return module;
}

} // namespace qv
