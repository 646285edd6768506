#pragma once
// The state behind the swap page: the pair and both sides' wallets and addresses, the offered and
// selected providers, their combined limits and the providers ranked by rate, the amounts both ways
// with their fiat values and send-all per wallet family, and the creation of the trade, offered to the
// providers best rate first until one makes a trade that passes our own checks.
//
// Runs on the UI thread. Limits and rate runs ask their providers at the same time, each call bounded
// by 7 s; a run started before a change of the pair, the amount or the mode drops its results, so a
// stale answer never overwrites a newer quote.

#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "exchange/exchange_view_model_interface.h"
#include "lifecycle/wallet_change_listener_view_model.h"

#include <prefs/preferences.h>
#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

class ContactListViewModel;
class FiatConversionService;
class TradesStore;
class TransactionPriority;
class TrocadorExchangeProvider;
class WalletContact;

enum class LimitsState { initial, isLoading, loadedSuccessfully, loadedFailure };

struct ExchangeViewModelCollaborators {
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<TradesStore> tradesStore;
    std::shared_ptr<qvprefs::Preferences> preferences;
    std::shared_ptr<ContactListViewModel> contactListViewModel;
    std::shared_ptr<UnspentCoinsListViewModel> unspentCoinsListViewModel;
    std::shared_ptr<FeesViewModel> feesViewModel;
    std::shared_ptr<FiatConversionStore> fiatConversionStore;
    // The eight providers offered for new swaps, in their order; made afresh for each visit.
    std::function<std::vector<ExchangeProviderPtr>()> makeProviders;
    // Fetches a currency's price in a fiat currency (through Tor when asked); null: prices are not
    // fetched and stay unknown.
    std::shared_ptr<FiatConversionService> fiatConversionService;
    // A Lightning address to a BOLT11 invoice; none when it cannot be resolved.
    std::function<QCoro::Task<std::optional<QString>>(QString)> resolveLightningAddress;
    // The timers (rate refresh, 300 ms display delay, Lightning balance poll, 7 s call limit, 200 ms
    // retry); null: the thread's default scheduler.
    reactive::Scheduler* scheduler = nullptr;
};

class ExchangeViewModel : public ExchangeViewModelInterface, public WalletChangeListenerViewModel {
public:
    explicit ExchangeViewModel(ExchangeViewModelCollaborators collaborators);
    ~ExchangeViewModel() override;

    // ---- observable values beyond the interface's ----
    reactive::Observable<ExchangeProviderPtr> provider;
    reactive::Observable<LimitsState> limitsState{LimitsState::initial};
    reactive::Observable<std::optional<Money>> _depositAmount;
    reactive::Observable<std::optional<Money>> _receiveAmount;
    reactive::Observable<bool> isDepositAddressEnabled{true};
    reactive::Observable<bool> isReceiveAmountEditable{true};
    reactive::ObservableList<CryptoCurrency::Ptr> receiveCurrencyList;
    reactive::ObservableList<CryptoCurrency::Ptr> depositCurrencyList;

    // ---- plain state ----
    bool _useTorOnly = false;
    // The selected providers that this visit offers, in selection order.
    std::vector<ExchangeProviderPtr> _availableProviders;
    // Every provider that gave a rate, highest rate first; providers with equal rates all stay, the
    // later in the selection first.
    std::vector<std::pair<double, ExchangeProviderPtr>> _sortedAvailableProviders;
    // The last limits load's answer per asked provider; none for a failed or late call.
    std::vector<std::pair<ExchangeProviderPtr, std::optional<Limits>>> _providerLimits;

    // ---- the interface ----
    std::shared_ptr<WalletBase> wallet() const override;
    SyncStatusPtr status() const override;
    FeesViewModel* feesViewModel() const override;
    std::shared_ptr<const AmountParsingProxy> amountParsingProxy() const override;
    std::shared_ptr<UnspentCoinsListViewModel> unspentCoinsListViewModel() const override;
    const FiatCurrency* fiatCurrency() const override;
    bool isFiatDisabled() const override;
    QString depositAmount() const override;
    QString receiveAmount() const override;
    QString depositAmountFiat() const override;
    QString receiveAmountFiat() const override;
    QString roundedDepositAmount() const override;
    QString roundedReceiveAmount() const override;
    QString roundedReceiveAmountFiat() const override;
    QString roundedDepositAmountFiat(int precision) const override;
    bool hasDepositAmount() const override;
    QString depositAmountCanonical() const override;
    bool useDepositBaseUnit() const override;
    bool useReceiveBaseUnit() const override;
    bool isAvailableInSelected() const override;
    bool hasAllAmount() const override;
    std::optional<QString> balanceDisplay() const override;
    std::vector<CryptoCurrency::Ptr> depositCurrencies() const override;
    std::vector<CryptoCurrency::Ptr> receiveCurrencies() const override;

    void changeDepositCurrency(CryptoCurrency::Ptr currency) override;
    void changeReceiveCurrency(CryptoCurrency::Ptr currency) override;
    void reverseSwapDirection() override;
    void enableSendAllAmount() override;
    void enableFixedRateMode() override;
    void changeDepositAmount(const QString& text, bool isCanonical = false) override;
    void changeReceiveAmount(const QString& text) override;
    std::optional<Money> setCanonicalReceiveAmount(const QString& text) override;
    void setDepositAmountFromFiat(const QString& text) override;
    void setReceiveAmountFromFiat(const QString& text) override;
    void calculateBestRate() override;
    void createTrade() override;
    bool shouldDisplayTOTP() override;
    bool useSameWalletAddress(const CryptoCurrency::Ptr& currency) const override;
    void addExchangeProvider(const ExchangeProviderPtr& provider) override;
    void removeExchangeProvider(const ExchangeProviderPtr& provider) override;
    void saveSelectedProviders() override;
    void toggleForceDecentralizedExchanges() override;
    void setForcedProvider(const ExchangeProviderPtr& provider) override;
    void showFiatCurrencyPicker(FiatCurrencyPicker& picker) override;
    QCoro::Task<std::vector<std::shared_ptr<WalletInfo>>> receiveWallets() override;
    QCoro::Task<std::vector<std::shared_ptr<WalletInfo>>> depositWallets() override;
    QCoro::Task<std::vector<std::shared_ptr<WalletInfoAddressInfo>>>
    addressesForAccountsWallet(std::shared_ptr<WalletInfo> wallet) override;
    void dispose() override;

