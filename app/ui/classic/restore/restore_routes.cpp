#include "ui/classic/restore/restore_routes.h"

#include "ui/classic/restore/restore_options_page.h"
#include "ui/classic/restore/wallet_restore_choose_derivation_page.h"

namespace qv {

std::vector<RouteEntry> restoreRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    const RouteMaker options = [](const RouteSettings& settings, ServiceRegistry&, const RouteTable&) {
        const bool fromWelcome = route_args::optional<bool>(settings.arguments).value_or(false);
        return handleRouteWithPlatformAwareness(
            [fromWelcome](QWidget* parent) { return new RestoreOptionsPage(fromWelcome, parent); });
    };
    const RouteMaker chooseDerivation = [](const RouteSettings& settings, ServiceRegistry& registry,
                                           const RouteTable&) {
        const auto infos = route_args::optional<QList<DerivationInfo>>(settings.arguments);
        return handleRouteWithPlatformAwareness([&registry, infos](QWidget* parent) {
            return new WalletRestoreChooseDerivationPage(
                registry.get<WalletRestoreChooseDerivationViewModel>(infos.value_or(QList<DerivationInfo>{})),
                parent);
        });
    };
    return {
        {QStringLiteral("/restore_options"), K::standard, F::none, options},
        {QStringLiteral("/restore_wallet_choose_derivation"), K::standard, F::none, chooseDerivation},
    };
}

} // namespace qv
