#include "ui/new/settings/settings_routes.h"

#include "app_core/app_store.h"
#include "auth/auth_service.h"
#include "settings/settings_store.h"
#include "ui/new/settings/seed_flow_pages.h"

namespace qv {

std::vector<RouteEntry> newSettingsRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    const RouteMaker preSeed = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        // The wallet just made is the current one when the route is built.
        const std::shared_ptr<WalletBase> wallet = registry.get<AppStore>()->wallet.get();
        const WalletType type = wallet ? wallet->type() : WalletType::none;
        PageRoute route = handleRouteWithPlatformAwareness(
            [type](QWidget* parent) { return new newui::PreSeedPage(type, parent); });
        route.onBackRequest = [] { return false; };
        return route;
    };
    const RouteMaker disclaimer = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        return handleRouteWithPlatformAwareness([&registry](QWidget* parent) {
            return new newui::ShowKeysDisclaimerPage(registry.get<AuthService>(),
                                                     registry.get<SettingsStore>(), parent);
        });
    };
    return {
        {QStringLiteral("/pre_seed_page"), K::standard, F::none, preSeed},
        {QStringLiteral("/show_keys_disclaimer"), K::standard, F::none, disclaimer},
    };
}

} // namespace qv