    // ---- awaitable forms, for trade creation and tests ----
    QCoro::Task<> loadLimits();
    QCoro::Task<> runBestRate();
    QCoro::Task<> calculateForcedProviderRate();
    QCoro::Task<> changeDepositAmountAsync(QString text, bool isCanonical = false);
    QCoro::Task<> changeReceiveAmountAsync(QString text);
    QCoro::Task<> calculateDepositAllAmount();
    QCoro::Task<> updateDepositAvailableAmount();
    QCoro::Task<> fetchFiatPrice(CryptoCurrency::Ptr currency);
    QCoro::Task<> updateAllTrocadorProviderStates(std::shared_ptr<TrocadorExchangeProvider> trocador);
    QCoro::Task<> createTradeAsync();

    // ---- helpers both halves use ----
    bool isElectrumWallet() const;
    // The fee priority stored for the wallet's type and chain; throws BadWalletTypeException where
    // none is stored.
    const TransactionPriority* transactionPriority() const;
    bool _excludeProviderForSwapAll(const ExchangeProvider& provider) const;
    bool _excludeProviderForReceiveExtraId(const ExchangeProvider& provider) const;
    // The wallet contacts of the receive (deposit) currency.
    std::vector<WalletContact> walletContactsToShow() const;
    std::vector<WalletContact> refundWalletContactsToShow() const;
    bool shouldDisplayTOTP2FAForExchangesToInternalWallet() const;
    bool shouldDisplayTOTP2FAForExchangesToExternalWallet() const;
    bool checkIfWalletIsAnInternalWallet(const QString& address) const;

    // Work started and not yet ended (tests wait for it to be 0).
    int pendingWork() const { return m_pendingWork; }

private:
    void _onPairChange(bool clearBoth = false);
    void _setProviders();
    void _setAvailableProviders();
    void _initialPairBasedOnWallet();
    void schedule(std::chrono::milliseconds delay, std::function<void()> task);
    // Starts a task not awaited, counted in pendingWork; its failure is logged.
    void start(QCoro::Task<> task, const char* what);

    // ---- the quote's own helpers ----
    enum class TokenFamily { erc20, spl, trc20 };
    QCoro::Task<> injectTokens(TokenFamily family);
    void injectIntoCurrencyLists(const std::vector<CryptoCurrency::Ptr>& tokens);
    void scheduleBestRateTick();
    // The amount a quote is asked for: the driving side's amount, else the currency's default.
    double quoteAmount() const;
    // The forced provider's rate while one is forced, else the best rate.
    double currentRate() const;
    std::optional<double> priceOf(const CryptoCurrency::Ptr& currency) const;
    QString fiatOf(const std::optional<Money>& amount) const;
    std::optional<QString> cryptoFromFiat(const QString& text, const CryptoCurrency::Ptr& currency) const;
    QCoro::Task<> pollLightningBalance(CryptoCurrency::Ptr remembered);
    // A forced provider's rate is of one pair and mode: after a change of either it is asked again.
    void reaskForcedProvider();

    // ---- trade creation ----
    struct CreateTradeResult {
        bool canCreate = false;
        std::optional<QString> errorMessage; // none when it can, or when no reason is given
    };
    // Our own checks of a trade a provider made for the request, before it is stored.
    CreateTradeResult isCanCreateTrade(const Trade& trade, const TradeRequest& request,
                                       bool isFixedRate) const;
    // The failure text when no trade was stored.
    QCoro::Task<std::optional<QString>> _createTradeSteps();
    // The forced provider alone, else the ranked providers that are selected, best rate first.
    std::vector<std::pair<double, ExchangeProviderPtr>> _tradeCandidates() const;
    QCoro::Task<> _useOwnReceiveAddress(std::shared_ptr<WalletBase> current);
    // True when this provider's trade was stored.
    QCoro::Task<bool> _tryCandidate(std::shared_ptr<WalletBase> current, double rate,
                                    ExchangeProviderPtr candidate);
    void _failTradeCreation(const QString& error);

    ExchangeViewModelCollaborators m_c;
    std::unique_ptr<reactive::Scheduler> m_ownScheduler;
    reactive::Scheduler* m_scheduler = nullptr;
    // Bumped by every change that makes a running limits load or rate run stale.
    quint64 m_quoteGeneration = 0;
    // Bumped by a change of the pair, the mode or the saved selection only: an amount typed during a
    // limits load does not make its limits stale.
    quint64 m_pairGeneration = 0;
    // Bumped by every amount given to either side: a send-all answer that comes after one is dropped.
    quint64 m_amountGeneration = 0;
    // Bumped by every ask of the forced provider: only the newest ask's answer is its rate.
    quint64 m_forcedGeneration = 0;
    std::vector<reactive::Disposer> _reactionDisposers;
    reactive::Disposer m_trocadorReaction;
    std::shared_ptr<bool> m_bestRateSync;
    int m_pendingWork = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The last current wallet: while none is current (the wallet closed under an open page) the view
    // model goes on with it rather than reading a null wallet.
    mutable std::shared_ptr<WalletBase> m_lastWallet;
};

} // namespace qv
