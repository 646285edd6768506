#pragma once
// The state behind the buy and sell pages of one opened flow: the pair and the amounts, the providers of
// the flow's direction made afresh for the current wallet at each re-initialisation, their payment
// methods, their quotes ranked into a recommended list and further options with the best-rate badge, the
// amounts converted both ways with the best-rate quote, and the launch of the chosen provider.
//
// Runs on the UI thread. Method and quote requests go to the providers at the same time, each bounded by
// 10 s on the scheduler's clock; a provider that fails a quote request counts as answering none. A
// calculation started before a change of the pair, the requested amount or the payment method drops its
// result (and asks again when nothing newer is asking), and a method load started before a newer
// re-initialisation drops its methods, so stale answers never overwrite newer ones. A change of the
// current wallet re-initialises: providers and the delivery address follow the new wallet.

#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "buy/buy_quote.h"
#include "buy/buy_sell_view_model_interface.h"
#include "buy/provider_type.h"
#include "lifecycle/wallet_change_listener_view_model.h"

#include <qvreactive/reactive.h>
#include <qvreactive/scheduler.h>

#include <QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

class ServiceRegistry;

struct BuySellViewModelCollaborators {
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<FiatConversionStore> fiatConversionStore;
    // Where the providers come from, one new object per kind and re-initialisation; it outlives the view
    // model.
    ServiceRegistry* registry = nullptr;
    // The clock of the 10 s request limits; null: the thread's default scheduler.
    reactive::Scheduler* scheduler = nullptr;
};

class BuySellViewModel : public BuySellViewModelInterface, public WalletChangeListenerViewModel {
public:
    // Throws StateError when no wallet is current.
    BuySellViewModel(BuySellViewModelCollaborators collaborators, BuySellPageMode mode,
                     CryptoCurrency::Ptr initialCurrency = nullptr);
    ~BuySellViewModel() override;

    // ---- observable values beyond the interface's ----
    // The canonical crypto amount in whole coins, or a placeholder; `cryptoAmount` shows it.
    reactive::Observable<QString> _cryptoAmount;
    reactive::Observable<QString> cryptoCurrencyAddress;
    reactive::Observable<bool> isCryptoCurrencyAddressEnabled{false};
    reactive::Observable<std::vector<std::shared_ptr<BuyProvider>>> providerList;

    // ---- plain state ----
    // The first recommended quote by payout; its rate converts the amounts. Kept until the next
    // calculation that produces quotes, and dropped with the providers when the wallet changes.
    std::shared_ptr<BuyQuote> bestRateQuote;

    // ---- the interface ----
    BuySellPageMode pageMode() const override { return m_mode; }
    std::vector<CryptoCurrency::Ptr> cryptoCurrencies() const override;
    std::vector<CryptoCurrency::Ptr> activeWalletCurrencies() const override;
    bool hasMultipleCurrencies() const override;
    QStringList defaultAmounts() const override;
    std::optional<QString> maxFiatAmount() const override;
    std::optional<Money> amountForQuote(const Quote& quote) const override;
    std::optional<Money> fiatAmountForQuote(const Quote& quote) const override;
    QString cryptoSymbol(const CryptoCurrency& currency) const override;

    QCoro::Task<> changeFiatAmount(QString amount) override;
    // A text that is not a plain decimal number with a point stores nothing (logged).
    void setCryptoAmountFromFiat(const QString& amount) override;
    void changeCryptoCurrency(CryptoCurrency::Ptr currency) override;
    void changeFiatCurrency(const FiatCurrency* currency) override;
    QCoro::Task<> calculateBestRate() override;
    void changeOption(std::shared_ptr<Quote> quote) override;
    void changeOption(const PaymentMethod& method) override;
    // Throws StateError without a selected quote, before any provider is contacted.
    QCoro::Task<> launchTrade(QWidget* context) override;

    // ---- beyond the interface ----
    std::vector<const FiatCurrency*> fiatCurrencies() const;
    // Whole coins, or base units while `useSatoshi`.
    QCoro::Task<> changeCryptoAmount(QString amount);
    QCoro::Task<> setCryptoAmountFromFiatAsync(QString amount);
    QCoro::Task<> _getAvailablePaymentTypes();
    // New providers of the direction's kinds, in the kinds' order; a kind that cannot be made is left
    // out.
    std::vector<std::shared_ptr<BuyProvider>> availableBuyProviders() const;
    std::vector<std::shared_ptr<BuyProvider>> availableSellProviders() const;
    // Whether the provider's pairs hold the selected pair.
    bool isEligible(const BuyProvider& provider) const;
    // Fiat when buying, crypto when selling; the defaults when the text is no number.
    double amount() const;
    bool isReadyToTrade() const;
    bool isBuySellQuoteFailed() const;
    std::optional<QString> buySellQuoteFailedError() const;
    bool useSatoshi() const;
    std::shared_ptr<const AmountParsingProxy> amountParsingProxy() const;
    // Work started and not yet ended (tests wait for it to be 0).
    int pendingWork() const { return m_pendingWork; }

protected:
    void onWalletChange(const std::shared_ptr<WalletBase>& wallet) override;

private:
    struct RequestKey;
    // A quote with what the ranking needs of the provider that answered it.
    struct Ranked {
        std::shared_ptr<BuyQuote> quote;
        QString providerTitle;
        bool isOnramper = false;
    };

    QCoro::Task<> _initialize();
    void startInitialize();
    bool isBuy() const { return m_mode == BuySellPageMode::buy; }
    std::shared_ptr<WalletBase> currentWallet() const;
    void updateAddressEnabled();
    std::vector<std::pair<ProviderType, std::shared_ptr<BuyProvider>>>
    makeProviders(const std::vector<ProviderType>& kinds) const;
    bool isOnramper(const std::shared_ptr<BuyProvider>& provider) const;
    RequestKey requestKey() const;
    // Ranks one calculation's quotes (at least one) into the lists, badges the best rate, selects.
    void rankQuotes(std::vector<Ranked> quotes);
    void failNoProviders();
    std::optional<double> priceOfCrypto() const;
    // Starts a task not awaited, counted in pendingWork; its failure is logged.
    void start(QCoro::Task<> task, const char* what);

    BuySellViewModelCollaborators m_c;
    const BuySellPageMode m_mode;
    std::unique_ptr<reactive::Scheduler> m_ownScheduler;
    reactive::Scheduler* m_scheduler = nullptr;
    // The providers of the current list made for the Onramper kind.
    std::vector<std::shared_ptr<BuyProvider>> m_onramperProviders;
    // Bumped by every calculation that starts: only the newest one asks again after a drop.
    quint64 m_calculationTicket = 0;
    // Bumped by every re-initialisation (new provider objects): a method load or a calculation of an
    // older one drops its answers.
    quint64 m_initGeneration = 0;
    int m_pendingWork = 0;
    // The selected pair's look-up key, made again when the pair changes.
    struct EligibilityKey {
        CryptoCurrency::Ptr crypto;
        const FiatCurrency* fiat = nullptr;
        SupportedPairs::Key key;
    };
    mutable EligibilityKey m_eligibility;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The last current wallet: while none is current the view model goes on with it.
    std::shared_ptr<WalletBase> m_lastWallet;
    reactive::Disposer m_displayAmount;
};

// The registry's factory of the flow's view model, with the page's mode (buying when absent) and its
// optional initial currency.
void registerBuySellViewModel(ServiceRegistry& registry);

} // namespace qv
