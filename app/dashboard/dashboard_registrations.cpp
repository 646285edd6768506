#include "dashboard/dashboard_registrations.h"

#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "dashboard/balance_view_model.h"
#include "dashboard/csv_export_service.h"
#include "dashboard/filter_stores.h"
#include "dashboard/history_stores.h"
#include "exchange/anonpay_api.h"
#include "settings/preferences_key.h"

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
        registry.registerSingleton(std::make_shared<TradesStore>(appStore));

        // The two single instances over a box move with the boxes that a restore reopens.
        const auto orders = std::make_shared<OrdersStore>(setup.boxes().orders, settings);
        registry.registerSingleton(orders);
        const auto invoices = std::make_shared<AnonpayTransactionsStore>(setup.boxes().anonpayInvoiceInfo);
        registry.registerSingleton(invoices);
        setup.followBoxes([orders, invoices](const RegistryBoxes& boxes) {
            orders->rebind(boxes.orders);
            invoices->rebind(boxes.anonpayInvoiceInfo);
        });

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

        const auto preferences = registry.get<qvprefs::Preferences>();
        registry.registerFactory<AnonPayApi>([preferences] {
            return std::make_shared<AnonPayApi>([preferences] {
                return QUrl(
                    preferences->getString(PreferencesKey::anonPayHost).value_or(AnonPayApi::defaultHost()));
            });
        });
    };
    return module;
}

} // namespace qv
