#pragma once
// Registers the newer interface's scan page as the page presentQRScanner opens.

#include "app_core/registry_setup.h"

namespace qv {

// Makes presentQRScanner open the scan page; the module does it when the window starts.
void registerScanPage();
AppModule newScanModule();

} // namespace qv
