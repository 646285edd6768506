#include "send/send_registrations.h"

#include "app_core/app_store.h"
#include "send/account_editor_factory.h"
#include "send/fees_view_model.h"
#include "send/pay_routing/any_pay_service.h"
#include "send/pay_routing/token_lookup.h"
#include "send/pay_routing/wallet_switch_service.h"

namespace qv {

AppModule sendModule() {
    AppModule module;
    module.name = "send";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        registry.registerFactory<FeesViewModel>(
            [&registry] { return std::make_shared<FeesViewModel>(registry.get<AppStore>()); });
        registry.registerFactory<WalletSwitchService>([&registry] {
            return std::make_shared<WalletSwitchService>(registry.get<AppStore>(),
                                                         registry.get<WalletLoadingService>());
        });
        registry.registerFactory<AnyPayService>([&registry] {
            return std::make_shared<AnyPayService>(registry.get<AppStore>(),
                                                   registry.get<WalletSwitchService>(),
                                                   std::make_shared<StoredTokenLookup>());
        });

        // The account editors of the wallet current when asked for.
        const auto appStore = registry.get<AppStore>();
        registry.registerFactory<WalletAccountEditOrCreateViewModel>(
            [appStore] { return makeWalletAccountEditOrCreateViewModel(appStore->wallet.get()); });
        registry.registerFactory<BitcoinAccountEditOrCreateViewModel>([appStore] {
            return std::make_shared<BitcoinAccountEditOrCreateViewModel>(appStore->wallet.get());
        });
        registry.registerFactoryParam<MoneroAccountEditOrCreateViewModel, AccountListItem>(
            [appStore](std::optional<AccountListItem> row) {
                return makeMoneroAccountEditOrCreateViewModel(appStore->wallet.get(), std::move(row));
            });
    };
    return module;
}

} // namespace qv
