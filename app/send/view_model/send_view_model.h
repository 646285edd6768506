#pragma once
// The one object behind every send screen: the recipients, the currency sent and the coins spent, the
// transaction built and waiting for confirmation, and one execution state the pages watch. It follows
// the current wallet, builds through the coin proxies' credentials, commits (also to an OpenCryptoPay
// merchant), turns every failure into the user's text and bumps the fee of a sent Bitcoin transaction.
//
// Only the newest build may publish: each build takes a ticket, and a result or failure that arrives
// after a newer build or a dismissal is dropped. A commit only ever broadcasts the transaction of the
// newest build that succeeded; once broadcast the send stays committed, whatever its follow-ups do.

#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "core/big_int.h"
#include "core/pending_transaction.h"
#include "core/transaction_info.h"
#include "core/wallet_enums.h"
#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"
#include "exchange/trade.h"
#include "forms/address_validator.h"
#include "forms/amount_validator.h"
#include "forms/execution_state.h"
#include "forms/parsed_address.h"
#include "forms/validators.h"
#include "lifecycle/wallet_change_listener_view_model.h"
#include "send/contacts/contact_list_view_model.h"
#include "send/open_crypto_pay/open_crypto_pay_service.h"
#include "send/payment_requests/payment_request.h"
#include "send/view_model/output.h"

#include <boxstore/box.h>
#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class AddressResolverService;
class BalanceViewModel;
class FeesViewModel;
class HardwareWalletViewModel;
class TransactionPriority;
class UnspentCoinsListViewModel;

// Given at construction and never replaced; the registry owns them.
struct SendViewModelCollaborators {
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<FiatConversionStore> fiatConversionStore;
    std::shared_ptr<AddressResolverService> addressResolverService;
    std::shared_ptr<BalanceViewModel> balanceViewModel;
    std::shared_ptr<ContactListViewModel> contactListViewModel;
    // The encrypted box "TransactionDescriptions".
    std::shared_ptr<qvbox::Box> transactionDescriptionBox;
    std::shared_ptr<UnspentCoinsListViewModel> unspentCoinsListViewModel;
    std::shared_ptr<FeesViewModel> feesViewModel;
    // The device view model of the wallet's kind when the wallet current at construction is a hardware
    // wallet; null for any other wallet.
    std::shared_ptr<HardwareWalletViewModel> hardwareWalletViewModel;
    // Null: the view model makes its own.
    std::shared_ptr<OpenCryptoPayService> ocpService;
    // Runs the delayed work (the chain-change wait, the device timer, the follow-ups of a commit);
    // null: the thread's default scheduler, else a timer-based one of the view model's own.
    reactive::Scheduler* scheduler = nullptr;
    // The animated-QR page of an air-gapped commit: opened with the signer's payloads, it answers
    // whether the page closed with a signed result. Null: the route is not there and the commit fails.
    std::function<QCoro::Task<bool>(QMap<QString, QString>)> openAnimatedQrPage;
    // The local time now; the background-sync hint is written 60 s after it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // The name of the instruction a Monero Ledger runs now, which tells when it reaches its signing
    // step; comes with the hardware signers. Null: the device state stays "awaiting the device".
    std::function<std::optional<QString>()> lastMoneroLedgerInstruction;
};

class SendViewModel : public WalletChangeListenerViewModel {
public:
    // Without a coin type the send spends non-MWEB coins.
    explicit SendViewModel(SendViewModelCollaborators collaborators,
                           std::optional<UnspentCoinType> coinTypeToSpendFrom = std::nullopt);
    ~SendViewModel() override;

    // The coin list this payment's coin control shows and edits; null when the registry gave none.
    const std::shared_ptr<UnspentCoinsListViewModel>& unspentCoinsListViewModel() const {
        return m_c.unspentCoinsListViewModel;
    }
    // What brings a hardware wallet's device online; null for a software wallet.
    const std::shared_ptr<HardwareWalletViewModel>& hardwareWalletViewModel() const {
        return m_c.hardwareWalletViewModel;
    }

