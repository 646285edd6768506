#pragma once
// The routes of the newer interface's settings, seed-flow and about pages.

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> newSettingsRoutes();

} // namespace qv
