#include "giftcards/giftcards_registrations.h"

#include "giftcards/qova_pay_api.h"
#include "giftcards/qova_pay_cards_list_view_model.h"
#include "giftcards/qova_pay_service.h"
#include "secrets/secure_storage.h"
#include "settings/settings_store.h"

#include "core_services/service_registry.h"

namespace qv {

AppModule giftCardsModule() {
    AppModule module;
    module.name = "giftcards";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        registry.registerFactory<QovaPayApi>([] { return std::make_shared<QovaPayApi>(); });
        // Every service reads the one session of the secure store, which it keeps alive.
        registry.registerFactory<QovaPayService>([&registry] {
            std::shared_ptr<SecureStorage> storage = registry.get<SecureStorage>();
            return keepingAlive(new QovaPayService(*storage, *registry.get<QovaPayApi>()), storage);
        });
        // One per opened shop page.
        registry.registerFactory<QovaPayCardsListViewModel>([&registry] {
            return std::make_shared<QovaPayCardsListViewModel>(registry.get<QovaPayService>(),
                                                               registry.get<SettingsStore>());
        });
    };
    return module;
}

} // namespace qv
