#include "ui/classic/rescan/rescan_routes.h"

#include "ui/classic/rescan/rescan_page.h"

namespace qv {

std::vector<RouteEntry> rescanRoutes() {
    const RouteMaker rescan = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        // Made with the route: the wallet to rescan is the one current when the page was asked for.
        std::shared_ptr<RescanViewModel> viewModel = registry.get<RescanViewModel>();
        return handleRouteWithPlatformAwareness(
            [viewModel](QWidget* parent) { return new RescanPage(viewModel, parent); });
    };
    return {{QStringLiteral("/rescan"), PageRouteKind::standard, route_flags::atCreation, rescan}};
}

} // namespace qv
