#include "ui/classic/dashboard/dashboard_routes.h"

#include "ui/classic/dashboard/dashboard_stand_in_page.h"

namespace qv {

std::vector<RouteEntry> dashboardRoutes() {
    const RouteMaker dashboard = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        return handleRouteWithPlatformAwareness([&registry](QWidget* parent) {
            return new DashboardStandInPage(registry.get<AppStore>(), registry.get<AuthService>(), parent);
        });
    };
    return {{QStringLiteral("/dashboard"), PageRouteKind::sliding,
             route_flags::named | route_flags::keepsArguments, dashboard}};
}

} // namespace qv
