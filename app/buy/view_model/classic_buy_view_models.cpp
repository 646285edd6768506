#include "buy/view_model/classic_buy_view_models.h"

#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core_services/service_registry.h"
#include "proxies/evm/evm.h"
#include "proxies/proxy_globals.h"
#include "settings/settings_store.h"

namespace qv {

double buyAmountNumber(const QString& typed) {
    QString text = typed;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

BuyAmountViewModel::BuyAmountViewModel(const SettingsStore& settings)
    : doubleAmount(reactive::Name("BuyAmountViewModelBase.doubleAmount"),
                   [this] { return buyAmountNumber(amount.get()); }) {
    const FiatCurrency* chosen = settings.fiatCurrency.get();
    if (chosen && FiatCurrency::currenciesAvailableToBuyWith().contains(chosen))
        fiatCurrency.set(chosen);
}

namespace {

// The chain of an EVM wallet type through the EVM proxy; none for other types or without the proxy.
std::optional<int> chainOfEvmType(std::optional<WalletType> type) {
    if (!type || !isEvmWalletType(*type))
        return std::nullopt;
    EVM* proxy = evm();
    if (!proxy)
        return std::nullopt;
    return proxy->getChainIdByWalletType(*type);
}

} // namespace

PaymentViewModel::PaymentViewModel(std::shared_ptr<AppStore> appStore)
    : m_appStore(std::move(appStore)),
      detectedChainId(reactive::Name("PaymentViewModelBase.detectedChainId"),
                      [this] { return chainOfEvmType(detectedWalletType.get()); }),
      currentWalletType(reactive::Name("PaymentViewModelBase.currentWalletType"),
                        [this] {
                            const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
                            return wallet ? wallet->walletInfo()->type : WalletType::none;
                        }),
      currentChainId(reactive::Name("PaymentViewModelBase.currentChainId"),
                     [this]() -> std::optional<int> {
                         const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
                         if (!wallet || !isEvmWalletType(wallet->walletInfo()->type))
                             return std::nullopt;
                         EVM* proxy = evm();
                         if (!proxy)
                             return std::nullopt;
                         return proxy->getSelectedChainId(*wallet);
                     }) {}

void registerClassicBuyViewModels(ServiceRegistry& registry) {
    registry.registerFactory<BuyAmountViewModel>(
        [&registry] { return std::make_shared<BuyAmountViewModel>(*registry.get<SettingsStore>()); });
    registry.registerFactory<PaymentViewModel>(
        [&registry] { return std::make_shared<PaymentViewModel>(registry.get<AppStore>()); });
}

} // namespace qv
