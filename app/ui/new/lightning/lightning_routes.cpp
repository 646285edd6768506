#include "ui/new/lightning/lightning_routes.h"

#include "app_core/app_store.h"
#include "settings/preferences_key.h"
#include "settings/theme_store.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/new/lightning/lightning_username_page.h"

#include <prefs/preferences.h>

namespace qv {

namespace {

newui::LightningUsernamePage* makePage(ServiceRegistry& registry, const std::any& arguments,
                                       QWidget* parent) {
    const auto* flag = std::any_cast<bool>(&arguments);
    return new newui::LightningUsernamePage(flag && *flag, registry.get<ThemeStore>(),
                                            registry.get<LightningUsernameBloc>(), parent);
}

} // namespace

AppModule newLightningModule() {
    AppModule module;
    module.name = "ui/new/lightning";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        // For the wallet current when asked for, which the page keeps as long as it lives.
        registry.registerFactory<LightningUsernameBloc>([&registry] {
            const std::shared_ptr<WalletBase> wallet = registry.get<AppStore>()->wallet.get();
            if (!wallet)
                throw std::logic_error("the Lightning user name needs a current wallet");
            const QString domain = registry.get<qvprefs::Preferences>()
                                       ->getString(PreferencesKey::lightningAddressDomain)
                                       .value_or(QString::fromLatin1(kDefaultLightningAddressDomain));
            return LightningUsernameBloc::create(wallet, domain);
        });
        registerPage(registry, QStringLiteral("LightningUsernamePage"),
                     [&registry](const std::any& arguments, QWidget* parent) {
                         return makePage(registry, arguments, parent);
                     });
    };
    return module;
}

std::vector<RouteEntry> newLightningRoutes() {
    const RouteMaker page = [](const RouteSettings& settings, ServiceRegistry& registry, const RouteTable&) {
        const std::any arguments = settings.arguments;
        PageRoute route = handleRouteWithPlatformAwareness(
            [&registry, arguments](QWidget* parent) { return makePage(registry, arguments, parent); });
        route.surface = true;
        return route;
    };
    return {{QStringLiteral("/lightning_username_page"), PageRouteKind::standard, route_flags::none, page}};
}

} // namespace qv
