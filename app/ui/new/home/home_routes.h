#pragma once
// The newer interface's home: its pages registered by type ("NewDashboard", "NewHomePage", built from
// a HomeServices), and the route "/dashboard" served by the dashboard.

#include "app_core/registry_setup.h"
#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

AppModule newHomeModule();
std::vector<RouteEntry> newHomeRoutes();

} // namespace qv
