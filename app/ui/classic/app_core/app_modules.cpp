#include "ui/classic/app_core/app_modules.h"

#include "ui/classic/address_book/address_book_routes.h"
#include "ui/classic/app_core/app_routes.h"
#include "ui/classic/auth/auth_routes.h"
#include "ui/classic/backup/backup_routes.h"
#include "ui/classic/corvane/corvane_module.h"
#include "ui/classic/corvane/corvane_routes.h"
#include "ui/classic/details/details_routes.h"
#include "ui/classic/details/nft_routes.h"
#include "ui/classic/dev/dev_routes.h"
#include "ui/classic/hardware/hardware_routes.h"
#include "ui/classic/giftcards/giftcard_routes.h"
#include "ui/classic/new_wallet/groups/wallet_group_routes.h"
#include "ui/classic/new_wallet/new_wallet_routes.h"
#include "ui/classic/rescan/rescan_routes.h"
#include "ui/classic/restore/restore_routes.h"
#include "ui/classic/seed/seed_routes.h"
#include "ui/classic/settings/nodes/node_pages_module.h"
#include "ui/classic/settings/connection_pages_module.h"
#include "ui/classic/settings/settings_pages_module.h"
#include "ui/classic/wallet_keys/wallet_keys_routes.h"
#include "ui/classic/wallet_list/wallet_list_routes.h"
#include "ui/new/accounts/accounts_routes.h"
#include "ui/new/bridge/bridge_module.h"
#include "ui/new/buy_sell/buy_sell_module.h"
#include "ui/new/charts/charts_module.h"
#include "ui/new/home/assets_history/home_assets_history_module.h"
#include "ui/new/hardware/hardware_sheets_routes.h"
#include "ui/new/home/home_routes.h"
#include "ui/new/lightning/lightning_routes.h"
#include "ui/new/receive/receive_routes.h"
#include "ui/new/send/scan_routes.h"
#include "ui/new/send/send_page_routes.h"
#include "ui/new/settings/settings_routes.h"
#include "ui/new/swap/swap_routes.h"
#include "ui/new/wallet_connect/wallet_connect_pages_module.h"
#include "ui/new/wallet_connect/wallet_connect_sheets_module.h"

#include "assets/assets_registrations.h"
#include "auth/auth_registrations.h"
#include "buy/view_model/buy_registrations.h"
#include "corvane/market/kvn_market_registrations.h"
#include "core/link_opener.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"
#include "dashboard/dashboard_registrations.h"
#include "dev/dev_registrations.h"
#include "exchange/swap/exchange_swap_registrations.h"
#include "giftcards/giftcards_registrations.h"
#include "giftcards_buy/giftcards_buy_registrations.h"
#include "hardware/trezor_connect/trezor_connect_module.h"
#include "hardware/view_models/hardware_view_models_module.h"
#include "lifecycle/backup/backup_registrations.h"
#include "lifecycle/lifecycle_registrations.h"
#include "send/send_registrations.h"
#include "ui/classic/kit/web_image.h"
#include "web3/web3_registrations.h"

#include <QDesktopServices>

