#include "ui/new/wallet_connect/wallet_connect_sheets_module.h"

#include "app_core/app_store.h"
#include "ui/new/kit/bottom_sheet_service.h"
#include "ui/new/wallet_connect/bottom_sheet_service_impl.h"
#include "web3/wallet_connect/wallet_connect_key_service.h"

namespace qv {

AppModule newWalletConnectSheetsModule() {
    AppModule module;
    module.name = "ui/new/wallet_connect";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        // The queue is the one the dashboard shows; whoever registers first makes it.
        if (!registry.isRegistered<newui::BottomSheetService>())
            registry.registerSingleton<newui::BottomSheetService>(
                std::make_shared<newui::BottomSheetService>());
        ServiceRegistry* lookUp = &registry;
        registry.registerSingleton<BottomSheetService>(std::make_shared<newui::BottomSheetServiceImpl>(
            registry.get<newui::BottomSheetService>(), registry.get<WalletConnectKeyService>(),
            registry.get<AppStore>(), [lookUp]() -> kit::WebImageLoaderPtr {
                return lookUp->isRegistered<kit::WebImageLoader>() ? lookUp->get<kit::WebImageLoader>()
                                                                   : nullptr;
            }));
    };
    return module;
}

} // namespace qv
