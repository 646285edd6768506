#include "ui/classic/details/token_settings_routes.h"

#include "assets/home_settings_view_model.h"
#include "ui/classic/details/edit_token_page.h"
#include "ui/classic/details/home_settings_page.h"

namespace qv {

namespace {

// The editor is handed the page's view of the token list, or the view model itself.
std::shared_ptr<TokenSettingsModel> tokenSettingsArgument(const std::any& arguments) {
    const RouteMap map = route_args::as<RouteMap>(arguments);
    const std::any value = map.value(QStringLiteral("homeSettingsViewModel"));
    if (const auto* model = std::any_cast<std::shared_ptr<TokenSettingsModel>>(&value); model && *model)
        return *model;
    if (const auto* vm = std::any_cast<std::shared_ptr<HomeSettingsViewModel>>(&value); vm && *vm)
        return tokenSettingsOf(*vm);
    throw RouteArgumentError("\"/edit_token\" needs the token list view model");
}

} // namespace

std::vector<RouteEntry> tokenSettingsRoutes() {
    const RouteMaker homeSettings = [](const RouteSettings& settings, ServiceRegistry& registry,
                                       const RouteTable&) {
        const auto balances = route_args::as<std::shared_ptr<BalanceViewModel>>(settings.arguments);
        return handleRouteWithPlatformAwareness([&registry, balances](QWidget* parent) {
            return new HomeSettingsPage(tokenSettingsOf(registry.get<HomeSettingsViewModel>(balances)),
                                        parent);
        });
    };
    const RouteMaker editToken = [](const RouteSettings& settings, ServiceRegistry&, const RouteTable&) {
        const std::shared_ptr<TokenSettingsModel> model = tokenSettingsArgument(settings.arguments);
        const CryptoCurrency::Ptr token =
            route_args::mapValue<CryptoCurrency::Ptr>(settings.arguments, QStringLiteral("token"))
                .value_or(nullptr);
        const std::optional<QString> address =
            route_args::mapValue<QString>(settings.arguments, QStringLiteral("contractAddress"));
        return handleRouteWithPlatformAwareness(
            [model, token, address](QWidget* parent) {
                return new EditTokenPage(model, token, address, parent);
            },
            false, RouteSettings{QStringLiteral("/edit_token"), settings.arguments});
    };
    return {
        {QStringLiteral("/home_settings"), PageRouteKind::standard, route_flags::none, homeSettings},
        {QStringLiteral("/edit_token"), PageRouteKind::standard, route_flags::none, editToken},
    };
}

} // namespace qv