namespace qv {

namespace {

// The window's own services: the loader through which the widget kit fetches web images, over the proxy
// layer and blocked while the built-in Tor is on, and the platform's browser for the outside pages.
AppModule windowServicesModule() {
    AppModule module;
    module.name = "ui/classic/app_core";
    module.registerServices = [](RegistrySetup& setup) {
        setup.registry().registerSingleton<kit::WebImageLoader>(std::make_shared<kit::ProxyWebImageLoader>(
            ProxyWrapper::instance(), [] { return sharedTorInstance(); }));
        setup.registry().registerSingleton(
            std::make_shared<LinkOpener>(LinkOpener{[](const QUrl& url) { return QDesktopServices::openUrl(url); }}));
    };
    return module;
}

// The bridge pages, each over view models the registry makes: a new flow model for every amount page,
// the history, and the details of one transfer seen from a wallet.
AppModule bridgePagesModule() {
    AppModule module;
    module.name = "ui/new/bridge";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry* registry = &setup.registry();
        BridgeViewModelMakers makers;
        makers.bridge = [registry] { return registry->get<BridgeViewModelInterface>(); };
        makers.history = [registry] { return registry->get<BridgeHistoryViewModelInterface>(); };
        makers.details = [registry](const BridgeTransfer& transfer, const QString& walletId) {
            return registry->get<BridgeDetailsViewModelInterface>(transfer, walletId);
        };
        registerBridgePages(*registry, std::move(makers));
    };
    return module;
}

// The buy and sell pages, each amount page over a view model the registry makes for its parameters.
AppModule buySellPagesModule() {
    AppModule module;
    module.name = "ui/new/buy_sell";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry* registry = &setup.registry();
        newBuySellModule([registry](const newui::NewBuySellParams& params) {
            return registry->get<BuySellViewModelInterface>(params.mode, params.currency);
        }).registerServices(setup);
    };
    return module;
}

struct WindowModule {
    AppModule (*services)();             // none for a module that registers nothing
    std::vector<RouteEntry> (*routes)(); // none for a module without pages
};

const WindowModule kWindowModules[] = {
    {lifecycleModule, nullptr},
    {trezorconnect::trezorConnectModule, nullptr},
    {hardwareViewModelsModule, nullptr},
    {authModule, nullptr},
    {nullptr, authRoutes},
    {backup::backupModule, backupRoutes},
    {settingsPagesModule, settingsPageRoutes},
    {connectionPagesModule, connectionPageRoutes},
    {nodePagesModule, nodePagesRoutes},
    {nullptr, newWalletRoutes},
    {corvaneModule, corvaneRoutes},
    {nullptr, walletGroupRoutes},
    {nullptr, seedRoutes},
    {nullptr, newSettingsRoutes},
    {newReceiveModule, newReceiveRoutes},
    {newLightningModule, newLightningRoutes},
    {buyModule, nullptr},
    {giftCardsModule, nullptr},
    {giftCardsBuyModule, nullptr},
    {giftCardPagesModule, giftCardRoutes},
    {dashboardModule, nullptr},
    {assetsModule, nullptr},
    {kvnMarketModule, nullptr},
    {web3Module, nullptr},
    {bridgePagesModule, newBridgeRoutes},
    {newHomeModule, newHomeRoutes},
    {newWalletConnectSheetsModule, nullptr},
    {newWalletConnectPagesModule, newWalletConnectRoutes},
    {chartsModule, nullptr},
    {newAccountsModule, newAccountsRoutes},
    {[] { return newui::homeAssetsHistoryModule(&appRouteTable); }, nullptr},
    {nullptr, restoreRoutes},
    {nullptr, hardwareRoutes},
    {newHardwareModule, newHardwareRoutes},
    {nullptr, walletListRoutes},
    {nullptr, addressBookRoutes},
    {nullptr, walletKeysRoutes},
    {nullptr, detailsRoutes},
    {nftPagesModule, nullptr},
    {nullptr, rescanRoutes},
    {sendModule, nullptr},
    {newScanModule, nullptr},
    {newSendModule, newSendRoutes},
    {exchangeSwapModule, nullptr},
    {newSwapModule, newSwapRoutes},
    {buySellPagesModule, newBuySellRoutes},
    {devModule, devRoutes},
    {windowServicesModule, appCoreRoutes},
};

} // namespace

std::vector<AppModule> windowModules() {
    std::vector<AppModule> modules;
    for (const WindowModule& module : kWindowModules) {
        if (module.services)
            modules.push_back(module.services());
    }
    return modules;
}

std::vector<RouteEntry> appRoutes() {
    std::vector<RouteEntry> routes;
    for (const WindowModule& module : kWindowModules) {
        if (!module.routes)
            continue;
        std::vector<RouteEntry> own = module.routes();
        routes.insert(routes.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
    return routes;
}

} // namespace qv
