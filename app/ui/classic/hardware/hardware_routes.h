#pragma once
// The routes of the classic hardware-wallet pages: "/restore/hardware_wallet" (the maker choice),
// "/restore/hardware_wallet/devices" (the coin, then the device), "/device/connect" and
// "/restore/hardware_wallet/accounts" (the accounts, or the Monero options).

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> hardwareRoutes();

} // namespace qv
