#pragma once
// What the node pages register: the node list's view model and its page type (for the sync bar's sheet),
// and the routes of the node list, the node editors, the MWEB node and the Nano representative pages.

#include "app_core/registry_setup.h"
#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

AppModule nodePagesModule();
std::vector<RouteEntry> nodePagesRoutes();

} // namespace qv
