#include "web3/web3_registrations.h"

#include "app_core/app_store.h"
#include "core/link_opener.h"
#include "web3/bridge_details_view_model.h"
#include "web3/bridge_history_view_model.h"
#include "web3/bridge_transfers_store.h"
#include "web3/bridge_view_model.h"
#include "web3/deuro_view_model.h"
#include "web3/wallet_connect/key_service_impl.h"

namespace qv {

namespace {

template <class T> std::shared_ptr<T> optionalService(ServiceRegistry& registry) {
    return registry.isRegistered<T>() ? registry.get<T>() : nullptr;
}

} // namespace

AppModule web3Module() {
    AppModule module;
    module.name = "web3";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        // Made now, so that its first load runs at start-up, after the database opened.
        registry.registerSingleton(std::make_shared<BridgeTransfersStore>());
        registry.registerLazySingleton<WalletConnectKeyService>([] { return std::make_shared<KeyServiceImpl>(); });
        // A new one for every visit of the bridge pages.
        registry.registerFactory<BridgeViewModelInterface>([&registry] {
            BridgeViewModelCollaborators c;
            c.appStore = registry.get<AppStore>();
            c.transfersStore = registry.get<BridgeTransfersStore>();
            c.walletManager = optionalService<WalletManager>(registry);
            c.fiatConversionStore = registry.get<FiatConversionStore>();
            c.settingsStore = registry.get<SettingsStore>();
            c.priceSource = optionalService<FiatPriceSource>(registry);
            return std::shared_ptr<BridgeViewModelInterface>(std::make_shared<BridgeViewModel>(std::move(c)));
        });
        registry.registerFactory<BridgeHistoryViewModelInterface>([&registry] {
            return std::shared_ptr<BridgeHistoryViewModelInterface>(std::make_shared<BridgeHistoryViewModel>(
                registry.get<BridgeTransfersStore>(), registry.get<AppStore>()));
        });
        // One per details sheet: the transfer, seen under the wallet name the caller gives.
        registry.registerFactoryParam<BridgeDetailsViewModelInterface, BridgeTransfer, QString>(
            [&registry](std::optional<BridgeTransfer> transfer, std::optional<QString> walletName) {
                if (!transfer)
                    throw std::invalid_argument("the bridge details view model takes the transfer");
                const QString name = walletName ? *walletName : transfer->walletId;
                return std::shared_ptr<BridgeDetailsViewModelInterface>(std::make_shared<BridgeDetailsViewModel>(
                    registry.get<BridgeTransfersStore>(), *transfer, name, optionalService<LinkOpener>(registry)));
            });
        // A new one for every visit of the dEuro savings page.
        registerDEuroViewModel(setup.registry());
    };
    return module;
}

} // namespace qv
