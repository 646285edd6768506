#include "ui/classic/wallet_list/wallet_list_routes.h"

#include "ui/classic/wallet_list/wallet_edit_page.h"
#include "ui/classic/wallet_list/wallet_list_page.h"

namespace qv {

std::vector<RouteEntry> walletListRoutes() {
    namespace F = route_flags;
    const RouteMaker list = [](const RouteSettings& settings, ServiceRegistry& registry, const RouteTable&) {
        const std::optional<OnWalletLoaded> onWalletLoaded =
            route_args::optional<OnWalletLoaded>(settings.arguments);
        return handleRouteWithPlatformAwareness(
            [&registry, onWalletLoaded](QWidget* parent) {
                return new WalletListPage(registry.get<WalletListViewModel>(), registry.get<AuthService>(),
                                          onWalletLoaded, parent);
            },
            true);
    };
    const RouteMaker edit = [](const RouteSettings& settings, ServiceRegistry& registry, const RouteTable&) {
        const WalletEditPageArguments given = route_args::as<WalletEditPageArguments>(settings.arguments);
        return handleRouteWithPlatformAwareness(
            [&registry, given](QWidget* parent) {
                WalletEditPageArguments arguments = given;
                arguments.editViewModel = registry.get<WalletEditViewModel>();
                NewWalletArguments forNameCheck;
                forNameCheck.type = given.editingWallet.type;
                arguments.walletNewVM = registry.get<WalletNewVM>(forNameCheck);
                arguments.authService = registry.get<AuthService>();
                return new WalletEditPage(std::move(arguments), parent);
            },
            true);
    };
    return {
        {QStringLiteral("/view_model.wallet_list"), PageRouteKind::standard, F::fullscreen, list},
        {QStringLiteral("/walletEdit"), PageRouteKind::standard, F::fullscreen, edit},
    };
}

} // namespace qv
