#pragma once
// The newer interface's receiving, address-list and coin-control pages: the pages and sheets registered
// by type ("NewReceivePage", "NewAddressesPage", "ReceiveLabelModal", "AddressInfoPopup",
// "AddressLabelInputPopup") and their routes.

#include "app_core/registry_setup.h"
#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

AppModule newReceiveModule();
std::vector<RouteEntry> newReceiveRoutes();

} // namespace qv
