#pragma once
// The bridge pages as the rest of the application opens them: the amount page ("BridgeAmountPage",
// argument the token), the details of one transfer ("BridgeDetailPage", argument the BridgeTransfer) and
// the flow's routes, each page over view models from the makers.

#include "app_core/registry_setup.h"
#include "ui/classic/routing/route_table.h"
#include "web3/bridge_view_models.h"

#include <functional>
#include <memory>
#include <vector>

namespace qv {

struct BridgeViewModelMakers {
    // A new one for each amount page.
    std::function<std::shared_ptr<BridgeViewModelInterface>()> bridge;
    std::function<std::shared_ptr<BridgeHistoryViewModelInterface>()> history;
    // For the transfer, seen from the wallet of that id.
    std::function<std::shared_ptr<BridgeDetailsViewModelInterface>(const BridgeTransfer& transfer,
                                                                   const QString& walletId)>
        details;
};

// The wallet the details are seen from: the current wallet's name, the transfer's own wallet id when no
// wallet is open.
QString bridgeDetailsWalletId(ServiceRegistry& registry, const BridgeTransfer& transfer);

void registerBridgePages(ServiceRegistry& registry, BridgeViewModelMakers makers);
// Opens the registered details page in a sheet over the context; the no-route page while none is.
void openBridgeDetails(ServiceRegistry& registry, QWidget* context, const BridgeTransfer& transfer);
// "/bridge_destination_network_page", "/bridge_receiving_wallet_page" (argument the bridge view model)
// and "/bridge_history_page" (argument the history view model).
std::vector<RouteEntry> newBridgeRoutes();

} // namespace qv
