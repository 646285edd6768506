#pragma once
// The newer interface's hardware routes: "/urqr/animated_page" (the air-gapped signer's animated codes)
// and "/device/sync_key_images" (a Trezor wallet's resync page, else the animated outputs), and the
// module that has the Trezor view model show its pairing sheet.

#include "app_core/registry_setup.h"
#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

AppModule newHardwareModule();
std::vector<RouteEntry> newHardwareRoutes();

} // namespace qv
