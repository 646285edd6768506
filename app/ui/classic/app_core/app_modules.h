#pragma once
// The modules of the windowed application above app_core, in their fixed order: start-up registers
// their services in this order, and the route table holds their routes in this order.

#include "app_core/registry_setup.h"
#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<AppModule> windowModules();
std::vector<RouteEntry> appRoutes();

} // namespace qv
