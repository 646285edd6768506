#pragma once
// The application's route table: its rows in their fixed order, over the application's registry.

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

// The application's rows, in their fixed order.
std::vector<RouteRow> appRouteRows();
// The application's table over the application's registry.
const RouteTable& appRouteTable();
// The route generator of the root navigator.
PageRoute createRoute(const RouteSettings& settings);

} // namespace qv
