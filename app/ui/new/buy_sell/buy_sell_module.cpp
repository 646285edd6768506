#include "ui/new/buy_sell/buy_sell_module.h"

#include "ui/classic/routing/navigator.h"
#include "ui/new/buy_sell/buy_launch_window_ui.h"
#include "ui/classic/routing/registered_page.h"

#include <QPointer>

namespace qv {

namespace {

const QString kAmountPage = QStringLiteral("NewBuySellAmountPage");

} // namespace

newui::NewBuySellParams buySellParamsFrom(const std::any& arguments) {
    if (!arguments.has_value())
        return {};
    if (const auto* params = std::any_cast<newui::NewBuySellParams>(&arguments))
        return *params;
    if (const auto* pair = std::any_cast<std::pair<bool, CryptoCurrency::Ptr>>(&arguments))
        return {pair->first ? BuySellPageMode::buy : BuySellPageMode::sell, pair->second};
    throw RouteArgumentError("the buy and sell page takes its mode and an optional currency");
}

void registerBuySellPages(ServiceRegistry& registry, BuySellViewModelMaker makeViewModel,
                          std::function<Navigator*()> rootNavigator) {
    newui::BuySellFlowServices services;
    services.rootNavigator = std::move(rootNavigator);
    ServiceRegistry* held = &registry;
    registerPage(registry, kAmountPage,
                 [makeViewModel, services, held](const std::any& arguments, QWidget* parent) {
                     // The window's image loader, registered after the pages: read when a flow opens.
                     newui::BuySellFlowServices flow = services;
                     if (held->isRegistered<kit::WebImageLoader>())
                         flow.webImageLoader = held->get<kit::WebImageLoader>();
                     return new newui::NewBuySellAmountPage(makeViewModel(buySellParamsFrom(arguments)),
                                                            std::move(flow), parent);
                 });
    registerPage(registry, QStringLiteral("BuySellSelectorModal"), [held](const std::any&, QWidget* parent) {
        // The amount page comes from the registry, in a sheet of its own with its own route stack.
        return new newui::BuySellSelectorModal(
            [held](QWidget* window, BuySellPageMode mode) {
                const newui::NewBuySellParams params{mode, nullptr};
                newui::openBuySellFlow(window, [held, params](QWidget* parentOfPage) {
                    return buildRegisteredPage(*held, kAmountPage, params, QStringLiteral("/buy_sell_page"),
                                               parentOfPage);
                });
            },
            parent);
    });
}

AppModule newBuySellModule(BuySellViewModelMaker makeViewModel) {
    AppModule module;
    module.name = "ui/new/buy_sell";
    module.registerServices = [makeViewModel](RegistrySetup& setup) {
        const QPointer<QObject> key = setup.navigatorKey();
        // What the providers' launches show in this window.
        setup.registry().registerSingleton<BuyLaunchUi>(newui::makeWindowBuyLaunchUi());
        registerBuySellPages(setup.registry(), makeViewModel,
                             [key]() -> Navigator* { return qobject_cast<Navigator*>(key.data()); });
    };
    return module;
}

std::vector<RouteEntry> newBuySellRoutes() {
    const RouteMaker amountPage = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        return handleRouteWithPlatformAwareness([&registry](QWidget* parent) {
            return buildRegisteredPage(registry, kAmountPage,
                                       newui::NewBuySellParams{BuySellPageMode::buy, nullptr},
                                       QStringLiteral("/buy_sell_page"), parent);
        });
    };
    return {{QStringLiteral("/buy_sell_page"), PageRouteKind::standard, route_flags::surface, amountPage}};
}

} // namespace qv
