#include "ui/classic/settings/settings_pages_module.h"

#include "app_core/app_store.h"
#include "core/state_error.h"
#include "settings/node_create_or_edit_view_model.h"

namespace qv {

AppModule settingsPagesModule() {
    AppModule module;
    module.name = "ui/classic/settings";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        // p1 the node editor's arguments; without a type the editor works on the current wallet's type.
        registry.registerFactoryParam<NodeCreateOrEditViewModel, NodeCreateOrEditArguments>(
            [&registry](std::optional<NodeCreateOrEditArguments> given) {
                const NodeCreateOrEditArguments arguments = given.value_or(NodeCreateOrEditArguments{});
                WalletType type = WalletType::none;
                if (arguments.type) {
                    type = *arguments.type;
                } else {
                    const std::shared_ptr<WalletBase> wallet = registry.get<AppStore>()->wallet.get();
                    if (!wallet)
                        throw StateError(
                            QStringLiteral("The node editor needs a wallet type or a current wallet"));
                    type = wallet->type();
                }
                std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
                return keepingAlive(
                    new NodeCreateOrEditViewModel(type, *settings, arguments.isPow, arguments.editingNode),
                    settings);
            });
    };
    return module;
}

} // namespace qv
