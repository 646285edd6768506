#include "ui/classic/dev/dev_routes.h"

#include "app_core/app_store.h"
#include "app_core/exception_handler.h"
#include "auth/auth_service.h"
#include "core/qova_exception.h"
#include "proxies/proxy_globals.h"
#include "ui/classic/dev/dev_auth_gate.h"
#include "ui/classic/dev/dev_log_pages.h"
#include "ui/classic/dev/dev_monero_pages.h"
#include "ui/classic/dev/dev_preferences_pages.h"
#include "ui/classic/dev/json_explorer.h"

namespace qv {

namespace {

std::shared_ptr<WalletBase> currentWallet(ServiceRegistry& registry) {
    return registry.get<AppStore>()->wallet.get();
}

// A page whose data could not be had: blank under its title, the failure with the global handler.
class BlankDevPage : public dev::DevPage {
public:
    BlankDevPage(QString title, QString key, QWidget* parent)
        : dev::DevPage(std::move(title), key, std::nullopt, parent) {}

protected:
    QWidget* body() override { return new QWidget; }
};

QWidget* orBlank(const QString& title, const QString& key, QWidget* parent,
                 const std::function<QWidget*()>& make) {
    try {
        return make();
    } catch (...) {
        ExceptionHandler::report(std::current_exception());
        return new BlankDevPage(title, key, parent);
    }
}

} // namespace

std::vector<RouteEntry> devRoutes() {
    using K = PageRouteKind;
    namespace F = route_flags;
    const RouteMaker sharedPreferences = [](const RouteSettings&, ServiceRegistry& registry,
                                            const RouteTable&) {
        std::shared_ptr<DevSharedPreferences> vm = registry.get<DevSharedPreferences>();
        return handleRouteWithPlatformAwareness(
            [vm](QWidget* parent) { return new DevSharedPreferencesPage(vm, parent); });
    };
    const RouteMaker securePreferences = [](const RouteSettings&, ServiceRegistry& registry,
                                            const RouteTable&) {
        ServiceRegistry* reg = &registry;
        std::shared_ptr<AuthService> auth = registry.get<AuthService>();
        return handleRouteWithPlatformAwareness([reg, auth](QWidget* parent) {
            return new DevAuthGate(
                QStringLiteral("[dev] secure preferences"), QStringLiteral("dev_secure_preferences"), auth,
                [reg](QWidget* p) {
                    return new DevSecurePreferencesPage(reg->get<DevSecurePreferences>(), p);
                },
                parent);
        });
    };
    const RouteMaker backgroundSyncLogs = [](const RouteSettings&, ServiceRegistry& registry,
                                             const RouteTable&) {
        std::shared_ptr<BackgroundSyncLogsViewModel> vm = registry.get<BackgroundSyncLogsViewModel>();
        ExceptionHandler::runGuarded(vm->loadLogs());
        return handleRouteWithPlatformAwareness(
            [vm](QWidget* parent) { return new DevBackgroundSyncLogsPage(vm, parent); });
    };
    const RouteMaker socketHealthLogs = [](const RouteSettings&, ServiceRegistry& registry,
                                           const RouteTable&) {
        std::shared_ptr<SocketHealthLogsViewModel> vm = registry.get<SocketHealthLogsViewModel>();
        vm->loadLogs();
        std::shared_ptr<AppStore> store = registry.get<AppStore>();
        return handleRouteWithPlatformAwareness([vm, store](QWidget* parent) {
            return new DevSocketHealthLogsPage(
                vm, [store] { return store->wallet.get(); }, parent);
        });
    };
    const RouteMaker exchangeProviderLogs = [](const RouteSettings&, ServiceRegistry& registry,
                                               const RouteTable&) {
        std::shared_ptr<ExchangeProviderLogsViewModel> vm = registry.get<ExchangeProviderLogsViewModel>();
        vm->loadLogs();
        return handleRouteWithPlatformAwareness(
            [vm](QWidget* parent) { return new DevExchangeProviderLogsPage(vm, parent); });
    };
    const RouteMaker networkRequests = [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
        return handleRouteWithPlatformAwareness([](QWidget* parent) {
            return new DevNetworkRequests(std::make_shared<NetworkRequestsViewModel>(), parent);
        });
    };
    const RouteMaker qrTools = [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
        return handleRouteWithPlatformAwareness(
            [](QWidget* parent) { return new DevQRToolsPage(std::make_shared<QRToolsViewModel>(), parent); });
    };
    const RouteMaker moneroBackgroundSync = [](const RouteSettings&, ServiceRegistry& registry,
                                               const RouteTable&) {
        ServiceRegistry* reg = &registry;
        std::shared_ptr<AuthService> auth = registry.get<AuthService>();
        return handleRouteWithPlatformAwareness([reg, auth](QWidget* parent) {
            return new DevAuthGate(
                QStringLiteral("[dev] xmr background sync"), QStringLiteral("dev_monero_background_sync"),
                auth,
                [reg](QWidget* p) {
                    return new DevMoneroBackgroundSyncPage(reg->get<DevMoneroBackgroundSync>(), p);
                },
                parent);
        });
    };
    const RouteMaker callProfiler = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        std::shared_ptr<WalletBase> wallet = currentWallet(registry);
        const WalletType type = wallet ? wallet->type() : WalletType::none;
        return handleRouteWithPlatformAwareness([type](QWidget* parent) {
            const QString title = QStringLiteral("[dev] xmr call profiler");
            return orBlank(title, QStringLiteral("dev_monero_call_profiler_page"), parent, [&]() -> QWidget* {
                if (!monero())
                    throw QovaException(QStringLiteral("Unknown wallet type"));
                return new DevMoneroCallProfilerPage(type, monero(), parent);
            });
        });
    };
    const RouteMaker walletCache = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        std::shared_ptr<WalletBase> wallet = currentWallet(registry);
        return handleRouteWithPlatformAwareness([wallet](QWidget* parent) {
            const QString title = QStringLiteral("Wallet Cache");
            return orBlank(title, QStringLiteral("dev_json_explorer_page"), parent, [&]() -> QWidget* {
                if (!wallet || !monero())
                    throw QovaException(QStringLiteral("Unknown wallet type"));
                return new JsonExplorerPage(moneroWalletCache(*wallet, *monero()), title,
                                            JsonCopyServices::platform(), parent);
            });
        });
    };
    return {
        {QStringLiteral("/dev/shared_preferences"), K::standard, F::none, sharedPreferences},
        {QStringLiteral("/dev/secure_preferences"), K::standard, F::none, securePreferences},
        {QStringLiteral("/dev/background_sync_logs"), K::standard, F::atCreation, backgroundSyncLogs},
        {QStringLiteral("/dev/socket_health_logs"), K::sliding, F::atCreation, socketHealthLogs},
        {QStringLiteral("/dev/exchange_provider_logs"), K::standard, F::atCreation, exchangeProviderLogs},
        {QStringLiteral("/dev/network_requests"), K::standard, F::none, networkRequests},
        {QStringLiteral("/dev/qr_tools"), K::standard, F::none, qrTools},
        {QStringLiteral("/dev/monero_background_sync"), K::standard, F::none, moneroBackgroundSync},
        {QStringLiteral("/dev/monero_call_profiler"), K::standard, F::none, callProfiler},
        {QStringLiteral("/dev/monero_wallet_cache_debug"), K::standard, F::none, walletCache},
    };
}

} // namespace qv
