#pragma once
// Scripted doubles of the exchange view model, a created trade and providers for the swap pages' tests:
// they record every action with its arguments and let the test set every value; they compute no rate,
// limit or trade.

#include "app_core/amount_parsing_proxy.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_view_model_interface.h"

#include <QStringList>

#include <functional>

namespace qv::test {

class ScriptedProvider : public ExchangeProvider {
public:
    explicit ScriptedProvider(const ExchangeProviderDescription& d, bool available = true)
        : m_description(d), m_available(available) {}
    const ExchangeProviderDescription& description() const override { return m_description; }
    bool isAvailable() const override { return m_available; }
    bool isEnabled() const override { return true; }
    bool supportsFixedRate() const override { return false; }
    bool supportsReceiveExtraId() const override { return false; }
    QCoro::Task<bool> checkIsAvailable() override { co_return true; }
    QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr, CryptoCurrency::Ptr, bool) override {
        co_return std::nullopt;
    }
    QCoro::Task<double> fetchRate(CryptoCurrency::Ptr, CryptoCurrency::Ptr, double, bool, bool) override {
        co_return 0.0;
    }
    QCoro::Task<Trade> createTrade(TradeRequest, bool, bool) override {
        throw TradeNotCreatedException(description());
        co_return Trade{};
    }
    QCoro::Task<Trade> findTradeById(QString) override { co_return Trade{}; }

private:
    const ExchangeProviderDescription& m_description;
    bool m_available;
};

class ScriptedExchangeViewModel : public ExchangeViewModelInterface {
public:
    // Every action as "name(arguments)", in call order.
    QStringList calls;

    // The values behind the computed ones, set by the test.
    reactive::Observable<std::shared_ptr<WalletBase>> walletValue;
    reactive::Observable<SyncStatusPtr> statusValue{std::make_shared<SyncedSyncStatus>()};
    reactive::Observable<QString> depositAmountValue, receiveAmountValue;
    reactive::Observable<QString> depositFiatValue, receiveFiatValue;
    reactive::Observable<bool> availableValue{true}, hasAllAmountValue{false}, fiatDisabledValue{false};
    reactive::Observable<std::optional<QString>> balanceValue;
    reactive::Observable<std::vector<CryptoCurrency::Ptr>> depositCurrencyList, receiveCurrencyList;
    std::vector<std::shared_ptr<WalletInfo>> receiveWalletList, depositWalletList;
    std::map<qint64, std::vector<std::shared_ptr<WalletInfoAddressInfo>>> accountAddresses;
    bool totp = false;
    FeesViewModel* fees = nullptr;
    std::shared_ptr<UnspentCoinsListViewModel> coins;
    const FiatCurrency* fiat = nullptr;
    std::shared_ptr<const AmountParsingProxy> proxy = std::make_shared<AmountParsingProxy>(nullptr);
    std::function<bool(const CryptoCurrency::Ptr&)> sameWalletAddress = [](const auto&) { return false; };

    // When set, the current wallet is the application's (it follows wallet switches).
    std::function<std::shared_ptr<WalletBase>()> currentWallet;
    std::shared_ptr<WalletBase> wallet() const override {
        return currentWallet ? currentWallet() : walletValue.get();
    }
    SyncStatusPtr status() const override { return statusValue.get(); }
    FeesViewModel* feesViewModel() const override { return fees; }
    std::shared_ptr<const AmountParsingProxy> amountParsingProxy() const override { return proxy; }
    std::shared_ptr<UnspentCoinsListViewModel> unspentCoinsListViewModel() const override { return coins; }
    const FiatCurrency* fiatCurrency() const override { return fiat; }
    bool isFiatDisabled() const override { return fiatDisabledValue.get(); }
    QString depositAmount() const override { return depositAmountValue.get(); }
    QString receiveAmount() const override { return receiveAmountValue.get(); }
    QString depositAmountFiat() const override { return depositFiatValue.get(); }
    QString receiveAmountFiat() const override { return receiveFiatValue.get(); }
    QString roundedDepositAmount() const override { return depositAmountValue.get(); }
    QString roundedReceiveAmount() const override { return receiveAmountValue.get(); }
    QString roundedReceiveAmountFiat() const override { return receiveFiatValue.get(); }
    QString roundedDepositAmountFiat(int) const override { return depositFiatValue.get(); }
    bool hasDepositAmount() const override { return !depositAmountValue.get().isEmpty(); }
    QString depositAmountCanonical() const override {
        return hasDepositAmount() ? depositAmountValue.get() : QStringLiteral("0.0");
    }
    bool useDepositBaseUnit() const override { return false; }
    bool useReceiveBaseUnit() const override { return false; }
    bool isAvailableInSelected() const override { return availableValue.get(); }
    bool hasAllAmount() const override { return hasAllAmountValue.get(); }
    std::optional<QString> balanceDisplay() const override { return balanceValue.get(); }
    std::vector<CryptoCurrency::Ptr> depositCurrencies() const override { return depositCurrencyList.get(); }
    std::vector<CryptoCurrency::Ptr> receiveCurrencies() const override { return receiveCurrencyList.get(); }

