#include "web3/web3_registrations.h"

#include "web3/bridge_transfers_store.h"
#include "web3/deuro_view_model.h"
#include "web3/wallet_connect/key_service_impl.h"

namespace qv {

AppModule web3Module() {
    AppModule module;
    module.name = "web3";
    module.registerServices = [](RegistrySetup& setup) {
        // Made now, so that its first load runs at start-up, after the database opened.
        setup.registry().registerSingleton(std::make_shared<BridgeTransfersStore>());
        setup.registry().registerLazySingleton<WalletConnectKeyService>(
            [] { return std::make_shared<KeyServiceImpl>(); });
        // A new one for every visit of the dEuro savings page.
        registerDEuroViewModel(setup.registry());
    };
    return module;
}

} // namespace qv
