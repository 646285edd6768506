#pragma once
// The route of the product's first-start biometric page: "/welcome_biometrics".

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> corvaneRoutes();

} // namespace qv
