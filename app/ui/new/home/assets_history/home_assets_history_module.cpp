#include "ui/new/home/assets_history/home_assets_history_module.h"

#include "ui/classic/routing/registered_page.h"
#include "ui/new/home/assets_history/assets_section.h"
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
        // The home page's slot: built with the dashboard view model, or with it and the home's NFT view
        // model as a pair.
        registerPage(
            registry, QStringLiteral("AssetsHistorySection"),
            [actions](const std::any& arguments, QWidget* parent) -> QWidget* {
                using WithNFTs =
                    std::pair<std::shared_ptr<DashboardViewModel>, std::shared_ptr<NFTViewModel>>;
                if (const auto* both = std::any_cast<WithNFTs>(&arguments); both && both->first)
                    return new AssetsHistorySection(both->first, both->second, actions, parent);
                const auto* dashboard = std::any_cast<std::shared_ptr<DashboardViewModel>>(&arguments);
                if (!dashboard || !*dashboard)
                    throw std::invalid_argument("The assets and history section needs the dashboard");
                return new AssetsHistorySection(*dashboard, actions, parent);
            });
    };
    return module;
}

} // namespace qv::newui
