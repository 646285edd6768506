#pragma once
// The ten developer routes under "/dev/". No menu or deep link offers them: a developer pushes the name.

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> devRoutes();

} // namespace qv
