#include "ui/new/accounts/accounts_routes.h"

#include "app_core/exception_handler.h"
#include "dashboard/accounts/wallet_account_list_view_model.h"
#include "dashboard/dashboard_view_model.h"
#include "send/wallet_account_edit_or_create_view_model.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/new/accounts/accounts_education.h"
#include "ui/new/accounts/card_customizer.h"
#include "ui/new/accounts/wallet_accounts_page.h"
#include "ui/new/home/home_services.h"

#include <QPointer>

namespace qv {

namespace {

QWidget* makeAccountsPage(ServiceRegistry& registry, const std::shared_ptr<DashboardViewModel>& dashboard,
                          QWidget* parent) {
    std::shared_ptr<WalletAccountListViewModel> list = dashboard->accountListViewModel.get();
    if (!list)
        list = registry.get<WalletAccountListViewModel>();
    return new newui::WalletAccountsPage(list, registry.get<WalletAccountEditOrCreateViewModel>(), dashboard,
                                         registry, parent);
}

} // namespace

AppModule newAccountsModule() {
    AppModule module;
    module.name = "ui/new/accounts";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry* registry = &setup.registry();
        registerPage(*registry, QStringLiteral("WalletAccountsPage"),
                     [registry](const std::any& arguments, QWidget* parent) {
                         return makeAccountsPage(
                             *registry, route_args::as<std::shared_ptr<DashboardViewModel>>(arguments),
                             parent);
                     });
        registerPage(
            *registry, QStringLiteral("AccountsPromo"), [](const std::any& arguments, QWidget* parent) {
                const auto args = route_args::as<AccountsPromoArguments>(arguments);
                // The promotion opens the accounts after the education, every time, once the gate lets it.
                auto* promo = new newui::AccountsPromo(args.settings, args.walletTypeName, {}, parent);
                QPointer<newui::AccountsPromo> self(promo);
                promo->setOnTap([self, args] {
                    if (!self || (args.checkReadyToManage && !args.checkReadyToManage()))
                        return;
                    newui::AccountEducationPage::show(self, args.settings, [self, open = args.openAccounts] {
                        if (self && open)
                            open();
                    });
                });
                return promo;
            });
        registry->registerSingleton(std::make_shared<CardCustomizerLauncher>(CardCustomizerLauncher{
            [registry](QWidget* context, std::shared_ptr<DashboardViewModel> dashboard,
                       std::optional<AccountListItem> account, bool lightningMode) -> QCoro::Task<bool> {
                newui::CardCustomizerOptions options;
                options.lightningMode = lightningMode;
                return newui::CardCustomizer::show(std::move(account), context, std::move(dashboard),
                                                   *registry, options);
            }}));
    };
    return module;
}

std::vector<RouteEntry> newAccountsRoutes() {
    const RouteMaker accounts = [](const RouteSettings& settings, ServiceRegistry& registry,
                                   const RouteTable&) {
        const auto dashboard = route_args::as<std::shared_ptr<DashboardViewModel>>(settings.arguments);
        PageRoute route = handleRouteWithPlatformAwareness([&registry, dashboard](QWidget* parent) {
            return makeAccountsPage(registry, dashboard, parent);
        });
        route.surface = true;
        return route;
    };
    return {{QStringLiteral("/wallet_accounts_page"), PageRouteKind::sliding, route_flags::none, accounts}};
}

} // namespace qv
