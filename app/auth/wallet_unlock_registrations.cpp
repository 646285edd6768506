#include "auth/wallet_unlock_registrations.h"

#include "auth/wallet_unlock_view_model.h"

namespace qv {

void registerWalletUnlockLoadableViewModelRow(RegistrySetup& setup) {
    setup.registry().registerFactory<WalletUnlockLoadableViewModel>([&registry = setup.registry()] {
        std::shared_ptr<qvprefs::Preferences> preferences = registry.get<qvprefs::Preferences>();
        return std::make_shared<WalletUnlockLoadableViewModel>(*preferences, registry.get<AppStore>(),
                                                               registry.get<WalletLoadingService>());
    });
    setup.made(33, "WalletUnlockLoadableViewModel", Lifetime::factory);
}

void registerWalletUnlockVerifiableViewModelRow(RegistrySetup& setup) {
    setup.registry().registerFactory<WalletUnlockVerifiableViewModel>([&registry = setup.registry()] {
        std::shared_ptr<qvprefs::Preferences> preferences = registry.get<qvprefs::Preferences>();
        return std::make_shared<WalletUnlockVerifiableViewModel>(*preferences, registry.get<AppStore>());
    });
    setup.made(34, "WalletUnlockVerifiableViewModel", Lifetime::factory);
}

} // namespace qv
