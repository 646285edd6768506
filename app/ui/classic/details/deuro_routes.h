#pragma once
// The dEuro savings page, "/integration/dEuro/savings" (no argument), with a new savings view model per
// visit.

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> deuroRoutes();

} // namespace qv
