#pragma once
// What the swap pages read and change of a swap: the exchange view model and the view model of a created
// trade as interfaces. The pages keep no swap state of their own; every quote, limit, rate and trade comes
// from the implementation behind these. Observable values are fields (the pages react to them and write
// the ones marked as written by the page); computed values and actions are virtual.

#include "core/crypto_currency.h"
#include "core/money.h"
#include "core/sync_status.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core/wallet_info_address_info.h"
#include "exchange/exchange_provider.h"
#include "exchange/trade.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class AmountParsingProxy;
class FeesViewModel;
class FiatCurrency;
class SendViewModel;
class UnspentCoinsListViewModel;

// The trade-creation states that the swap page acts on; `initial` before any request.
enum class ExchangeTradeStateKind {
    initial,
    tradeIsCreating,
    tradeIsCreatedSuccessfully,
    tradeIsCreatedFailure
};

struct ExchangeTradeState {
    ExchangeTradeStateKind kind = ExchangeTradeStateKind::initial;
    // Of a failure only: the title (such as "Trade not created") and the error text.
    QString title;
    QString error;
    bool operator==(const ExchangeTradeState&) const = default;
};

// The providers' limits of the current pair; an absent side imposes nothing.
struct ExchangeLimits {
    std::optional<double> min;
    std::optional<double> max;
    bool operator==(const ExchangeLimits&) const = default;
};

using ExchangeProviderPtr = std::shared_ptr<ExchangeProvider>;

// Opens the fiat currency picker over a page; `chosen` runs with the picked currency only.
class FiatCurrencyPicker {
public:
    virtual ~FiatCurrencyPicker() = default;
    virtual void pick(const FiatCurrency* current, std::function<void(const FiatCurrency*)> chosen) = 0;
};

class ExchangeViewModelInterface {
public:
    virtual ~ExchangeViewModelInterface() = default;

    // ---- observable values ----
    reactive::Observable<CryptoCurrency::Ptr> depositCurrency;
    reactive::Observable<CryptoCurrency::Ptr> receiveCurrency;
    // Also written by the page. Writing the receive address clears the display name.
    reactive::Observable<QString> depositAddress;
    reactive::Observable<QString> receiveAddress;
    reactive::Observable<QString> receiveAddressDisplayName;
    reactive::Observable<QString> receiveAddressExtraId;
    reactive::Observable<std::vector<ExchangeProviderPtr>> selectedProviders;
    reactive::Observable<std::vector<ExchangeProviderPtr>> providerList;
    // The best-rate provider as shown, copied from bestRateProvider a short while after it changes.
    reactive::Observable<ExchangeProviderPtr> providerDisplay;
    reactive::Observable<ExchangeProviderPtr> bestRateProvider;
    reactive::Observable<ExchangeProviderPtr> forcedProvider;
    reactive::Observable<bool> noProviderForPair{false};
    // Written by the page too.
    reactive::Observable<bool> isFixedRateMode{false};
    reactive::Observable<bool> isSendAllEnabled{false};
    reactive::Observable<bool> isReceiveAmountEntered{false};
    reactive::Observable<bool> isSendFromExternal{false};
    // Set by the page while the confirmation sheet is open.
    reactive::Observable<bool> tradeStarted{false};
    reactive::Observable<bool> forceDecentralizedExchanges{false};
    reactive::Observable<ExchangeTradeState> tradeState;
    reactive::Observable<ExchangeLimits> limits;
    reactive::Observable<double> bestRate{0};
    reactive::Observable<double> forcedProviderRate{0};
    // What Max would send of the deposit currency.
    reactive::Observable<QString> depositAvailableAmount;

    // A plain field: the own wallet chosen as the swap's receiver, read when the trade is created.
    std::shared_ptr<WalletInfo> receiveWalletInfo;

