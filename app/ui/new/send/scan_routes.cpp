#include "ui/new/send/scan_routes.h"

#include "lifecycle/wallet_new_vm.h"
#include "ui/classic/routing/present_qr_scanner.h"
#include "ui/new/send/scan_page.h"

namespace qv {

void registerScanPage() {
    setScanPageBuilder([](bool showHelp, bool showManualInput, QWidget* parent) -> QWidget* {
        newui::ScanPageArgs args;
        args.showHelp = showHelp;
        args.showManualInput = showManualInput;
        args.networkCount = [] { return static_cast<int>(availableWalletTypes().size()); };
        return new newui::ScanPage(std::move(args), parent);
    });
}

AppModule newScanModule() {
    AppModule module;
    module.name = "ui/new/send/scan";
    module.registerServices = [](RegistrySetup&) { registerScanPage(); };
    return module;
}

} // namespace qv
