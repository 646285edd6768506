#pragma once
// The application's route table: the routes of every page module, in the fixed module order, over the
// application's registry.

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

// The routes of this module's own pages.
std::vector<RouteEntry> appCoreRoutes();
// The application's table over the application's registry.
const RouteTable& appRouteTable();
// The route generator of the root navigator.
PageRoute createRoute(const RouteSettings& settings);

} // namespace qv
