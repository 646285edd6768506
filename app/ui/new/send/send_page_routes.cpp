#include "ui/new/send/send_page_routes.h"

#include "app_core/deep_link_view_model.h"
#include "auth/auth_service.h"
#include "core_services/service_registry.h"
#include "dashboard/balance_view_model.h"
#include "proxies/monero/monero.h"
#include "proxies/proxy_globals.h"
#include "send/contacts/contact.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/page_route.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/classic/routing/route_table.h"
#include "ui/classic/wallet_list/page_support.h"
#include "ui/new/home/assets_history/transaction_details_modal.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/send/any_pay_flow.h"
#include "ui/new/send/coin_control_sheet.h"
#include "ui/new/send/monero_key_image_gate.h"
#include "ui/new/send/send_device_gate.h"
#include "ui/new/send/send_pickers.h"

#include <QPointer>

namespace qv {

namespace newui {

AuthNavigator* authNavigatorFor(const QWidget* widget) {
    if (AuthNavigator* above = authNavigatorOf(widget))
        return above;
    // A sheet's parent is the window it covers; the guard's navigator lies inside that window.
    const QWidget* top = widget;
    while (top && top->parentWidget())
        top = top->parentWidget();
    if (!top)
        return nullptr;
    for (QWidget* child : top->findChildren<QWidget*>())
        if (auto* navigator = dynamic_cast<AuthNavigator*>(child))
            return navigator;
    return nullptr;
}

bool popSendPage(QWidget* page) {
    if (popPageOf(page))
        return true;
    // Under the layer-two selector's pages the page is not on top: the sheet it sits in closes, so that
    // nothing is left from which the same move could be sent again.
    if (ModalSheet* sheet = ModalSheet::of(page)) {
        sheet->close();
        return true;
    }
    return false;
}

SendPageParams sendPageParamsOfRoute(const std::any& arguments) {
    SendPageParams params;
    if (const auto* given = std::any_cast<SendPageParams>(&arguments))
        return *given;
    const auto* map = std::any_cast<RouteMap>(&arguments);
    if (!map)
        return params;
    params.initialPaymentRequest =
        route_args::mapValue<PaymentRequest>(arguments, QStringLiteral("paymentRequest"));
    params.initialRawInput = route_args::mapValue<QString>(arguments, QStringLiteral("rawLink"));
    params.unspentCoinType =
        route_args::mapValue<UnspentCoinType>(arguments, QStringLiteral("coinTypeToSpendFrom"))
            .value_or(UnspentCoinType::any);
    params.mode = SendPageModes::normal;
    return params;
}

NewSendPage* makeNewSendPage(ServiceRegistry& registry, SendPageParams params, QWidget* parent) {
    NewSendPageArgs args;
    args.sendViewModel = registry.get<SendViewModel>(params.unspentCoinType);
    if (registry.isRegistered<FeesViewModel>())
        args.feesViewModel = registry.get<FeesViewModel>();
    args.params = params;
    if (registry.isRegistered<WalletSwitcherViewModel>())
        args.walletSwitcherViewModel = registry.get<WalletSwitcherViewModel>();
    auto page = std::make_shared<QPointer<NewSendPage>>();
    const auto auth = registry.get<AuthService>();
    args.authenticate = [page, auth](bool twoFactor, std::function<void(bool)> done) {
        AuthNavigator* navigator = *page ? authNavigatorFor(*page) : nullptr;
        if (!navigator)
            return;
        [](QCoro::Task<> step) -> QCoro::Task<> {
            co_await std::move(step);
        }(auth->authenticateAction(*navigator, twoFactor, std::nullopt, {}, std::move(done)));
    };
    args.popRoot = [page] { return *page && popSendPage(*page); };
    args.committedActions.saveContact = [page](const QString& address, CryptoCurrency::Ptr currency) {
        if (!*page)
            return;
        pushFrom(*page, QStringLiteral("/address_book_add_contact"),
                 Contact(QString(), address,
                         {.type = currency, .lastChange = QDateTime::currentDateTime(), .displayName = {}}));
    };
    args.committedActions.openNote = [page, &registry](std::shared_ptr<TransactionInfo> transaction) {
        if (!*page || !transaction || !registry.isRegistered<TransactionDetailsModal>())
            return;
        QWidget* from = *page;
        showModalSheet(from, [&](ModalSheet& sheet) -> QWidget* {
            QPointer<ModalSheet> guard(&sheet);
            const auto made = registry.get<TransactionDetailsModal>(transaction, true);
            made->setParent(&sheet);
            made->setClose([guard] {
                if (guard)
                    guard->close();
            });
            // Nine tenths of the window's height.
            made->setFixedHeight(int(from->window()->height() * 0.9));
            return made.get();
        });
    };
    args.openHelp = [page, &registry](const SendPageHelpContent& content) {
        if (!*page || !hasRegisteredPage(registry, QStringLiteral("SendHelpPage")))
            return;
        Navigator* navigator = navigatorOf(*page);
        if (!navigator)
            return;
        navigator->push(handleRouteWithPlatformAwareness([&registry, content](QWidget* host) {
            return buildRegisteredPage(registry, QStringLiteral("SendHelpPage"), content, std::nullopt, host);
        }));
    };
    const std::shared_ptr<SendViewModel> sendViewModel = args.sendViewModel;
    const std::shared_ptr<BalanceViewModel> balances =
        registry.isRegistered<BalanceViewModel>() ? registry.get<BalanceViewModel>() : nullptr;
    args.pickCurrency = [page, sendViewModel, balances] {
        if (!*page)
            return;
        const int shown = (*page)->selectedOutput();
        const std::shared_ptr<Output> output =
            shown >= 0 && std::size_t(shown) < sendViewModel->outputs.size() ? sendViewModel->outputs[shown]
                                                                             : nullptr;
        presentSendCurrencyPicker(*page, sendViewModel, balances, output);
    };
    args.pickPriority = [page, fees = args.feesViewModel](std::shared_ptr<Output> output) {
        if (*page)
            [](QCoro::Task<> picking) -> QCoro::Task<> {
                co_await std::move(picking);
            }(pickTransactionPriority(*page, fees, std::move(output)));
    };
    args.connectDevice = [page, device = sendViewModel->hardwareWalletViewModel()](
                             std::shared_ptr<WalletBase> wallet) -> QCoro::Task<bool> {
        QCoro::Task<bool> readying = sendDeviceReady(QPointer<QWidget>(page->data()), device, std::move(wallet));
        const bool ready = co_await std::move(readying);
        co_return ready;
    };
    args.moneroOutputsReady = [page](std::shared_ptr<WalletBase> wallet, Money total) -> QCoro::Task<bool> {
        Monero* proxy = monero();
        if (!proxy)
            co_return true;
        const bool ready = co_await moneroOutputsReadyToSpend(QPointer<QWidget>(page->data()), *proxy,
                                                              std::move(wallet), std::move(total));
        co_return ready;
    };
    args.openCoinControl = [page, coins = sendViewModel->unspentCoinsListViewModel()] {
        if (!*page)
            return;
        const Navigator* from = navigatorOf(*page);
        RouteGenerator routes = from ? from->routeGenerator() : RouteGenerator();
        if (!routes)
            routes = [](const RouteSettings& settings) {
                return handleRouteWithPlatformAwareness(
                    [name = settings.name](QWidget* parent) { return makeNoRoutePage(name, parent); });
            };
        openCoinControlSheet(*page, coins, std::move(routes));
    };
    if (registry.isRegistered<AnyPayService>()) {
        args.anyPayService = registry.get<AnyPayService>();
        args.appStore = registry.get<AppStore>();
    }
    // The swap page is another module's: it is found by its name, the no-route page standing in
    // while nobody registered it.
    args.makeSwapPage = [&registry, balances](const SwapFromSendArgs& fromSend, QWidget* parent) {
        return buildRegisteredPage(registry, QStringLiteral("NewSwapPage"),
                                   SwapFromSendPageArgs{fromSend, balances}, QStringLiteral("/exchange"),
                                   parent);
    };
    if (registry.isRegistered<LinkViewModel>()) {
        const std::shared_ptr<LinkViewModel> links = registry.get<LinkViewModel>();
        args.listenToIncomingPaymentLinks = [links](std::function<void(const QUrl&)> listener) {
            return links->listenToIncomingPaymentLinks(std::move(listener));
        };
    }
    auto* made = new NewSendPage(std::move(args), parent);
    *page = made;
    return made;
}

} // namespace newui

AppModule newSendModule() {
    AppModule module;
    module.name = "ui/new/send";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        registerPage(
            registry, QStringLiteral("NewSendPage"), [&registry](const std::any& arguments, QWidget* parent) {
                return newui::makeNewSendPage(registry, newui::sendPageParamsOfRoute(arguments), parent);
            });
    };
    return module;
}

std::vector<RouteEntry> newSendRoutes() {
    namespace F = route_flags;
    const RouteMaker send = [](const RouteSettings& settings, ServiceRegistry& registry, const RouteTable&) {
        const SendPageParams params = newui::sendPageParamsOfRoute(settings.arguments);
        PageRoute route = handleRouteWithPlatformAwareness([&registry, params](QWidget* parent) {
            return newui::makeNewSendPage(registry, params, parent);
        });
        route.surface = true;
        return route;
    };
    return {{QStringLiteral("/send"), PageRouteKind::standard, F::none, send}};
}

} // namespace qv
