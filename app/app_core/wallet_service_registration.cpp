#include "app_core/wallet_service_registration.h"

#include "proxies/wallet_service_table.h"

namespace qv {

void registerWalletServices(RegistrySetup& setup) {
    setup.registry().registerFactoryParam<WalletService, WalletType>(
        [&setup](std::optional<WalletType> type) -> std::shared_ptr<WalletService> {
            if (!type)
                throw ServiceRegistryException(
                    QStringLiteral("WalletService is looked up with its wallet type as p1"));
            const RegistryBoxes& boxes = setup.boxes();
            // Passwords are never typed in directly in this application.
            return requireWalletServiceFor(*type, {boxes.unspentCoinsInfo, boxes.payjoinSessions, false});
        });
}

} // namespace qv
