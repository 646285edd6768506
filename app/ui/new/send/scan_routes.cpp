#include "ui/new/send/scan_routes.h"

#include "lifecycle/wallet_new_vm.h"
#include "ui/classic/routing/present_qr_scanner.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/new/send/scan_page.h"
#include "ui/new/send/send_help_page.h"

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
    module.registerServices = [](RegistrySetup& setup) {
        registerScanPage();
        registerPage(
            setup.registry(), QStringLiteral("SendHelpPage"), [](const std::any& arguments, QWidget* parent) {
                const auto* content = std::any_cast<newui::SendPageHelpContent>(&arguments);
                return new newui::SendHelpPage(content ? *content : newui::SendPageHelpContent{}, {}, parent);
            });
    };
    return module;
}

} // namespace qv
