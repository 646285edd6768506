#pragma once
// The routes of the restore pages: "/restore_options", "/restore_wallet" and
// "/restore_wallet_choose_derivation".

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> restoreRoutes();

} // namespace qv
