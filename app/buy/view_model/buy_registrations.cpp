#include "buy/view_model/buy_registrations.h"

#include "app_core/app_store.h"
#include "buy/buy_provider_context.h"
#include "buy/buy_sell_view_model_interface.h"
#include "buy/order/ramp_order_provider_adapters.h"
#include "buy/provider_type.h"
#include "buy/view_model/buy_sell_view_model.h"
#include "buy/view_model/classic_buy_view_models.h"
#include "core/wallet_base.h"
#include "core_services/hardware/hardware_wallet_view_model.h"
#include "giftcards/qova_pay_order_provider_adapter.h"
#include "secrets/secure_storage.h"

// The provider clients, one include each.
// -- robinhood --
#include "buy/robinhood/robinhood_buy_provider.h"
// -- dfx --
#include "buy/dfx/dfx_buy_provider.h"
// -- onramper --
#include "buy/onramper_buy_provider.h"
// -- moonpay --
#include "buy/moonpay_provider.h"
// -- meld --
#include "buy/meld/meld_buy_provider.h"
// -- kriptonim --
#include "buy/kryptonim_buy_provider.h"

#include <functional>
#include <stdexcept>

namespace qv {

// What a provider is made with, read from the registry at the look-up: the wallet current now and, for a
// hardware wallet, the device view model; the browser and the launch page when the window registered them.
BuyProviderContext buyProviderContext(ServiceRegistry& registry) {
    BuyProviderContext context;
    context.wallet = registry.get<AppStore>()->wallet.get();
    if (!context.wallet)
        throw std::logic_error("A buy provider needs a current wallet");
    if (context.wallet->isHardwareWallet() && context.wallet->hardwareWalletType() &&
        registry.isRegistered<HardwareWalletViewModel>())
        context.hardwareWalletViewModel = registry.get<HardwareWalletViewModel>(*context.wallet->hardwareWalletType());
    context.endpoints = RampEndpoints::current();
    if (registry.isRegistered<LinkOpener>())
        context.linkOpener = registry.get<LinkOpener>();
    if (registry.isRegistered<BuyLaunchUi>())
        context.ui = registry.get<BuyLaunchUi>();
    context.settings = registry.get<SettingsStore>();
    return context;
}

namespace {

using ProviderMaker = std::function<std::shared_ptr<BuyProvider>(BuyProviderContext)>;

void registerProvider(ServiceRegistry& registry, ProviderType kind, ProviderMaker make) {
    registry.registerFactory<BuyProvider>([&registry, make = std::move(make)] { return make(buyProviderContext(registry)); },
                                          providerTypeName(kind));
}

} // namespace

AppModule buyModule() {
    AppModule module;
    module.name = "buy";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        // The flow's view model, one per opened flow, and the older flow's two.
        registerBuySellViewModel(registry);
        registerClassicBuyViewModels(registry);
        // The order details refresh the old on-ramp's and the gift-card service's orders through these;
        // a gift-card look-up reads the session from the secure store of the registry.
        registry.registerSingleton<OrderProviderAdapters>(std::make_shared<RampOrderProviderAdapters>(
            [] { return RampEndpoints::current(); },
            [&registry](std::shared_ptr<WalletBase> wallet) -> std::shared_ptr<OrderProviderAdapter> {
                return std::make_shared<QovaPayOrderProviderAdapter>(std::move(wallet), registry.get<SecureStorage>());
            }));
        // One line per provider kind:
        //   registerProvider(registry, ProviderType::x, [](BuyProviderContext c) -> std::shared_ptr<BuyProvider> {
        //       return std::make_shared<XProvider>(std::move(c)); });
        // -- robinhood --
        registerProvider(registry, ProviderType::robinhood, [](BuyProviderContext c) -> std::shared_ptr<BuyProvider> {
            return std::make_shared<RobinhoodBuyProvider>(std::move(c));
        });
        // -- dfx --
        registerProvider(registry, ProviderType::dfx, [](BuyProviderContext c) -> std::shared_ptr<BuyProvider> {
            return std::make_shared<DFXBuyProvider>(std::move(c));
        });
        // -- onramper --
        registerProvider(registry, ProviderType::onramper, [](BuyProviderContext c) -> std::shared_ptr<BuyProvider> {
            return std::make_shared<OnRamperBuyProvider>(std::move(c));
        });
        // -- moonpay --
        registerProvider(registry, ProviderType::moonpay, [](BuyProviderContext c) -> std::shared_ptr<BuyProvider> {
            return std::make_shared<MoonPayProvider>(std::move(c));
        });
        // -- meld --
        registerProvider(registry, ProviderType::meld, [](BuyProviderContext c) -> std::shared_ptr<BuyProvider> {
            return std::make_shared<MeldBuyProvider>(std::move(c));
        });
        // -- kriptonim --
        registerProvider(registry, ProviderType::kriptonim, [](BuyProviderContext c) -> std::shared_ptr<BuyProvider> {
            return std::make_shared<KryptonimBuyProvider>(std::move(c));
        });
    };
    return module;
}

} // namespace qv