    // ---- observable fields; the pages read and write them directly ----
    // The wallet this send is for: the current one, and while none is current (the wallet closed) the
    // last one, so that the send and what its page reads stay as they were until another one is current.
    reactive::Observable<std::shared_ptr<WalletBase>> sendWallet;
    reactive::Observable<ExecutionState> state;
    reactive::Observable<UnspentCoinType> coinTypeToSpendFrom;
    reactive::Observable<std::shared_ptr<PendingTransaction>> pendingTransaction;
    reactive::Observable<CryptoCurrency::Ptr> selectedCryptoCurrency;
    reactive::Observable<bool> hasMultipleTokens{false};
    reactive::Observable<std::optional<int>> selectedChainId;
    reactive::Observable<std::optional<OpenCryptoPayRequest>> ocpRequest;
    reactive::Observable<std::optional<QString>> payjoinUri;

    // Never empty after construction.
    reactive::ObservableList<std::shared_ptr<Output>> outputs;
    // The keys of the wallet's balance map.
    std::vector<CryptoCurrency::Ptr> currencies;
    // The swap being paid and its provider; written by every createTransaction call, none for a plain
    // send.
    std::optional<Trade> trade;
    std::shared_ptr<ExchangeProvider> provider;
    int requestCounter = 0;
    const FiatCurrency* fiatCurrencyAtCreation = nullptr;

    // ---- computed values ----
    reactive::Computed<bool> isBatchSending;
    reactive::Computed<QString> balance;
    reactive::Computed<bool> isFiatDisabled;
    reactive::Computed<QString> pendingTransactionFiatAmount;
    reactive::Computed<QString> pendingTransactionFeeFiatAmount;
    reactive::Computed<QString> pendingTransactionFiatAmountFormatted;
    reactive::Computed<QString> pendingTransactionFeeFiatAmountFormatted;
    reactive::Computed<bool> isReadyForSend;
    reactive::Computed<bool> hasCoinControl;
    reactive::Computed<bool> hasFees;
    reactive::Computed<bool> isElectrumWallet;
    reactive::Computed<QString> selectedCryptoCurrencySymbol;
    reactive::Computed<bool> useBaseUnits;
    reactive::Computed<const FiatCurrency*> fiatCurrency;
    reactive::Computed<std::shared_ptr<const AmountParsingProxy>> amountParsingProxy;
    reactive::Computed<QString> languageCode;
    reactive::Computed<std::vector<std::shared_ptr<ContactRecord>>> contactsToShow;
    reactive::Computed<std::vector<WalletContact>> walletContactsToShow;
    reactive::Computed<bool> shouldDisplayTOTP2FAForContact;
    reactive::Computed<bool> shouldDisplayTOTP2FAForNonContact;
    reactive::Computed<bool> shouldDisplayTOTP2FAForSendsToInternalWallet;
    reactive::Computed<std::shared_ptr<TransactionInfo>> transactionInfo;
    reactive::Computed<bool> hasMemos;
    reactive::Computed<int> maxMemoLength;
    reactive::Computed<bool> usePayjoin;
    // Bumped by updateSendingBalance; readers of sendingBalance track it.
    reactive::Observable<int> sendingBalanceRevision{0};

    // The balance that a send may spend now, worked out afresh on every call.
    QCoro::Task<QString> sendingBalance();

    // ---- plain getters ----
    bool isEVMWallet() const;
    CryptoCurrency::Ptr currency() const;
    QString currencySymbol() const;
    bool isMwebEnabled() const;
    bool isMwebAvailable() const;
    bool hasMultiRecipient() const;
    AddressValidator addressValidator() const;
    AllAmountValidator allAmountValidator() const;
    TextValidator textValidator() const;
    AmountValidator amountValidator(const Output& output) const;
    bool isSendToSilentPayments(const Output& output) const;
    std::optional<QString> pendingTransactionAdditionalCostNotice() const;

