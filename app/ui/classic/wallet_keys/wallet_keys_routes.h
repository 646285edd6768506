#pragma once
// The route of the keys page: "/show_keys".

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> walletKeysRoutes();

} // namespace qv