    void changeDepositCurrency(CryptoCurrency::Ptr c) override {
        record(QStringLiteral("changeDepositCurrency(%1)").arg(c ? c->title() : QString()));
        depositCurrency.set(std::move(c));
    }
    void changeReceiveCurrency(CryptoCurrency::Ptr c) override {
        record(QStringLiteral("changeReceiveCurrency(%1)").arg(c ? c->title() : QString()));
        receiveCurrency.set(std::move(c));
    }
    void reverseSwapDirection() override { record(QStringLiteral("reverseSwapDirection()")); }
    void enableSendAllAmount() override {
        record(QStringLiteral("enableSendAllAmount()"));
        isSendAllEnabled.set(true);
    }
    void enableFixedRateMode() override {
        record(QStringLiteral("enableFixedRateMode()"));
        isSendAllEnabled.set(false);
        isFixedRateMode.set(true);
    }
    void changeDepositAmount(const QString& text, bool canonical) override {
        record(QStringLiteral("changeDepositAmount(%1%2)")
                   .arg(text, canonical ? QStringLiteral(", canonical") : QString()));
    }
    void changeReceiveAmount(const QString& text) override {
        record(QStringLiteral("changeReceiveAmount(%1)").arg(text));
    }
    std::optional<Money> setCanonicalReceiveAmount(const QString& text) override {
        record(QStringLiteral("setCanonicalReceiveAmount(%1)").arg(text));
        receiveAmountValue.set(text);
        return std::nullopt;
    }
    void setDepositAmountFromFiat(const QString& t) override {
        record(QStringLiteral("setDepositAmountFromFiat(%1)").arg(t));
    }
    void setReceiveAmountFromFiat(const QString& t) override {
        record(QStringLiteral("setReceiveAmountFromFiat(%1)").arg(t));
    }
    void calculateBestRate() override { record(QStringLiteral("calculateBestRate()")); }
    // The providers' answer to createTrade, as a test scripts it.
    std::function<void()> onCreateTrade;
    void createTrade() override {
        record(QStringLiteral("createTrade()"));
        if (onCreateTrade)
            onCreateTrade();
    }
    bool shouldDisplayTOTP() override {
        record(QStringLiteral("shouldDisplayTOTP()"));
        return totp;
    }
    bool useSameWalletAddress(const CryptoCurrency::Ptr& c) const override { return sameWalletAddress(c); }
    void addExchangeProvider(const ExchangeProviderPtr& p) override {
        record(QStringLiteral("addExchangeProvider(%1)").arg(p->title()));
        if (p->description().isCentralized() && forceDecentralizedExchanges.get())
            return;
        auto list = selectedProviders.get();
        if (std::find(list.begin(), list.end(), p) == list.end())
            list.push_back(p);
        selectedProviders.set(list);
    }
    void removeExchangeProvider(const ExchangeProviderPtr& p) override {
        record(QStringLiteral("removeExchangeProvider(%1)").arg(p->title()));
        auto list = selectedProviders.get();
        std::erase(list, p);
        selectedProviders.set(list);
    }
    void saveSelectedProviders() override { record(QStringLiteral("saveSelectedProviders()")); }
    void toggleForceDecentralizedExchanges() override {
        record(QStringLiteral("toggleForceDecentralizedExchanges()"));
        forceDecentralizedExchanges.set(!forceDecentralizedExchanges.get());
    }
    void setForcedProvider(const ExchangeProviderPtr& p) override {
        record(QStringLiteral("setForcedProvider(%1)").arg(p ? p->title() : QString()));
        forcedProvider.set(p);
    }
    void showFiatCurrencyPicker(FiatCurrencyPicker&) override {
        record(QStringLiteral("showFiatCurrencyPicker()"));
    }
    // Copies: the task's result is moved out of what it returns, which must not empty the script.
    QCoro::Task<std::vector<std::shared_ptr<WalletInfo>>> receiveWallets() override {
        std::vector<std::shared_ptr<WalletInfo>> copy = receiveWalletList;
        co_return copy;
    }
    QCoro::Task<std::vector<std::shared_ptr<WalletInfo>>> depositWallets() override {
        std::vector<std::shared_ptr<WalletInfo>> copy = depositWalletList;
        co_return copy;
    }
    QCoro::Task<std::vector<std::shared_ptr<WalletInfoAddressInfo>>>
    addressesForAccountsWallet(std::shared_ptr<WalletInfo> w) override {
        std::vector<std::shared_ptr<WalletInfoAddressInfo>> copy = accountAddresses[w->walletInfoId];
        co_return copy;
    }
    void dispose() override { record(QStringLiteral("dispose()")); }

    // The calls whose text starts with `prefix`.
    QStringList callsOf(const QString& prefix) const {
        QStringList found;
        for (const QString& call : calls)
            if (call.startsWith(prefix))
                found << call;
        return found;
    }

private:
    void record(const QString& call) { calls << call; }
};

class ScriptedTradeViewModel : public ExchangeTradeViewModelInterface {
public:
    int confirmCalls = 0;
    SendViewModel* send = nullptr;
    QString feeFiat;
    std::optional<QString> uri;
    SendViewModel* sendViewModel() const override { return send; }
    // What confirmSending does beyond counting: a test's script of the provider's deposit build.
    std::function<QCoro::Task<>()> onConfirm;
    QCoro::Task<> confirmSending() override {
        ++confirmCalls;
        if (onConfirm) {
            QCoro::Task<> scripted = onConfirm();
            co_await std::move(scripted);
        }
    }
    QString pendingTransactionFeeFiatAmountFormatted() const override { return feeFiat; }
    std::optional<QString> paymentUri() const override { return uri; }
};

} // namespace qv::test