    // ---- actions ----
    void addOutput();
    void clearOutputs();
    void removeOutput(const std::shared_ptr<Output>& output);
    void setAllowMwebCoins(bool allow);
    const FiatCurrency* setFiatCurrency(const FiatCurrency* currency);
    void applyAnyPayCurrency(CryptoCurrency::Ptr currency);
    bool checkIfAddressIsAContact(const QString& address) const;
    bool checkIfWalletIsAnInternalWallet(const QString& address) const;
    bool checkThroughChecksToDisplayTOTP(const QString& address) const;
    bool shouldDisplayTotp() const;
    QCoro::Task<void> updateSendingBalance();
    QCoro::Task<void> updateWalletBalance();
    // The new transaction, or none when superseded or failed (the failure is in `state`). Never throws.
    QCoro::Task<std::shared_ptr<PendingTransaction>> createTransaction();
    // The same for the deposit of a swap trade from this wallet, made with its provider.
    QCoro::Task<std::shared_ptr<PendingTransaction>> createTransaction(std::shared_ptr<ExchangeProvider> provider,
                                                                       std::optional<Trade> trade);
    // Throws TransactionGenerationException when there is no transaction to commit; every other
    // failure ends in FailureState.
    QCoro::Task<void> commitTransaction();
    QCoro::Task<void> dismissTransaction();
    // A fee bump of a sent Bitcoin transaction; the new fee in base units as text.
    QCoro::Task<void> replaceByFee(std::shared_ptr<TransactionInfo> transaction, QString newFee);
    // The payment request to apply to the fields, or none after a failure.
    QCoro::Task<std::optional<PaymentRequest>> getOpenCryptoPayRequest(QString text);

    // The address a typed name stands for; none when the text already is an address or no name is
    // known. The resolver's errors pass on.
    QCoro::Task<std::optional<ParsedAddress>> resolveAddressForOutput(std::shared_ptr<Output> output);

    // The coin-specific credentials the wallet's createTransaction takes; BadWalletTypeException for a
    // type that has none. A swap's provider keeps a Litecoin deposit off MWEB coins.
    std::shared_ptr<const TransactionCredentials>
    _credentials(const std::shared_ptr<ExchangeProvider>& provider = nullptr);

    // The user's text for a failure of a wallet of this type sending this currency.
    QString translateErrorMessage(std::exception_ptr error, WalletType walletType,
                                  const CryptoCurrency::Ptr& currency) const;
    static std::optional<QString> getLightningErrorMessage(const QString& errorText);

    static bool isLnurlInvoice(const QString& text);
    static bool isNonZeroAmountLightningInvoice(const QString& text);

    // The Lightning currency of the table.
    static CryptoCurrency::Ptr lightningCurrency();

    // ---- trades paid by a contract call the routing service prepared ----
    // The first four bytes of call data as "0x" and 8 hexadecimal digits; empty when the text has none.
    static QString _decodeMethodSelector(const QString& callData);
    // Whether a trade of this provider is paid by its own contract call from this wallet.
    static bool isSwapsXyzCall(const WalletBase& wallet, const std::optional<Trade>& trade,
                               const ExchangeProvider* provider);
    // An ERC-20 approval of `amount` base units of the token for the spender, built and signed, not sent;
    // none when there is no EVM engine.
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    buildApprovalNeeded(const TransactionPriority* priority, BigInt amount, std::optional<int> tokenDecimals,
                        QString spender, QString tokenAddress);
    // Whether the allowance reached the target (fell to at most it with `waitForExactMatch`) within 30
    // reads 1 s apart.
    QCoro::Task<bool> _waitForApprovalUpdate(BigInt target, QString spender, QString tokenAddress,
                                             bool waitForExactMatch = false);
    // Tells the routing service which sent transaction pays the trade. Never fails; only logs.
    static QCoro::Task<void> registerSwapsXyzTransaction(Trade trade,
                                                         std::shared_ptr<PendingTransaction> transaction,
                                                         ExchangeEndpoints endpoints);
    // True while `pendingTransaction` is a token approval that a trade's contract call needs first:
    // committing it sends the approval, waits for the allowance and builds the next step for confirmation.
    reactive::Computed<bool> isApprovalPending{[this] { return approvalShown(); }};
    // True only for a Bitcoin wallet's transaction that spends a Taproot coin.
    bool _hasTaprootInput(const PendingTransaction& transaction) const;
    // Records the outcome of a Jupiter swap on its trade (its signature and "completed" or "failed") and
    // stores it; any other trade is left alone. Storage errors pass on.
    QCoro::Task<void> _updateSolanaTrade(bool success, QString transactionId);

