#pragma once
// Opens the camera scanner from anywhere and hands back what was read.

#include "ui/classic/routing/navigator.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

// The scan page of the newer interface registers how it is built; until then the route table's no-route
// page ("No route") stands in its place.
using ScanPageBuilder = std::function<QWidget*(bool showHelp, bool showManualInput, QWidget* parent)>;
void setScanPageBuilder(ScanPageBuilder builder);
// Whether a scan page is registered: pages offer scanning only then.
bool hasScanPage();

// Pushes the scan page as a sliding route and completes with the text it pops with (none when the
// user left). qrScannerOpen() is true from the call until the route has completed, also when
// pushing or awaiting fails; such an error is passed on unchanged.
QCoro::Task<std::optional<QString>> presentQRScanner(Navigator& navigator, bool showHelp = false,
                                                     bool showManualInput = true);

} // namespace qv
