#include "ui/classic/seed/seed_routes.h"

#include "lifecycle/wallet_seed_view_model.h"
#include "settings/theme_store.h"
#include "ui/classic/seed/seed_verification_page.h"
#include "ui/classic/seed/wallet_seed_page.h"

namespace qv {

std::vector<RouteEntry> seedRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    const RouteMaker seed = [](const RouteSettings& settings, ServiceRegistry& registry, const RouteTable&) {
        const bool isNewWalletFlow = route_args::as<bool>(settings.arguments);
        return handleRouteWithPlatformAwareness([&registry, isNewWalletFlow](QWidget* parent) {
            return new WalletSeedPage(registry.get<WalletSeedViewModel>(), isNewWalletFlow, parent);
        });
    };
    const RouteMaker verification = [](const RouteSettings& settings, ServiceRegistry& registry,
                                       const RouteTable&) {
        const bool isNewWalletFlow = route_args::as<bool>(settings.arguments);
        // A fresh view model per visit: every quiz asks new positions.
        return handleRouteWithPlatformAwareness(
            [&registry, isNewWalletFlow](QWidget* parent) {
                return new SeedVerificationPage(registry.get<WalletSeedViewModel>(), isNewWalletFlow,
                                                registry.get<ThemeStore>(), parent);
            },
            true);
    };
    return {
        {QStringLiteral("/seed"), K::standard, F::none, seed},
        {QStringLiteral("/wallet_seed_verification_page"), K::standard, F::fullscreen, verification},
    };
}

} // namespace qv
