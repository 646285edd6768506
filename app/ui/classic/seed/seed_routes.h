#pragma once
// The routes of the recovery-phrase pages: "/seed", "/wallet_seed_verification_page" and the stand-in
// "/pre_seed_page".

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> seedRoutes();

} // namespace qv
