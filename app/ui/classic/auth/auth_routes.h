#pragma once
// The routes of the authentication pages: first run, PIN, two-factor, wallet unlock, disclaimers and
// the start-Tor page.

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> authRoutes();

} // namespace qv
