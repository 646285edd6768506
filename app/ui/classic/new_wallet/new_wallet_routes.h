#pragma once
// The routes of creating a wallet: "/new_wallet_type", "/new_wallet", "/new_wallet_from_welcome" and
// "/advanced_privacy_settings".

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> newWalletRoutes();

} // namespace qv
