#pragma once
// The route of the rescan page: "/rescan".

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> rescanRoutes();

} // namespace qv
