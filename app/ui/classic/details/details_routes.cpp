#include "ui/classic/details/details_routes.h"

#include "ui/classic/details/fullscreen_qr_page.h"

namespace qv {

std::vector<RouteEntry> detailsRoutes() {
    const RouteMaker fullscreenQr = [](const RouteSettings& settings, ServiceRegistry&, const RouteTable&) {
        const QrViewData data = route_args::as<QrViewData>(settings.arguments);
        return handleRouteWithPlatformAwareness(
            [data](QWidget* parent) { return new FullscreenQRPage(data, parent); });
    };
    return {{QStringLiteral("/fullscreen_qr"), PageRouteKind::standard, route_flags::none, fullscreenQr}};
}

} // namespace qv
