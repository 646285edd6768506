#include "ui/new/receive/receive_routes.h"

#include "send/coin_control/unspent_coins_list_view_model.h"
#include "ui/new/receive/coin_control_page.h"

#include <memory>

namespace qv {

std::vector<RouteEntry> newReceiveRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    const RouteMaker coinControl = [](const RouteSettings& settings, ServiceRegistry& registry,
                                      const RouteTable&) {
        const bool selection =
            !route_args::optional<newui::CoinControlPageArgs>(settings.arguments).has_value();
        const auto viewModel = registry.get<UnspentCoinsListViewModel>(UnspentCoinType::any);
        // The guard asks the page that the builder made.
        const auto page = std::make_shared<QPointer<newui::NewCoinControlPage>>();
        PageRoute route = handleRouteWithPlatformAwareness([viewModel, selection, page](QWidget* parent) {
            auto* made = new newui::NewCoinControlPage(viewModel, selection, parent);
            *page = made;
            return made;
        });
        route.surface = true;
        route.onBackRequest = [page] { return !*page || (*page)->requestLeave(); };
        return route;
    };
    return {
        {QStringLiteral("/unspent_coins_list"), K::standard, F::none, coinControl},
    };
}

} // namespace qv
