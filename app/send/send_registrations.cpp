#include "send/send_registrations.h"

#include "app_core/app_store.h"
#include "send/fees_view_model.h"

namespace qv {

AppModule sendModule() {
    AppModule module;
    module.name = "send";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        registry.registerFactory<FeesViewModel>(
            [&registry] { return std::make_shared<FeesViewModel>(registry.get<AppStore>()); });
    };
    return module;
}

} // namespace qv
