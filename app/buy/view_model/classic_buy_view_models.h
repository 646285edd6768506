#pragma once
// The two small view models of the older buy flow: a fiat amount as typed with its currency, and the
// current wallet's type with the chain an EVM wallet has selected. The registry makes a new one on every
// request; no page asks for either yet.

#include "app_core/app_store.h"
#include "core/wallet_type.h"
#include "settings/fiat_currency.h"

#include <qvreactive/reactive.h>

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class ServiceRegistry;
class SettingsStore;

class BuyAmountViewModel {
public:
    // USD, or the settings' fiat currency when it is one offered for buying.
    explicit BuyAmountViewModel(const SettingsStore& settings);

    // As typed, with a point or a comma as the decimal separator.
    reactive::Observable<QString> amount{reactive::Name("BuyAmountViewModelBase.amount"), QString()};
    reactive::Observable<const FiatCurrency*> fiatCurrency{reactive::Name("BuyAmountViewModelBase.fiatCurrency"),
                                                           &FiatCurrency::usd()};
    // `amount` read with every comma taken as a point; 0 when it is no number.
    reactive::Computed<double> doubleAmount;
};

class PaymentViewModel {
    // First: the computed values below read it.
    std::shared_ptr<AppStore> m_appStore;

public:
    explicit PaymentViewModel(std::shared_ptr<AppStore> appStore);

    // A wallet type recognised from a payment; nothing sets it yet.
    reactive::Observable<std::optional<WalletType>> detectedWalletType{
        reactive::Name("PaymentViewModelBase.detectedWalletType"), std::nullopt};
    reactive::Observable<bool> isProcessing{reactive::Name("PaymentViewModelBase.isProcessing"), false};
    // The chain of the detected type; none while none is detected.
    reactive::Computed<std::optional<int>> detectedChainId;
    // The current wallet's type (none without a wallet).
    reactive::Computed<WalletType> currentWalletType;
    // The chain the current EVM wallet has selected; none for other wallets or a build without EVM.
    reactive::Computed<std::optional<int>> currentChainId;
};

// The number of a typed amount, a comma read as a point; 0 when it is none.
double buyAmountNumber(const QString& typed);

// The registry's factories of both, a new object per request.
void registerClassicBuyViewModels(ServiceRegistry& registry);

} // namespace qv
