#include "ui/new/home/home_routes.h"

#include "app_core/app_store.h"
#include "auth/auth_service.h"
#include "dashboard/dashboard_view_model.h"
#include "settings/settings_store.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/new/home/new_dashboard.h"
#include "ui/new/home/new_home_page.h"

namespace qv {

AppModule newHomeModule() {
    AppModule module;
    module.name = "ui/new/home";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        registerPage(registry, QStringLiteral("NewDashboard"),
                     [](const std::any& arguments, QWidget* parent) {
                         return new newui::NewDashboard(route_args::as<HomeServices>(arguments), parent);
                     });
        registerPage(registry, QStringLiteral("NewHomePage"), [](const std::any& arguments, QWidget* parent) {
            return new newui::NewHomePage(route_args::as<HomeServices>(arguments), parent);
        });
    };
    return module;
}

std::vector<RouteEntry> newHomeRoutes() {
    const RouteMaker dashboard = [](const RouteSettings&, ServiceRegistry& registry,
                                    const RouteTable& table) {
        return handleRouteWithPlatformAwareness([&registry, &table](QWidget* parent) {
            HomeServices services;
            services.registry = &registry;
            services.routes = &table;
            services.appStore = registry.get<AppStore>();
            services.settings = registry.get<SettingsStore>();
            services.auth = registry.get<AuthService>();
            // One view model for the whole dashboard, made fresh with each opening of the route.
            services.dashboard = registry.get<DashboardViewModel>();
            return buildRegisteredPage(registry, QStringLiteral("NewDashboard"), services,
                                       QStringLiteral("/dashboard"), parent);
        });
    };
    return {{QStringLiteral("/dashboard"), PageRouteKind::sliding,
             route_flags::named | route_flags::keepsArguments, dashboard}};
}

} // namespace qv
