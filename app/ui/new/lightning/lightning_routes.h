#pragma once
// The Lightning user-name page: its store and page registered by type ("LightningUsernameBloc",
// "LightningUsernamePage") and the route "/lightning_username_page" (argument: the set-up flag).

#include "app_core/registry_setup.h"
#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

// Where the Lightning address service is when the setting does not say.
inline constexpr const char* kDefaultLightningAddressDomain = "corvanewallet.com";

AppModule newLightningModule();
std::vector<RouteEntry> newLightningRoutes();

} // namespace qv
