#pragma once
// What the connection settings register: their view model, made per page over the current wallet, the
// node-switching service, the window's full-screen dialog for the Tor utilities, and the routes of the
// connection and domain-lookup pages.

#include "app_core/registry_setup.h"
#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

AppModule connectionPagesModule();
// "/connection_sync_page", "/domain_lookups_page" (a full-screen dialog route) and "/background_sync"
// (over the dashboard view model of the current wallet).
std::vector<RouteEntry> connectionPageRoutes();

// Lets the Tor utilities show the kit's full-screen progress dialog over a page.
void installFullscreenProgressDialog();

} // namespace qv
