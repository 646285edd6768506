#pragma once
// The routes of the newer interface's receiving and coin-control pages.

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> newReceiveRoutes();

} // namespace qv
