#pragma once
// The route of the dashboard stand-in: "/dashboard".

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> dashboardRoutes();

} // namespace qv
