#include "ui/new/swap/swap_routes.h"

#include "app_core/app_store.h"
#include "auth/auth_service.h"
#include "core_services/hardware/hardware_wallet_view_model.h"
#include "core_services/service_registry.h"
#include "lifecycle/wallet_edit_view_models.h"
#include "send/address_resolver/address_resolver_service.h"
#include "settings/fiat_currency.h"
#include "settings/trocador_providers_view_model.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/page_route.h"
#include "ui/classic/routing/present_qr_scanner.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/send/any_pay_flow.h"
#include "ui/new/send/send_page_routes.h"
#include "ui/new/swap/new_swap_page.h"

#include <qvreactive/core.h>

#include <QPointer>

namespace qv::newui {

std::optional<CurrencyPickerBalanceMap> depositBalanceByAsset(const BalanceViewModel* balances) {
    if (!balances)
        return std::nullopt;
    return currencyPickerBalances(*balances);
}

NewSwapPageArgs swapPageArgumentsOf(const std::any& arguments) {
    NewSwapPageArgs args;
    if (const auto* request = std::any_cast<PaymentRequest>(&arguments))
        args.paymentRequest = *request;
    else if (const auto* currency = std::any_cast<CryptoCurrency::Ptr>(&arguments))
        args.initialCurrency = *currency;
    else if (const auto* both =
                 std::any_cast<std::pair<std::optional<PaymentRequest>, CryptoCurrency::Ptr>>(&arguments)) {
        args.paymentRequest = both->first;
        args.initialCurrency = both->second;
    } else if (const auto* fromSend = std::any_cast<SwapFromSendPageArgs>(&arguments)) {
        // No payment request: the recipient and amount come with the swap-from-send arguments.
        args.fromSend = fromSend->fromSend;
        args.depositBalanceByAsset = depositBalanceByAsset(fromSend->balanceViewModel.get());
    }
    return args;
}

std::shared_ptr<HardwareWalletViewModel> swapHardwareWallet(ServiceRegistry& registry) {
    if (!registry.isRegistered<AppStore>() || !registry.isRegistered<HardwareWalletViewModel>())
        return nullptr;
    const std::shared_ptr<WalletBase> current =
        reactive::untracked([&] { return registry.get<AppStore>()->wallet.get(); });
    if (!current || !current->isHardwareWallet() || !current->hardwareWalletType())
        return nullptr;
    return registry.get<HardwareWalletViewModel>(*current->hardwareWalletType());
}

NewSwapPage* makeNewSwapPage(ServiceRegistry& registry, const std::any& arguments, QWidget* parent) {
    NewSwapPageArgs args = swapPageArgumentsOf(arguments);
    args.exchangeViewModel = registry.get<ExchangeViewModelInterface>();
    args.addressResolverService = registry.get<AddressResolverService>();
    args.walletSwitcherViewModel = registry.get<WalletSwitcherViewModel>();
    args.newTradeViewModel = [&registry] { return registry.get<ExchangeTradeViewModelInterface>(); };
    args.newTrocadorViewModel = [&registry] { return registry.get<TrocadorProvidersViewModel>(); };
    auto page = std::make_shared<QPointer<NewSwapPage>>();
    const auto auth = registry.get<AuthService>();
    args.authenticate = [page, auth](bool twoFactor, std::function<void(bool)> done) {
        // Opened in a sheet (the home's Swap action), the page has the guard's navigator under the sheet.
        AuthNavigator* navigator = *page ? authNavigatorFor(*page) : nullptr;
        if (!navigator)
            return;
        [](QCoro::Task<> step) -> QCoro::Task<> {
            co_await std::move(step);
        }(auth->authenticateAction(*navigator, twoFactor, std::nullopt, {}, std::move(done)));
    };
    args.scan = [page]() -> QCoro::Task<std::optional<QString>> {
        Navigator* navigator = *page ? navigatorOf(*page) : nullptr;
        if (!navigator)
            co_return std::nullopt;
        co_return co_await presentQRScanner(*navigator);
    };
    args.pushPage = [page](QWidget* sub, std::function<void()> closed) {
        Navigator* navigator = *page ? navigatorOf(*page) : nullptr;
        if (!navigator) {
            sub->deleteLater();
            return;
        }
        navigator->push(handleRouteWithPlatformAwareness([sub](QWidget* host) {
                            sub->setParent(host);
                            return sub;
                        }),
                        [closed](const std::any&) {
                            if (closed)
                                closed();
                        });
    };
    args.popPage = [page] {
        if (Navigator* navigator = *page ? navigatorOf(*page) : nullptr)
            navigator->maybePop();
    };
    args.hardwareWallet = swapHardwareWallet(registry);
    args.connectDevice = [page](ConnectDevicePageParams params) -> QCoro::Task<> {
        Navigator* navigator = *page ? navigatorOf(*page) : nullptr;
        if (!navigator)
            co_return;
        QCoro::Task<std::any> closing = pushForResult(navigator, QStringLiteral("/device/connect"), params);
        co_await std::move(closing);
    };
    args.close = [page] {
        if (Navigator* navigator = *page ? navigatorOf(*page) : nullptr)
            navigator->maybePop();
    };
    auto* made = new NewSwapPage(std::move(args), parent);
    *page = made;
    return made;
}

} // namespace qv::newui

namespace qv {

AppModule newSwapModule() {
    AppModule module;
    module.name = "ui/new/swap";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        registerPage(registry, QStringLiteral("NewSwapPage"),
                     [&registry](const std::any& arguments, QWidget* parent) -> QWidget* {
                         if (!registry.isRegistered<ExchangeViewModelInterface>())
                             return makeNoRoutePage(QStringLiteral("/exchange"), parent);
                         return newui::makeNewSwapPage(registry, arguments, parent);
                     });
    };
    return module;
}

std::vector<RouteEntry> newSwapRoutes() {
    namespace F = route_flags;
    const RouteMaker exchange = [](const RouteSettings& settings, ServiceRegistry& registry, const RouteTable&) {
        // Another argument than a payment request is refused as the route is made.
        const std::optional<PaymentRequest> request = route_args::optional<PaymentRequest>(settings.arguments);
        return handleRouteWithPlatformAwareness([&registry, request](QWidget* parent) {
            const std::any arguments = request ? std::any(*request) : std::any();
            return buildRegisteredPage(registry, QStringLiteral("NewSwapPage"), arguments,
                                       QStringLiteral("/exchange"), parent);
        });
    };
    return {{QStringLiteral("/exchange"), PageRouteKind::standard, F::named | F::keepsArguments | F::surface,
             exchange}};
}

} // namespace qv
