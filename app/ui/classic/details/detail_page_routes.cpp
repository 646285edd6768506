#include "ui/classic/details/detail_page_routes.h"

#include "app_core/app_store.h"
#include "app_core/exception_handler.h"
#include "core/state_error.h"
#include "core/wallet_base.h"
#include "proxies/bitcoin/bitcoin.h"
#include "proxies/proxy_globals.h"
#include "ui/classic/details/invoice_details_page.h"
#include "ui/classic/details/order_details_page.h"
#include "ui/classic/details/payjoin_details_page.h"
#include "ui/classic/details/rbf_details_page.h"
#include "ui/classic/details/sign_page.h"
#include "ui/classic/details/trade_details_page.h"
#include "ui/classic/details/transaction_details_page.h"
#include "ui/classic/details/unspent_coins_details_page.h"

namespace qv {

namespace {

// The fee rates of an Electrum-based wallet, asked without waiting.
std::function<void()> feeRateRefresh(const std::shared_ptr<WalletBase>& wallet) {
    if (!wallet || !isElectrumWalletType(wallet->type()) || !qv::bitcoin())
        return {};
    return [wallet] { ExceptionHandler::runGuarded(qv::bitcoin()->updateFeeRates(*wallet)); };
}

} // namespace

std::vector<RouteEntry> detailPageRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    const RouteMaker transactionInfo = [](const RouteSettings& settings, ServiceRegistry& registry,
                                          const RouteTable&) {
        const auto tx = route_args::as<std::shared_ptr<TransactionInfo>>(settings.arguments);
        auto vm = registry.get<TransactionDetailsViewModel>(tx, false);
        std::function<void()> refresh = feeRateRefresh(vm->wallet);
        return handleRouteWithPlatformAwareness(
            [vm, refresh](QWidget* parent) { return new TransactionDetailsPage(vm, refresh, parent); });
    };
    const RouteMaker sign = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        const std::shared_ptr<WalletBase> wallet = registry.get<AppStore>()->wallet.get();
        if (!wallet)
            throw StateError(QStringLiteral("The sign page needs a current wallet"));
        auto vm = registry.get<SignViewModel>();
        const WalletType type = wallet->type();
        const std::optional<int> chainId = wallet->chainId();
        return handleRouteWithPlatformAwareness(
            [vm, type, chainId](QWidget* parent) { return new SignPage(vm, type, chainId, parent); });
    };
    const RouteMaker bumpFee = [](const RouteSettings& settings, ServiceRegistry& registry,
                                  const RouteTable&) {
        using Arguments = std::pair<std::shared_ptr<TransactionInfo>, QString>;
        const Arguments arguments = route_args::as<Arguments>(settings.arguments);
        auto vm = registry.get<TransactionDetailsViewModel>(arguments.first, true);
        auto send = registry.get<SendViewModel>();
        const QString raw = arguments.second;
        return handleRouteWithPlatformAwareness(
            [vm, send, raw](QWidget* parent) { return new RBFDetailsPage(vm, send, raw, parent); });
    };
    const RouteMaker trade = [](const RouteSettings& settings, ServiceRegistry& registry, const RouteTable&) {
        auto vm = registry.get<TradeDetailsViewModel>(route_args::as<Trade>(settings.arguments));
        return handleRouteWithPlatformAwareness(
            [vm](QWidget* parent) { return new TradeDetailsPage(vm, parent); });
    };
    const RouteMaker order = [](const RouteSettings& settings, ServiceRegistry& registry, const RouteTable&) {
        auto vm = registry.get<OrderDetailsViewModel>(route_args::as<Order>(settings.arguments));
        kit::WebImageLoaderPtr loader =
            registry.isRegistered<kit::WebImageLoader>() ? registry.get<kit::WebImageLoader>() : nullptr;
        return handleRouteWithPlatformAwareness(
            [vm, loader](QWidget* parent) { return new OrderDetailsPage(vm, loader, parent); });
    };
    const RouteMaker invoice = [](const RouteSettings& settings, ServiceRegistry& registry,
                                  const RouteTable&) {
        auto vm =
            registry.get<AnonpayDetailsViewModel>(route_args::as<AnonpayInvoiceInfo>(settings.arguments));
        return handleRouteWithPlatformAwareness(
            [vm](QWidget* parent) { return new AnonpayDetailsPage(vm, parent); });
    };
    const RouteMaker payjoin = [](const RouteSettings& settings, ServiceRegistry& registry,
                                  const RouteTable&) {
        using Arguments = std::pair<QString, std::shared_ptr<TransactionInfo>>;
        const Arguments arguments = route_args::as<Arguments>(settings.arguments);
        auto vm = registry.get<PayjoinDetailsViewModel>(arguments.first, arguments.second);
        return handleRouteWithPlatformAwareness(
            [vm](QWidget* parent) { return new PayjoinDetailsPage(vm, parent); });
    };
    const RouteMaker coin = [](const RouteSettings& settings, ServiceRegistry& registry, const RouteTable&) {
        auto item = route_args::listElement<std::shared_ptr<UnspentCoinsItem>>(settings.arguments, 0);
        auto list =
            route_args::listElement<std::shared_ptr<UnspentCoinsListViewModel>>(settings.arguments, 1);
        auto vm = registry.get<UnspentCoinsDetailsViewModel>(item, list);
        return handleRouteWithPlatformAwareness(
            [vm](QWidget* parent) { return new UnspentCoinsDetailsPage(vm, parent); });
    };
    return {
        {QStringLiteral("/trade_details"), K::standard, F::fullscreen, trade},
        {QStringLiteral("/order_details"), K::standard, F::none, order},
        {QStringLiteral("/anon_pay_details_page"), K::standard, F::none, invoice},
        {QStringLiteral("/transaction_info/payjoin"), K::standard, F::none, payjoin},
        {QStringLiteral("/unspent_coins_details"), K::standard, F::none, coin},
        {QStringLiteral("/transaction_info"), K::standard, F::fullscreen, transactionInfo},
        {QStringLiteral("/bump_fee_page"), K::standard, F::fullscreen, bumpFee},
        {QStringLiteral("/sign_page"), K::standard, F::none, sign},
    };
}

} // namespace qv
