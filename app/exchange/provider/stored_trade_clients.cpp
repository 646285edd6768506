#include "exchange/provider/stored_trade_clients.h"

#include "exchange/provider/chainflip_exchange_provider.h"
#include "exchange/provider/changenow_exchange_provider.h"
#include "exchange/provider/exolix_exchange_provider.h"
#include "exchange/provider/jupiter_exchange_provider.h"
#include "exchange/provider/letsexchange_exchange_provider.h"
#include "exchange/provider/near_intents_exchange_provider.h"
#include "exchange/provider/sideshift_exchange_provider.h"
#include "exchange/provider/simpleswap_exchange_provider.h"
#include "exchange/provider/stealthex_exchange_provider.h"
#include "exchange/provider/swapsxyz_exchange_provider.h"
#include "exchange/provider/swaptrade_exchange_provider.h"
#include "exchange/provider/thorchain_exchange_provider.h"
#include "exchange/provider/trocador_exchange_provider.h"
#include "exchange/provider/xoswap_exchange_provider.h"
#include "settings/settings_store.h"

namespace qv {

void registerExolixClient(ExchangeProviderFactory& factory, const ExchangeEndpoints& endpoints,
                          ExolixExchangeProvider::LightningResolver resolveLightningAddress) {
    factory.registerClient(ExchangeProviderDescription::exolix(), [endpoints, resolveLightningAddress] {
        return std::make_shared<ExolixExchangeProvider>(endpoints, resolveLightningAddress);
    });
}

void registerStoredTradeClients(ExchangeProviderFactory& factory, const ExchangeEndpoints& endpoints,
                                std::shared_ptr<SettingsStore> settings,
                                ExolixExchangeProvider::LightningResolver resolveLightningAddress) {
    factory.registerClient(ExchangeProviderDescription::changeNow(), [endpoints, settings] {
        return std::make_shared<ChangeNowExchangeProvider>(settings, endpoints);
    });
    factory.registerClient(ExchangeProviderDescription::swapTrade(),
                           [endpoints] { return std::make_shared<SwapTradeExchangeProvider>(endpoints); });
    factory.registerClient(ExchangeProviderDescription::sideShift(),
                           [endpoints] { return std::make_shared<SideShiftExchangeProvider>(endpoints); });
    factory.registerClient(ExchangeProviderDescription::simpleSwap(),
                           [endpoints] { return std::make_shared<SimpleSwapExchangeProvider>(endpoints); });
    factory.registerClient(ExchangeProviderDescription::letsExchange(),
                           [endpoints] { return std::make_shared<LetsExchangeExchangeProvider>(endpoints); });
    factory.registerClient(ExchangeProviderDescription::stealthEx(),
                           [endpoints] { return std::make_shared<StealthExExchangeProvider>(endpoints); });
    registerExolixClient(factory, endpoints, std::move(resolveLightningAddress));
    factory.registerClient(ExchangeProviderDescription::thorChain(),
                           [endpoints] { return std::make_shared<ThorChainExchangeProvider>(endpoints); });
    factory.registerClient(ExchangeProviderDescription::chainflip(),
                           [endpoints] { return std::make_shared<ChainflipExchangeProvider>(endpoints); });
    // A stored trade is refreshed without the swap page's partner switches or its "Tor only" mode.
    factory.registerClient(ExchangeProviderDescription::trocador(), [endpoints] {
        return std::make_shared<TrocadorExchangeProvider>(false, nullptr, endpoints);
    });
    // Each client gets its own, empty token cache.
    factory.registerClient(ExchangeProviderDescription::swapsXyz(),
                           [endpoints] { return std::make_shared<SwapsXyzExchangeProvider>(endpoints); });
    // The service is told the version the settings report.
    factory.registerClient(ExchangeProviderDescription::xoSwap(), [endpoints, settings] {
        ExchangeEndpoints own = endpoints;
        if (settings)
            own.appVersion = settings->appVersion();
        return std::make_shared<XOSwapExchangeProvider>(own);
    });
    factory.registerClient(ExchangeProviderDescription::nearIntents(),
                           [endpoints] { return std::make_shared<NearIntentsExchangeProvider>(endpoints); });
    // A Jupiter swap has no status at the service: its refresh fails and the stored trade stays.
    factory.registerClient(ExchangeProviderDescription::jupiter(),
                           [endpoints] { return std::make_shared<JupiterExchangeProvider>(endpoints); });
}

} // namespace qv
