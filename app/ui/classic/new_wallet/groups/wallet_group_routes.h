#pragma once
// The routes of the wallet-group pages: "/wallet_group_description", "/wallet_groups_display_page" and
// "/wallet_group_existing_seed_description_page".

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> walletGroupRoutes();

} // namespace qv
