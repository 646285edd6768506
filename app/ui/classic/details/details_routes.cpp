#include "ui/classic/details/details_routes.h"

#include "ui/classic/details/detail_page_routes.h"
#include "ui/classic/details/deuro_routes.h"
#include "ui/classic/details/fullscreen_qr_page.h"
#include "ui/classic/details/nft_routes.h"
#include "ui/classic/details/token_settings_routes.h"

namespace qv {

std::vector<RouteEntry> detailsRoutes() {
    const RouteMaker fullscreenQr = [](const RouteSettings& settings, ServiceRegistry&, const RouteTable&) {
        const QrViewData data = route_args::as<QrViewData>(settings.arguments);
        return handleRouteWithPlatformAwareness(
            [data](QWidget* parent) { return new FullscreenQRPage(data, parent); });
    };
    std::vector<RouteEntry> routes{
        {QStringLiteral("/fullscreen_qr"), PageRouteKind::standard, route_flags::none, fullscreenQr}};
    for (RouteEntry& entry : detailPageRoutes())
        routes.push_back(std::move(entry));
    for (RouteEntry& entry : tokenSettingsRoutes())
        routes.push_back(std::move(entry));
    for (RouteEntry& entry : nftRoutes())
        routes.push_back(std::move(entry));
    for (RouteEntry& entry : deuroRoutes())
        routes.push_back(std::move(entry));
    return routes;
}

} // namespace qv
