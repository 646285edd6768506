#include "ui/classic/routing/page_route.h"

namespace qv {

PageRoute handleRouteWithPlatformAwareness(PageBuilder builder, bool fullscreenDialog,
                                           std::optional<RouteSettings> settings) {
    PageRoute route;
    route.kind = PageRouteKind::standard;
    route.fullscreenDialog = fullscreenDialog;
    route.builder = std::move(builder);
    if (settings) {
        route.name = settings->name;
        route.arguments = settings->arguments;
    }
    return route;
}

namespace route_args {

void wrongType(const std::type_info& want, const std::type_info& given) {
    throw RouteArgumentError(QStringLiteral("route argument must be %1, not %2")
                                 .arg(typeDisplayName(want), typeDisplayName(given))
                                 .toStdString());
}

} // namespace route_args

} // namespace qv
