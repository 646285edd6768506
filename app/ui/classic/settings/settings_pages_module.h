#pragma once
// What the settings screens register: the node editor's view model, made per lookup, and the routes
// of the settings pages.

#include "app_core/registry_setup.h"
#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

AppModule settingsPagesModule();
// "/privacy_page", "/display_settings_page", "/other_settings_page", "/security_and_backup_page" and
// "/security_and_backup_duress_pin", each over the current wallet where it needs one; and the MWEB and
// silent-payment settings and log pages.
std::vector<RouteEntry> settingsPageRoutes();

} // namespace qv