    // Follow-ups of commits still scheduled (tests wait for them).
    int pendingFollowUps() const { return m_pendingFollowUps; }

protected:
    void onWalletChange(const std::shared_ptr<WalletBase>& wallet) override;

private:
    struct CommitSnapshot;
    struct SwapsXyzCall;
    // The steps of a trade's contract call: each build publishes what the user confirms next.
    QCoro::Task<std::shared_ptr<PendingTransaction>> _createSwapsXyzTransaction(int ticket, Trade trade);
    QCoro::Task<std::shared_ptr<PendingTransaction>> _showSwapsXyzApproval(std::shared_ptr<SwapsXyzCall> call,
                                                                           bool resetFirst);
    QCoro::Task<std::shared_ptr<PendingTransaction>> _buildSwapsXyzCall(std::shared_ptr<SwapsXyzCall> call);
    QCoro::Task<void> _commitSwapsXyzApproval(std::shared_ptr<SwapsXyzCall> call);
    // Refuses a call that moves more than the trade's amount or another asset than the one paid.
    void checkSwapsXyzCallPays(const Trade& trade) const;
    bool publishSwapsXyzStep(int ticket, std::shared_ptr<PendingTransaction> built,
                             std::shared_ptr<SwapsXyzCall> approvalStep);
    void failSwapsXyzStep(int ticket, const QString& text);
    bool approvalShown() const;
    // After a trade's deposit was sent: the routing service's trades are registered, counted with the
    // follow-ups.
    void startSwapsXyzRegistration(const Trade& paid, const std::shared_ptr<ExchangeProvider>& paidProvider,
                                   std::shared_ptr<PendingTransaction> transaction);
    bool isShownApproval(const std::shared_ptr<PendingTransaction>& transaction) const;
    std::shared_ptr<Output> makeOutput();
    std::shared_ptr<WalletBase> currentWallet() const;
    SendOutputs sendOutputs() const;
    void cancelDeviceTimer();
    void startDeviceTimer(int ticket);
    void fail(std::exception_ptr error);
    // The checks of a swap deposit on the built transaction; TransactionGenerationException when it
    // does not pay the trade as agreed.
    void checkTradeTransaction(const PendingTransaction& built, const Trade& swapTrade,
                               const ExchangeProvider& swapProvider) const;
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    _createJupiterSwapTransaction(std::shared_ptr<WalletBase> wallet, Trade swapTrade,
                                  std::shared_ptr<ExchangeProvider> swapProvider);
    void runReplacement(std::shared_ptr<TransactionInfo> transaction, QString newFee);
    QCoro::Task<void> _handleOcpRequest(std::shared_ptr<PendingTransaction> transaction,
                                        CryptoCurrency::Ptr asset, OpenCryptoPayRequest request);
    QCoro::Task<void> _commitUR(std::shared_ptr<PendingTransaction> transaction);
    void scheduleFollowUps(const std::shared_ptr<CommitSnapshot>& snapshot);
    QCoro::Task<void> _addTransactionDescription(std::shared_ptr<CommitSnapshot> snapshot);
    void schedule(std::chrono::milliseconds delay, std::function<void()> task);

    SendViewModelCollaborators m_c;
    std::unique_ptr<reactive::Scheduler> m_ownScheduler;
    reactive::Scheduler* m_scheduler = nullptr;
    // The device timer of the newest build; a tick whose flag is cleared stops.
    std::shared_ptr<bool> m_deviceTimer;
    // The ticket of the build whose transaction `pendingTransaction` holds; none after a failure.
    std::optional<int> m_publishedTicket;
    int m_pendingFollowUps = 0;
    // The approval shown for confirmation and the trade's call it leads to; none otherwise.
    std::shared_ptr<SwapsXyzCall> m_swapsXyzApproval;
    reactive::Disposer m_chainReaction;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
