#include "ui/classic/new_wallet/groups/wallet_group_routes.h"

#include "ui/classic/new_wallet/groups/wallet_group_pages.h"

namespace qv {

std::vector<RouteEntry> walletGroupRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    const RouteMaker description = [](const RouteSettings& settings, ServiceRegistry& registry,
                                      const RouteTable&) {
        const WalletType type = route_args::as<WalletType>(settings.arguments);
        return handleRouteWithPlatformAwareness([&registry, type](QWidget* parent) {
            return new WalletGroupDescriptionPage(type, registry.get<ThemeStore>(), parent);
        });
    };
    const RouteMaker display = [](const RouteSettings& settings, ServiceRegistry& registry,
                                  const RouteTable&) {
        const WalletType type = route_args::as<WalletType>(settings.arguments);
        // The view model is made with the route, so its lists are ready when the page is first drawn.
        auto viewModel = registry.get<WalletGroupsDisplayViewModel>(type);
        return handleRouteWithPlatformAwareness([viewModel, type](QWidget* parent) {
            return new WalletGroupsDisplayPage(viewModel, type, parent);
        });
    };
    const RouteMaker existingSeed = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        return handleRouteWithPlatformAwareness([&registry](QWidget* parent) {
            return new WalletGroupExistingSeedDescriptionPage(registry.get<ThemeStore>(), parent);
        });
    };
    return {
        {QStringLiteral("/wallet_group_description"), K::standard, F::none, description},
        {QStringLiteral("/wallet_groups_display_page"), K::standard, F::atCreation, display},
        {QStringLiteral("/wallet_group_existing_seed_description_page"), K::standard, F::none, existingSeed},
    };
}

} // namespace qv
