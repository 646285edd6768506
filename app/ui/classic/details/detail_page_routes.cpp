#include "ui/classic/details/detail_page_routes.h"

#include "app_core/app_store.h"
#include "app_core/exception_handler.h"
#include "core/state_error.h"
#include "core/wallet_base.h"
#include "proxies/bitcoin/bitcoin.h"
#include "proxies/proxy_globals.h"
#include "ui/classic/details/sign_page.h"
#include "ui/classic/details/transaction_details_page.h"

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
    return {
        {QStringLiteral("/transaction_info"), K::standard, F::fullscreen, transactionInfo},
        {QStringLiteral("/sign_page"), K::standard, F::none, sign},
    };
}

} // namespace qv
