#include "exchange/swap/exchange_swap_registrations.h"

#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "assets/fiat_conversion_service.h"
#include "core_services/print_v.h"
#include "dashboard/history_stores.h"
#include "exchange/provider/chainflip_exchange_provider.h"
#include "exchange/provider/changenow_exchange_provider.h"
#include "exchange/provider/jupiter_exchange_provider.h"
#include "exchange/provider/near_intents_exchange_provider.h"
#include "exchange/provider/stored_trade_clients.h"
#include "exchange/provider/swapsxyz_exchange_provider.h"
#include "exchange/provider/swaptrade_exchange_provider.h"
#include "exchange/provider/trocador_exchange_provider.h"
#include "exchange/provider/xoswap_exchange_provider.h"
#include "exchange/swap/exchange_trade_view_model.h"
#include "exchange/swap/exchange_view_model.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "send/contacts/contact_list_view_model.h"
#include "send/fees_view_model.h"
#include "send/lightning_address/lightning_address_invoice.h"
#include "send/view_model/send_view_model.h"
#include "settings/settings_store.h"

#include <exception>

namespace qv {

std::vector<ExchangeProviderPtr> newSwapProviders(const ExchangeEndpoints& endpoints,
                                                  std::shared_ptr<const SettingsStore> settings) {
    // The version that XOSwap is told is the one the settings report, as for its stored trades.
    ExchangeEndpoints xoSwap = endpoints;
    if (settings)
        xoSwap.appVersion = settings->appVersion();
    const bool torOnly = settings && settings->exchangeStatus.get() == &ExchangeApiMode::torOnly();
    return {
        std::make_shared<ChangeNowExchangeProvider>(settings, endpoints),
        std::make_shared<ChainflipExchangeProvider>(endpoints),
        std::make_shared<SwapTradeExchangeProvider>(endpoints),
        std::make_shared<XOSwapExchangeProvider>(xoSwap),
        std::make_shared<SwapsXyzExchangeProvider>(endpoints),
        std::make_shared<JupiterExchangeProvider>(endpoints),
        std::make_shared<NearIntentsExchangeProvider>(endpoints),
        std::make_shared<TrocadorExchangeProvider>(torOnly, TrocadorExchangeProvider::switchesOf(settings),
                                                   endpoints),
    };
}

namespace {

// An address whose invoice cannot be had (also one refused as an insecure service) resolves to none.
QCoro::Task<std::optional<QString>> resolveLightningAddress(QString address) {
    try {
        co_return co_await getBolt11FromLightingAddress(std::move(address));
    } catch (const std::exception& e) {
        printV(QStringLiteral("Lightning address not resolved for the swap: %1").arg(QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
}

} // namespace

AppModule exchangeSwapModule() {
    AppModule module;
    module.name = "exchange/swap";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        // The stored trades' Exolix client sends a Lightning-address payout as the address's invoice.
        if (registry.isRegistered<ExchangeProviderFactory>())
            registerExolixClient(*registry.get<ExchangeProviderFactory>(), ExchangeEndpoints::current(),
                                 &resolveLightningAddress);
        // One per visit of the swap page, with providers made for it from the endpoints in force then.
        registry.registerFactory<ExchangeViewModelInterface>([&registry] {
            const std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
            ExchangeViewModelCollaborators c;
            c.appStore = registry.get<AppStore>();
            c.tradesStore = registry.get<TradesStore>();
            c.preferences = registry.get<qvprefs::Preferences>();
            c.contactListViewModel = registry.get<ContactListViewModel>();
            c.unspentCoinsListViewModel = registry.get<UnspentCoinsListViewModel>();
            c.feesViewModel = registry.get<FeesViewModel>();
            c.fiatConversionStore = registry.get<FiatConversionStore>();
            c.makeProviders = [settings] { return newSwapProviders(ExchangeEndpoints::current(), settings); };
            if (registry.isRegistered<FiatConversionService>())
                c.fiatConversionService = registry.get<FiatConversionService>();
            c.resolveLightningAddress = &resolveLightningAddress;
            return std::shared_ptr<ExchangeViewModelInterface>(std::make_shared<ExchangeViewModel>(std::move(c)));
        });
        // One per trade page, for the trade that trade creation has just made the store's current one; its
        // deposit is paid from the wallet current then, through a send view model of its own.
        registry.registerFactory<ExchangeTradeViewModelInterface>([&registry] {
            ExchangeTradeViewModelCollaborators c;
            c.wallet = registry.get<AppStore>()->wallet.get();
            c.tradesStore = registry.get<TradesStore>();
            c.sendViewModel = registry.get<SendViewModel>();
            c.feesViewModel = registry.get<FeesViewModel>();
            c.fiatConversionStore = registry.get<FiatConversionStore>();
            if (registry.isRegistered<ExchangeProviderClients>())
                c.providers = registry.get<ExchangeProviderClients>();
            return std::shared_ptr<ExchangeTradeViewModelInterface>(
                std::make_shared<ExchangeTradeViewModel>(std::move(c)));
        });
    };
    return module;
}

} // namespace qv
