#pragma once
// The routes of the detail pages: "/fullscreen_qr".

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> detailsRoutes();

} // namespace qv
