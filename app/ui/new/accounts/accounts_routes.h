#pragma once
// The account pages' services and route: the accounts page (by type and on "/wallet_accounts_page"), the
// home's accounts promotion and the card customiser the home's card menu opens.

#include "app_core/registry_setup.h"
#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

AppModule newAccountsModule();
std::vector<RouteEntry> newAccountsRoutes();

} // namespace qv
