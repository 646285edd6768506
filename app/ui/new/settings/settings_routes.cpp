#include "ui/new/settings/settings_routes.h"

#include "app_core/app_store.h"
#include "auth/auth_service.h"
#include "settings/settings_store.h"
#include "ui/new/settings/about_page.h"
#include "ui/new/settings/seed_flow_pages.h"

#ifndef QV_WEBSITE_URL
#error "QV_WEBSITE_URL must name the product's official web site"
#endif

namespace qv {

QUrl officialWebsite() {
    // Always the secure address of the site's root, whatever else the setting carries.
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QUrl(QStringLiteral(QV_WEBSITE_URL)).host());
    return url;
}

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
    const RouteMaker about = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        const QString version = registry.get<SettingsStore>()->appVersion();
        return handleRouteWithPlatformAwareness([version](QWidget* parent) {
            return new newui::AboutPage(version, officialWebsite(), {}, {}, parent);
        });
    };
    return {
        {QStringLiteral("/about_page"), K::standard, F::none, about},
        {QStringLiteral("/pre_seed_page"), K::standard, F::none, preSeed},
        {QStringLiteral("/show_keys_disclaimer"), K::standard, F::none, disclaimer},
    };
}

} // namespace qv
