#include "ui/classic/new_wallet/new_wallet_routes.h"

#include "lifecycle/wallet_new_vm.h"
#include "settings/advanced_privacy_settings_view_model.h"
#include "settings/node_create_or_edit_view_model.h"
#include "settings/seed_settings_view_model.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/new_wallet/advanced_privacy_settings_page.h"
#include "ui/classic/new_wallet/new_wallet_page.h"
#include "ui/classic/new_wallet/new_wallet_type_page.h"

namespace qv {

namespace {

AdvancedPrivacySettingsArguments advancedArguments(const std::any& arguments) {
    using route_args::mapValue;
    AdvancedPrivacySettingsArguments out;
    const std::optional<WalletType> type = mapValue<WalletType>(arguments, QStringLiteral("type"));
    const std::optional<bool> useTestnet = mapValue<bool>(arguments, QStringLiteral("useTestnet"));
    auto toggle =
        mapValue<std::function<void(std::optional<bool>)>>(arguments, QStringLiteral("toggleTestnet"));
    if (!type || !useTestnet || !toggle)
        throw RouteArgumentError(
            "\"/advanced_privacy_settings\" needs \"type\", \"useTestnet\" and \"toggleTestnet\"");
    out.type = *type;
    out.useTestnet = *useTestnet;
    out.toggleTestnet = std::move(*toggle);
    out.isFromRestore = mapValue<bool>(arguments, QStringLiteral("isFromRestore")).value_or(false);
    out.isChildWallet = mapValue<bool>(arguments, QStringLiteral("isChildWallet")).value_or(false);
    out.zcashNetwork = mapValue<int>(arguments, QStringLiteral("zcashNetwork")).value_or(0);
    if (auto set = mapValue<std::function<void(int)>>(arguments, QStringLiteral("setZcashNetwork")))
        out.setZcashNetwork = std::move(*set);
    return out;
}

} // namespace

std::vector<RouteEntry> newWalletRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    const RouteMaker fromWelcome = [](const RouteSettings&, ServiceRegistry&, const RouteTable& table) {
        const QList<WalletType> types = availableWalletTypes();
        if (types.size() == 1)
            return table.createRoute(
                {QStringLiteral("/new_wallet"), NewWalletArguments{types.first(), std::nullopt, false}});
        return table.createRoute({QStringLiteral("/new_wallet_type"), {}});
    };
    const RouteMaker typePage = [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
        return handleRouteWithPlatformAwareness([](QWidget* parent) {
            NewWalletTypeArguments arguments;
            arguments.isCreate = true;
            arguments.onTypeSelected = [](QWidget* context, WalletType type) {
                pushFrom(context, QStringLiteral("/new_wallet"),
                         NewWalletArguments{type, std::nullopt, false});
            };
            return new NewWalletTypePage(std::move(arguments), parent);
        });
    };
    const RouteMaker newWallet = [](const RouteSettings& settings, ServiceRegistry& registry,
                                    const RouteTable&) {
        const NewWalletArguments arguments = route_args::as<NewWalletArguments>(settings.arguments);
        // Made with the route, like the page's view models are.
        std::shared_ptr<WalletNewVM> viewModel = registry.get<WalletNewVM>(arguments);
        std::shared_ptr<SeedSettingsViewModel> seeds = registry.get<SeedSettingsViewModel>();
        return handleRouteWithPlatformAwareness([viewModel, seeds, arguments](QWidget* parent) {
            return new NewWalletPage(viewModel, seeds, arguments.isChildWallet,
                                     QStringLiteral("assets/illustrations/wallet-new.svg"), parent);
        });
    };
    const RouteMaker advanced = [](const RouteSettings& settings, ServiceRegistry& registry,
                                   const RouteTable&) {
        AdvancedPrivacySettingsArguments arguments = advancedArguments(settings.arguments);
        auto privacy = registry.get<AdvancedPrivacySettingsViewModel>(arguments.type);
        auto node = registry.get<NodeCreateOrEditViewModel>(
            NodeCreateOrEditArguments{arguments.type, false, nullptr});
        auto seeds = registry.get<SeedSettingsViewModel>();
        return handleRouteWithPlatformAwareness([privacy, node, seeds, arguments](QWidget* parent) {
            return new AdvancedPrivacySettingsPage(privacy, node, seeds, arguments, parent);
        });
    };
    return {
        {QStringLiteral("/new_wallet_from_welcome"), K::standard, F::redirect, fromWelcome},
        {QStringLiteral("/new_wallet_type"), K::standard, F::none, typePage},
        // Argument: NewWalletArguments.
        {QStringLiteral("/new_wallet"), K::standard, F::atCreation, newWallet},
        // Argument: a RouteMap with "type", "useTestnet" and "toggleTestnet" and the optional entries.
        {QStringLiteral("/advanced_privacy_settings"), K::standard, F::atCreation, advanced},
    };
}

} // namespace qv
