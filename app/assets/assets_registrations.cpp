#include "assets/assets_registrations.h"

#include "assets/fiat_conversion_service.h"
#include "assets/home_settings_view_model.h"
#include "assets/nft_view_model.h"
#include "core/qova_exception.h"
#include "core_services/service_registry.h"
#include "proxies/evm/evm.h"
#include "proxies/proxy_globals.h"

namespace qv {

namespace {

// The product token is one of BNB Smart Chain's built-in tokens when the build names its contract.
QString productTokenContract() {
    EVM* proxy = evm();
    if (!proxy)
        return {};
    for (const std::shared_ptr<Erc20Token>& token : proxy->getDefaultTokensByChainId(56))
        if (token->title() == QStringLiteral("KVN"))
            return token->contractAddress();
    return {};
}

} // namespace

AppModule assetsModule() {
    AppModule module;
    module.name = "assets";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        // The product token's price source comes from a module above this one; without it the token is
        // priced 0.0.
        registry.registerLazySingleton<FiatConversionService>([&registry] {
            return std::make_shared<FiatConversionService>(FiatConversionService::Sources{
                registry.get<PriceApiClient>(),
                registry.isRegistered<KvnPriceSource>() ? registry.get<KvnPriceSource>() : nullptr,
                &productTokenContract});
        });
        registry.registerLazySingleton<FiatPriceSource>([&registry] {
            return std::make_shared<FiatConversionPriceSource>(registry.get<FiatConversionService>());
        });
        // One per page, over the balance view model the page hands over.
        registry.registerFactoryParam<HomeSettingsViewModel, std::shared_ptr<BalanceViewModel>>(
            [&registry](std::optional<std::shared_ptr<BalanceViewModel>> balances) {
                if (!balances || !*balances)
                    throw QovaException(QStringLiteral("The token settings need a balance view model"));
                return std::make_shared<HomeSettingsViewModel>(registry.get<SettingsStore>(), *balances,
                                                               registry.get<FiatConversionService>());
            });
        // One per NFT page; the sheet queue is absent in a window without WalletConnect's sheets.
        registry.registerFactory<NFTViewModel>([&registry] {
            return std::make_shared<NFTViewModel>(
                registry.get<AppStore>(), registry.isRegistered<BottomSheetService>()
                                              ? registry.get<BottomSheetService>()
                                              : std::shared_ptr<BottomSheetService>());
        });
    };
    return module;
}

} // namespace qv
