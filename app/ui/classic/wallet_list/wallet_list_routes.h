#pragma once
// The routes of the wallet list and the wallet edit page: "/view_model.wallet_list" and "/walletEdit".

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> walletListRoutes();

} // namespace qv
