#pragma once
// Registers the WalletConnect service of the current wallet, hands it to the app store, and serves the
// connections page with the page of one pairing.

#include "app_core/registry_setup.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/wallet_connect/wallet_connect_connections_view.h"

#include <memory>
#include <vector>

namespace qv {

class WalletKitServiceBase;

namespace newui {

// The connections pages' view of the service: its pairings and loading state followed as they change.
std::shared_ptr<WCConnectionsService> connectionsOf(std::shared_ptr<WalletKitServiceBase> service);

} // namespace newui

// Runs after the sheets module (the queue the service asks the user through).
AppModule newWalletConnectPagesModule();

// "/wallet-connect-connections-listing", with an optional pairing URI (QUrl).
std::vector<RouteEntry> newWalletConnectRoutes();

} // namespace qv
