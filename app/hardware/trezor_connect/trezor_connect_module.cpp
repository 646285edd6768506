#include "hardware/trezor_connect/trezor_connect_module.h"

#include "app_core/incoming_link_dispatcher.h"
#include "core/link_opener.h"
#include "core_services/native_utils.h"
#include "core_services/service_registry.h"
#include "hardware/trezor_connect/trezor_connect_client.h"

namespace qv::trezorconnect {

AppModule trezorConnectModule() {
    AppModule module;
    module.name = "hardware/trezor_connect";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        // The browser is looked up at each launch: the window registers it after this module.
        ServiceRegistry* where = &registry;
        UrlOpener opener = [where](const QUrl& link) {
            return where->isRegistered<LinkOpener>() && where->get<LinkOpener>()->open
                       ? where->get<LinkOpener>()->open(link)
                       : false;
        };
        auto client = std::make_shared<TrezorConnectClient>(TrezorConnectSettings{}, std::move(opener),
                                                            reactive::defaultScheduler());
        registry.registerSingleton<TrezorConnect>(client);
        auto dispatcher = std::make_shared<IncomingLinkDispatcher>(client);
        dispatcher->listen(appMessenger());
        registry.registerSingleton<IncomingLinkDispatcher>(dispatcher);
    };
    return module;
}

} // namespace qv::trezorconnect
