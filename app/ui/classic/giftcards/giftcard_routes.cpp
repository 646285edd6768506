#include "ui/classic/giftcards/giftcard_routes.h"

#include "giftcards/qova_pay_account_view_model.h"
#include "giftcards/qova_pay_auth_view_model.h"
#include "giftcards/qova_pay_endpoints.h"
#include "giftcards_buy/qova_pay_buy_card_view_model.h"
#include "ui/classic/giftcards/qova_pay_account_page.h"
#include "ui/classic/giftcards/qova_pay_buy_card_page.h"
#include "ui/classic/giftcards/qova_pay_cards_page.h"
#include "ui/classic/giftcards/qova_pay_verify_otp_page.h"
#include "ui/classic/giftcards/qova_pay_welcome_page.h"

namespace qv {

AppModule giftCardPagesModule() {
    AppModule module;
    module.name = "ui/classic/giftcards";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        // One per page: the code page does not share the welcome page's state, only the stored session.
        registry.registerFactory<QovaPayAuthViewModel>(
            [&registry] { return std::make_shared<QovaPayAuthViewModel>(registry.get<QovaPayService>()); });
        // One per opened account page.
        registry.registerFactory<QovaPayAccountViewModel>(
            [&registry] { return std::make_shared<QovaPayAccountViewModel>(registry.get<QovaPayService>()); });
    };
    return module;
}

std::vector<RouteEntry> giftCardRoutes() {
    namespace F = route_flags;
    const RouteMaker welcome = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        std::shared_ptr<QovaPayAuthViewModel> viewModel = registry.get<QovaPayAuthViewModel>();
        return handleRouteWithPlatformAwareness(
            [viewModel](QWidget* parent) { return new QovaPayWelcomePage(viewModel, parent); });
    };
    const RouteMaker verify = [](const RouteSettings& settings, ServiceRegistry& registry,
                                 const RouteTable&) {
        const RouteList list = route_args::as<RouteList>(settings.arguments);
        if (list.size() < 2)
            route_args::wrongType(typeid(RouteList), settings.arguments.type());
        const QString email = route_args::as<QString>(list[0]);
        // Only checked: the page has no use for the flag.
        (void)route_args::as<bool>(list[1]);
        std::shared_ptr<QovaPayAuthViewModel> viewModel = registry.get<QovaPayAuthViewModel>();
        return handleRouteWithPlatformAwareness([viewModel, email](QWidget* parent) {
            return new QovaPayVerifyOtpPage(viewModel, email, parent);
        });
    };
    const RouteMaker account = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        std::shared_ptr<QovaPayAccountViewModel> viewModel = registry.get<QovaPayAccountViewModel>();
        return handleRouteWithPlatformAwareness(
            [viewModel](QWidget* parent) { return new QovaPayAccountPage(viewModel, parent); });
    };
    // A new catalogue per opened shop; the vendors' pictures come through the application's image loader.
    const RouteMaker cards = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        std::shared_ptr<QovaPayCardsListViewModel> viewModel = registry.get<QovaPayCardsListViewModel>();
        std::shared_ptr<kit::WebImageLoader> loader = registry.get<kit::WebImageLoader>();
        std::shared_ptr<SettingsStore> settingsStore = registry.get<SettingsStore>();
        return handleRouteWithPlatformAwareness([viewModel, loader, settingsStore](QWidget* parent) {
            return new QovaPayCardsPage(viewModel, loader, settingsStore, parent);
        });
    };
    // The vendor comes first in the argument list; a new view model per visit.
    const RouteMaker buy = [](const RouteSettings& settings, ServiceRegistry& registry, const RouteTable&) {
        const RouteList list = route_args::as<RouteList>(settings.arguments);
        if (list.empty())
            route_args::wrongType(typeid(RouteList), settings.arguments.type());
        const QovaPayVendor vendor = route_args::as<QovaPayVendor>(list[0]);
        std::shared_ptr<QovaPayBuyCardViewModel> viewModel = registry.get<QovaPayBuyCardViewModel>(vendor);
        std::shared_ptr<kit::WebImageLoader> loader = registry.get<kit::WebImageLoader>();
        UrlOpener openUrl = registry.get<LinkOpener>()->open;
        const QUrl terms(QovaPayEndpoints::current().termsPage);
        return handleRouteWithPlatformAwareness([viewModel, loader, openUrl, terms](QWidget* parent) {
            return new QovaPayBuyCardPage(viewModel, loader, openUrl, terms, parent);
        });
    };
    return {
        {QStringLiteral("/qova_pay_buy_card_page"), PageRouteKind::standard, F::atCreation, buy},
        {QStringLiteral("/qova_pay_cards_page"), PageRouteKind::standard, F::atCreation, cards},
        {QStringLiteral("/qova_pay_account_page"), PageRouteKind::standard, F::atCreation, account},
        {QStringLiteral("/qova_pay_welcome_page"), PageRouteKind::standard, F::atCreation | F::returnsBool,
         welcome},
        {QStringLiteral("/qova_pay_verify_otp_page"), PageRouteKind::standard, F::atCreation | F::returnsBool,
         verify},
    };
}

} // namespace qv
