#include "ui/new/home/assets_history/home_assets_history_module.h"

#include "ui/new/home/assets_history/home_actions.h"
#include "ui/new/home/assets_history/transaction_details_modal.h"

namespace qv::newui {

AppModule homeAssetsHistoryModule(const RouteTable& (*routes)()) {
    AppModule module;
    module.name = "ui/new/home/assets_history";
    module.registerServices = [routes](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        const auto actions =
            std::make_shared<AppHomeActions>(registry, [routes]() -> const RouteTable& { return routes(); });
        registry.registerSingleton<HomeActions>(actions);
        registerTransactionDetailsModal(registry, actions);
    };
    return module;
}

} // namespace qv::newui
