#pragma once
// The routes of the home screen settings and the token editor: "/home_settings" (argument: the
// dashboard's balance view model) and "/edit_token" (argument: a map of "homeSettingsViewModel", and
// optionally "token" and "contractAddress").

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> tokenSettingsRoutes();

} // namespace qv
