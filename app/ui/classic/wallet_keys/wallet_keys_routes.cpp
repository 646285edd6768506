#include "ui/classic/wallet_keys/wallet_keys_routes.h"

#include "ui/classic/wallet_keys/wallet_keys_page.h"

namespace qv {

std::vector<RouteEntry> walletKeysRoutes() {
    const RouteMaker showKeys = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        return handleRouteWithPlatformAwareness([&registry](QWidget* parent) {
            return new WalletKeysPage(registry.get<WalletKeysViewModel>(), parent);
        });
    };
    return {{QStringLiteral("/show_keys"), PageRouteKind::standard, route_flags::none, showKeys}};
}

} // namespace qv
