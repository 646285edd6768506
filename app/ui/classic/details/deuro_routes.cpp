#include "ui/classic/details/deuro_routes.h"

#include "core/link_opener.h"
#include "ui/classic/details/deuro_savings_page.h"

namespace qv {

std::vector<RouteEntry> deuroRoutes() {
    const RouteMaker savings = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        const std::shared_ptr<DEuroViewModel> viewModel = registry.get<DEuroViewModel>();
        DEuroSavingsPage::Links links;
        // The project's site is a build setting; empty, the page offers no link to it.
        links.site = QUrl(QStringLiteral(QV_DEURO_SITE));
        if (registry.isRegistered<LinkOpener>())
            links.open = registry.get<LinkOpener>()->open;
        return handleRouteWithPlatformAwareness(
            [viewModel, links](QWidget* parent) { return new DEuroSavingsPage(viewModel, links, parent); });
    };
    return {{QString::fromLatin1(DEuroSavingsPage::kRoute), PageRouteKind::standard, route_flags::atCreation,
             savings}};
}

} // namespace qv
