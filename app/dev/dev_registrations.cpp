#include "dev/dev_registrations.h"

#include "app_core/app_store.h"
#include "core/state_error.h"
#include "core_services/native_utils.h"
#include "dev/background_sync_logs_view_model.h"
#include "dev/dev_monero_background_sync.h"
#include "dev/dev_secure_preferences.h"
#include "dev/dev_shared_preferences.h"
#include "dev/exchange_provider_logs_view_model.h"
#include "dev/socket_health_logs_view_model.h"
#include "proxies/proxy_globals.h"
#include "secrets/key_service.h"

namespace qv {

AppModule devModule() {
    AppModule module;
    module.name = "dev";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry* registry = &setup.registry();
        registry->registerFactory<DevSharedPreferences>([registry] {
            return std::make_shared<DevSharedPreferences>(
                [registry] { return registry->getAsync<qvprefs::Preferences>(); });
        });
        registry->registerFactory<DevSecurePreferences>(
            [registry] { return std::make_shared<DevSecurePreferences>(registry->get<SecureStorage>()); });
        registry->registerFactory<BackgroundSyncLogsViewModel>([] {
            // No messenger (a run without the shell): the page shows the channel as missing.
            channels::BinaryMessenger* messenger = appMessenger();
            return std::make_shared<BackgroundSyncLogsViewModel>(
                messenger ? std::make_unique<SyncDaemon>(messenger) : std::unique_ptr<SyncDaemon>());
        });
        registry->registerFactory<SocketHealthLogsViewModel>(
            [] { return std::make_shared<SocketHealthLogsViewModel>(); });
        registry->registerFactory<ExchangeProviderLogsViewModel>(
            [] { return std::make_shared<ExchangeProviderLogsViewModel>(); });
        registry->registerFactory<DevMoneroBackgroundSync>([registry] {
            std::shared_ptr<WalletBase> wallet = registry->get<AppStore>()->wallet.get();
            if (!wallet)
                throw StateError(QStringLiteral("The Monero background-sync page needs a current wallet"));
            return std::make_shared<DevMoneroBackgroundSync>(std::move(wallet), monero(),
                                                             registry->get<KeyService>());
        });
    };
    return module;
}

} // namespace qv
