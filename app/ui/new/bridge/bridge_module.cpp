#include "ui/new/bridge/bridge_module.h"

#include "app_core/app_store.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/new/bridge/bridge_flow_pages.h"
#include "ui/new/bridge/bridge_history_page.h"
#include "ui/new/kit/modal_sheet.h"

#include <prefs/preferences.h>

#include <QPointer>

namespace qv {

namespace {

const QString kDetailPage = QStringLiteral("BridgeDetailPage");

template <class T> T required(const std::any& arguments, const char* what) {
    if (const auto* value = std::any_cast<T>(&arguments); value && *value)
        return *value;
    throw RouteArgumentError(what);
}

} // namespace

QString bridgeDetailsWalletId(ServiceRegistry& registry, const BridgeTransfer& transfer) {
    const std::shared_ptr<WalletBase> wallet =
        registry.isRegistered<AppStore>() ? registry.get<AppStore>()->wallet.get() : nullptr;
    return wallet && wallet->walletInfo() ? wallet->walletInfo()->name : transfer.walletId;
}

void registerBridgePages(ServiceRegistry& registry, BridgeViewModelMakers makers) {
    ServiceRegistry* held = &registry;
    registerPage(registry, QStringLiteral("BridgeAmountPage"),
                 [held, makers](const std::any& arguments, QWidget* parent) -> QWidget* {
                     const auto token =
                         required<CryptoCurrency::Ptr>(arguments, "the bridge amount page takes the token");
                     // The back arrow closes the sheet that holds the flow, or leaves the page.
                     auto page = std::make_shared<QPointer<QWidget>>();
                     newui::BridgeFlowServices services;
                     services.closeFlow = [page] {
                         if (!*page)
                             return;
                         if (newui::ModalSheet* sheet = newui::ModalSheet::of(*page))
                             sheet->close();
                         else
                             popPageOf(*page);
                     };
                     if (held->isRegistered<qvprefs::Preferences>())
                         services.preferences = held->get<qvprefs::Preferences>();
                     // The desktop has no in-app review.
                     services.askForReview = [] {};
                     auto* made = new newui::BridgeAmountPage(token, makers.bridge(), makers.history(),
                                                              services, parent);
                     *page = made;
                     return made;
                 });
    registerPage(registry, kDetailPage, [held, makers](const std::any& arguments, QWidget* parent) {
        const auto* transfer = std::any_cast<BridgeTransfer>(&arguments);
        if (!transfer)
            throw RouteArgumentError("the bridge detail page takes the transfer");
        return new newui::BridgeDetailPage(makers.details(*transfer, bridgeDetailsWalletId(*held, *transfer)),
                                           parent);
    });
}

void openBridgeDetails(ServiceRegistry& registry, QWidget* context, const BridgeTransfer& transfer) {
    newui::ModalSheet* sheet = newui::showModalSheet(context, [&](newui::ModalSheet&) {
        return buildRegisteredPage(registry, kDetailPage, transfer, std::nullopt, nullptr);
    });
    // Six tenths of the window, drawn up to nine tenths; never the whole window.
    if (sheet)
        sheet->setHeightShares(0.6, 0.9);
}

std::vector<RouteEntry> newBridgeRoutes() {
    const auto flowPage = [](auto build) {
        return [build](const RouteSettings& settings, ServiceRegistry&, const RouteTable&) {
            const auto viewModel = required<std::shared_ptr<BridgeViewModelInterface>>(
                settings.arguments, "the bridge pages take the bridge view model");
            return handleRouteWithPlatformAwareness(
                [build, viewModel](QWidget* parent) -> QWidget* { return build(viewModel, parent); });
        };
    };
    const RouteMaker network =
        flowPage([](std::shared_ptr<BridgeViewModelInterface> viewModel, QWidget* parent) {
            return new newui::BridgeNetworkPage(viewModel, parent);
        });
    const RouteMaker receiving =
        flowPage([](std::shared_ptr<BridgeViewModelInterface> viewModel, QWidget* parent) {
            return new newui::BridgeReceivingWalletPage(viewModel, parent);
        });
    const RouteMaker history = [](const RouteSettings& settings, ServiceRegistry& registry,
                                  const RouteTable&) {
        const auto viewModel = required<std::shared_ptr<BridgeHistoryViewModelInterface>>(
            settings.arguments, "the bridge history takes its view model");
        ServiceRegistry* held = &registry;
        return handleRouteWithPlatformAwareness([viewModel, held](QWidget* parent) {
            return new newui::BridgeHistoryPage(
                viewModel, newui::registryChainNames(),
                [held](QWidget* context, const BridgeTransfer& transfer) {
                    openBridgeDetails(*held, context, transfer);
                },
                parent);
        });
    };
    return {{QStringLiteral("/bridge_destination_network_page"), PageRouteKind::standard, route_flags::none,
             network},
            {QStringLiteral("/bridge_receiving_wallet_page"), PageRouteKind::standard, route_flags::none,
             receiving},
            {QStringLiteral("/bridge_history_page"), PageRouteKind::standard, route_flags::none, history}};
}

} // namespace qv
