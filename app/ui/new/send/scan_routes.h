#pragma once
// Registers the newer interface's scan page as the page presentQRScanner opens, and the send page's help
// page ("SendHelpPage", whose argument is the mode's help content).

#include "app_core/registry_setup.h"

namespace qv {

// Makes presentQRScanner open the scan page; the module does it when the window starts.
void registerScanPage();
AppModule newScanModule();

} // namespace qv
