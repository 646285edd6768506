#pragma once
// The routes of the history's and the coins' detail pages and of the sign page.

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> detailPageRoutes();

} // namespace qv
