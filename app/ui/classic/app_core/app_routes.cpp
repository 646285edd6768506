#include "ui/classic/app_core/app_routes.h"

#include "ui/classic/app_core/app_modules.h"

namespace qv {

std::vector<RouteEntry> appCoreRoutes() {
    // An empty box of zero width and height.
    const RouteMaker emptyNoRoute = [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
        return handleRouteWithPlatformAwareness([](QWidget* parent) {
            auto* box = new QWidget(parent);
            box->setFixedSize(0, 0);
            return box;
        });
    };
    return {{QStringLiteral("/empty_no_route"), PageRouteKind::standard, route_flags::none, emptyNoRoute}};
}

const RouteTable& appRouteTable() {
    static const RouteTable table(serviceRegistry(), appRoutes());
    return table;
}

PageRoute createRoute(const RouteSettings& settings) {
    return appRouteTable().createRoute(settings);
}

} // namespace qv