    // ---- computed values ----
    virtual std::shared_ptr<WalletBase> wallet() const = 0;
    virtual SyncStatusPtr status() const = 0;
    virtual FeesViewModel* feesViewModel() const = 0;
    virtual std::shared_ptr<const AmountParsingProxy> amountParsingProxy() const = 0;
    // The coins this swap may spend.
    virtual std::shared_ptr<UnspentCoinsListViewModel> unspentCoinsListViewModel() const = 0;
    // The application's fiat currency.
    virtual const FiatCurrency* fiatCurrency() const = 0;
    virtual bool isFiatDisabled() const = 0;
    // Display texts of the amounts; empty without an amount.
    virtual QString depositAmount() const = 0;
    virtual QString receiveAmount() const = 0;
    // Two decimals, "0.00" for a zero or uncomputable product, empty without an amount or price.
    virtual QString depositAmountFiat() const = 0;
    virtual QString receiveAmountFiat() const = 0;
    virtual QString roundedDepositAmount() const = 0;
    virtual QString roundedReceiveAmount() const = 0;
    virtual QString roundedReceiveAmountFiat() const = 0;
    virtual QString roundedDepositAmountFiat(int precision) const = 0;
    virtual bool hasDepositAmount() const = 0;
    // Plain decimal text; "0.0" without an amount.
    virtual QString depositAmountCanonical() const = 0;
    virtual bool useDepositBaseUnit() const = 0;
    virtual bool useReceiveBaseUnit() const = 0;
    virtual bool isAvailableInSelected() const = 0;
    virtual bool hasAllAmount() const = 0;
    virtual std::optional<QString> balanceDisplay() const = 0;
    virtual std::vector<CryptoCurrency::Ptr> depositCurrencies() const = 0;
    virtual std::vector<CryptoCurrency::Ptr> receiveCurrencies() const = 0;

    // ---- actions ----
    virtual void changeDepositCurrency(CryptoCurrency::Ptr currency) = 0;
    virtual void changeReceiveCurrency(CryptoCurrency::Ptr currency) = 0;
    virtual void reverseSwapDirection() = 0;
    virtual void enableSendAllAmount() = 0;
    virtual void enableFixedRateMode() = 0;
    // Asynchronous; the results arrive in the observable values.
    virtual void changeDepositAmount(const QString& text, bool isCanonical = false) = 0;
    virtual void changeReceiveAmount(const QString& text) = 0;
    virtual std::optional<Money> setCanonicalReceiveAmount(const QString& text) = 0;
    virtual void setDepositAmountFromFiat(const QString& text) = 0;
    virtual void setReceiveAmountFromFiat(const QString& text) = 0;
    virtual void calculateBestRate() = 0;
    // Ignored while a trade is being created; ends in tradeState.
    virtual void createTrade() = 0;
    virtual bool shouldDisplayTOTP() = 0;
    virtual bool useSameWalletAddress(const CryptoCurrency::Ptr& currency) const = 0;
    virtual void addExchangeProvider(const ExchangeProviderPtr& provider) = 0;
    virtual void removeExchangeProvider(const ExchangeProviderPtr& provider) = 0;
    virtual void saveSelectedProviders() = 0;
    virtual void toggleForceDecentralizedExchanges() = 0;
    virtual void setForcedProvider(const ExchangeProviderPtr& provider) = 0;
    virtual void showFiatCurrencyPicker(FiatCurrencyPicker& picker) = 0;
    virtual QCoro::Task<std::vector<std::shared_ptr<WalletInfo>>> receiveWallets() = 0;
    virtual QCoro::Task<std::vector<std::shared_ptr<WalletInfo>>> depositWallets() = 0;
    virtual QCoro::Task<std::vector<std::shared_ptr<WalletInfoAddressInfo>>>
    addressesForAccountsWallet(std::shared_ptr<WalletInfo> wallet) = 0;
    // Stops the rate timer and the view model's own reactions.
    virtual void dispose() = 0;
};

// The created trade (the trade store's current one) and the send view model that pays its deposit.
class ExchangeTradeViewModelInterface {
public:
    virtual ~ExchangeTradeViewModelInterface() = default;

    reactive::Observable<Trade> trade;

    virtual SendViewModel* sendViewModel() const = 0;
    // Builds the deposit transaction in the send view model, or puts the reason the current wallet
    // cannot pay into its state.
    virtual QCoro::Task<> confirmSending() = 0;
    // Empty while fiat display is disabled.
    virtual QString pendingTransactionFeeFiatAmountFormatted() const = 0;
    // The deposit's payment request in its text form; none without an input address or currency.
    virtual std::optional<QString> paymentUri() const = 0;
};

} // namespace qv
