#include "web3/bridge_view_model.h"

#include "app_core/amount_parsing_proxy.h"
#include "core/amount_text.h"
#include "core/erc20_token.h"
#include "core/qova_exception.h"
#include "core/qt_timer_scheduler.h"
#include "core/state_error.h"
#include "core/transaction_priority.h"
#include "core/wallet_type.h"
#include "core_services/print_v.h"
#include "forms/amount_validator.h"
#include "proxies/proxy_globals.h"
#include "settings/fiat_currency.h"

#include <QDateTime>

#include <coroutine>
#include <map>
#include <utility>

namespace qv {

namespace {

const QString kTimedOut = QStringLiteral("Source confirmation timed out");

QString insufficientBalance(const CryptoCurrency& token) {
    return QStringLiteral("Insufficient balance for ") + token.title() + QStringLiteral(" token.");
}

std::shared_ptr<const Erc20Token> asErc20(const CryptoCurrency::Ptr& currency) {
    return std::dynamic_pointer_cast<const Erc20Token>(currency);
}

bool isEvmWallet(const std::shared_ptr<WalletBase>& wallet) {
    return wallet && isEvmWalletType(wallet->type());
}

QString walletName(const std::shared_ptr<WalletBase>& wallet) {
    return wallet && wallet->walletInfo() ? wallet->walletInfo()->name : QString();
}

void logLine(const QString& prefix, const std::exception_ptr& error) {
    printV(prefix + describeError(error));
}

} // namespace

// ---- the polls ----

// A poll's one-shot signal: firing it wakes the poll if it waits and stops it at its next wait.
struct PollSignal {
    bool fired = false;
    std::function<void()> wake;
    void fire() {
        if (fired)
            return;
        fired = true;
        if (auto w = std::move(wake)) {
            wake = nullptr;
            w();
        }
    }
};

// What the polls share with the view model. They hold it, not the view model, so that a poll whose
// request is still under way when the view model goes finishes safely and then stops.
struct BridgeViewModel::PollCore {
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<BridgeTransfersStore> store;
    // The EVM proxy given, else the process's, looked up when a poll first asks.
    EVM* givenEvm = nullptr;
    EVM* evm() const { return givenEvm ? givenEvm : qv::evm(); }
    std::function<QCoro::Task<std::optional<LayerZeroMessageStatus>>(QString)> messageStatus;
    reactive::Scheduler* scheduler = nullptr;
    // The Qt timers when no scheduler was given; held here, as the polls may outlive the view model.
    std::unique_ptr<QtTimerScheduler> ownScheduler;
    std::function<std::chrono::milliseconds()> clock;
    std::map<QString, std::shared_ptr<PollSignal>> activePolls;
    // Set when the view model goes: no new poll starts.
    bool closed = false;

    std::chrono::milliseconds now() const { return clock(); }

    // A new poll under the key stops the one that was registered there.
    std::shared_ptr<PollSignal> registerPoll(const QString& key) {
        auto signal = std::make_shared<PollSignal>();
        std::shared_ptr<PollSignal> old = std::exchange(activePolls[key], signal);
        // Registered first: the old poll, woken here, must not take the new one's entry with it.
        if (old)
            old->fire();
        return signal;
    }
    // Only the poll's own registration: a newer poll under the same key keeps its own.
    void unregister(const QString& key, const std::shared_ptr<PollSignal>& signal) {
        if (auto it = activePolls.find(key); it != activePolls.end() && it->second == signal)
            activePolls.erase(it);
    }
    void cancelAll() {
        std::map<QString, std::shared_ptr<PollSignal>> polls;
        polls.swap(activePolls);
        for (auto& [key, signal] : polls)
            signal->fire();
    }

    bool isValidWalletContext(const QString& name) const {
        const std::shared_ptr<WalletBase> current =
            reactive::untracked([&] { return appStore->wallet.get(); });
        if (!isEvmWallet(current) || walletName(current) != name)
            return false;
        for (const auto& [key, signal] : activePolls) {
            if (signal->fired)
                return false;
        }
        return true;
    }

    void updateTransferStatus(BridgeTransfer& transfer, const QString& status,
                              std::optional<QString> errorMessage, std::optional<QDateTime> confirmedAt = {},
                              std::optional<QString> statusMessage = {}) {
        if (!isValidWalletContext(transfer.walletId))
            return;
        try {
            transfer.updatedAt = QDateTime::currentDateTime();
            transfer.status = status;
            // Absent values leave the stored ones.
            if (errorMessage)
                transfer.errorMessage = errorMessage;
            if (statusMessage)
                transfer.statusMessage = statusMessage;
            if (confirmedAt)
                transfer.confirmedAt = confirmedAt;
            store->updateTransfer(transfer);
        } catch (...) {
            logLine(QStringLiteral("USDT0 bridge: Error updating transfer status: "),
                    std::current_exception());
        }
    }
};

namespace {

// Waits until the time has passed or the signal fires, whichever comes first.
struct WaitOrSignal {
    reactive::Scheduler* scheduler;
    std::chrono::milliseconds delay;
    std::shared_ptr<PollSignal> signal;
    bool await_ready() const { return signal->fired; }
    void await_suspend(std::coroutine_handle<> handle) const {
        auto resumed = std::make_shared<bool>(false);
        signal->wake = [resumed, handle] {
            if (!*resumed) {
                *resumed = true;
                handle.resume();
            }
        };
        scheduler->schedule(delay, [resumed, handle, signal = signal] {
            if (*resumed)
                return;
            *resumed = true;
            signal->wake = nullptr;
            handle.resume();
        });
    }
    void await_resume() const {}
};

struct Sleep {
    reactive::Scheduler* scheduler;
    std::chrono::milliseconds delay;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        scheduler->schedule(delay, [handle] { handle.resume(); });
    }
    void await_resume() const {}
};

enum class Phase { sendingChain, layerZero };

QCoro::Task<> pollForConfirmation(std::shared_ptr<BridgeViewModel::PollCore> core, BridgeTransfer transfer,
                                  QString wallet, Phase phase);

void startPoll(const std::shared_ptr<BridgeViewModel::PollCore>& core, BridgeTransfer transfer,
               QString wallet, Phase phase) {
    if (core->closed)
        return;
    (void)pollForConfirmation(core, std::move(transfer), std::move(wallet), phase);
}

QCoro::Task<> startMessagePhaseLater(std::shared_ptr<BridgeViewModel::PollCore> core, BridgeTransfer transfer,
                                     QString wallet) {
    co_await Sleep{core->scheduler, BridgeViewModel::kPhaseGap};
    if (core->isValidWalletContext(wallet))
        startPoll(core, std::move(transfer), std::move(wallet), Phase::layerZero);
}

QCoro::Task<> pollForConfirmation(std::shared_ptr<BridgeViewModel::PollCore> core, BridgeTransfer transfer,
                                  QString wallet, Phase phase) {
    const bool sending = phase == Phase::sendingChain;
    const QString key = sending ? transfer.id : transfer.id + QStringLiteral("_dest");
    const std::shared_ptr<PollSignal> signal = core->registerPoll(key);
    const std::chrono::milliseconds deadline =
        core->now() + (sending ? BridgeViewModel::kReceiptLimit : BridgeViewModel::kMessageLimit);
    try {
        for (;;) {
            if (core->now() >= deadline) {
                // A receipt that has not come may still come: the transfer stays active, says why it is
                // not followed now, and is polled again at the next resume. Only a reverted receipt fails it.
                if (sending && core->isValidWalletContext(wallet))
                    core->updateTransferStatus(transfer, transfer.status, std::nullopt, std::nullopt,
                                               kTimedOut);
                break;
            }
            // Named: the awaiter holds the signal across the suspension.
            WaitOrSignal wait{core->scheduler,
                              sending ? BridgeViewModel::kReceiptWait : BridgeViewModel::kMessageWait,
                              signal};
            co_await wait;
            if (signal->fired || !core->isValidWalletContext(wallet))
                break;
            if (sending) {
                std::optional<bool> receipt;
                try {
                    const std::shared_ptr<WalletBase> current =
                        reactive::untracked([&] { return core->appStore->wallet.get(); });
                    // Without the EVM family in the build there is no receipt to ask for.
                    EVM* const proxy = core->evm();
                    if (proxy && current) {
                        QCoro::Task<std::optional<bool>> asking =
                            proxy->getTransactionReceipt(*current, transfer.sourceTxHash);
                        receipt = co_await std::move(asking);
                    }
                } catch (...) {
                    logLine(QStringLiteral("USDT0 bridge: Error fetching receipt: "),
                            std::current_exception());
                }
                if (!receipt)
                    continue;
                if (*receipt) {
                    core->updateTransferStatus(transfer, QStringLiteral("initiated"), std::nullopt,
                                               QDateTime::currentDateTime());
                    (void)startMessagePhaseLater(core, transfer, wallet);
                } else {
                    core->updateTransferStatus(transfer, QStringLiteral("failed"),
                                               QStringLiteral("Transaction reverted"));
                }
                break;
            }
            std::optional<LayerZeroMessageStatus> status;
            try {
                QCoro::Task<std::optional<LayerZeroMessageStatus>> asking =
                    core->messageStatus(transfer.sourceTxHash);
                status = co_await std::move(asking);
            } catch (...) {
                logLine(QStringLiteral("USDT0 bridge: Error fetching LayerZero status: "),
                        std::current_exception());
            }
            if (!status)
                continue;
            const bool delivered = status->isDelivered();
            const bool failed = status->isFailed();
            const std::optional<QString> message = status->status ? status->status->message : std::nullopt;
            const QString next = delivered ? QStringLiteral("completed")
                                 : failed  ? QStringLiteral("failed")
                                           : transfer.status;
            std::optional<QString> error;
            if (failed)
                error = message ? *message : QStringLiteral("Bridge message failed");
            core->updateTransferStatus(transfer, next, error, std::nullopt, message);
            if (delivered || failed)
                break;
        }
    } catch (...) {
        logLine(QStringLiteral("USDT0 bridge: Error polling for confirmation: "), std::current_exception());
    }
    core->unregister(key, signal);
}

} // namespace

// ---- the view model ----

BridgeViewModel::BridgeViewModel(BridgeViewModelCollaborators collaborators)
    : WalletChangeListenerViewModel(collaborators.appStore), m_c(std::move(collaborators)),
      m_core(std::make_shared<PollCore>()), m_sourceChainId([this]() -> std::optional<int> {
          const auto w = WalletChangeListenerViewModel::wallet.get();
          if (!isEvmWallet(w) || !evmProxy())
              return std::nullopt;
          return evmProxy()->getSelectedChainId(*w);
      }),
      m_tokens([this] {
          QList<std::shared_ptr<const Erc20Token>> out;
          const auto w = WalletChangeListenerViewModel::wallet.get();
          if (!isEvmWallet(w) || !evmProxy())
              return out;
          m_sourceChainId.get(); // a chain switch changes which token is USDT0
          for (const CryptoCurrency::Ptr& key : w->balance.keys()) {
              if (auto token = asErc20(key); token && evmProxy()->isUSDT0Token(*w, *token))
                  out.append(token);
          }
          return out;
      }),
      m_destinations([this] {
          std::vector<ChainInfo> out;
          const auto w = WalletChangeListenerViewModel::wallet.get();
          if (!isEvmWallet(w) || !evmProxy())
              return out;
          m_sourceChainId.get();
          for (const ChainInfo& chain : evmProxy()->getUSDT0DestinationChains(*w))
              out.push_back(chain);
          return out;
      }),
      m_destinationInfo([this]() -> std::optional<ChainInfo> {
          const std::optional<int> id = destinationChainId.get();
          if (!id)
              return std::nullopt;
          for (const ChainInfo& chain : m_destinations.get()) {
              if (chain.chainId == *id)
                  return chain;
          }
          return std::nullopt;
      }),
      m_balance([this]() -> BigInt {
          const CryptoCurrency::Ptr token = selectedToken.get();
          const auto w = WalletChangeListenerViewModel::wallet.get();
          if (!token || !w)
              return BigInt(0);
          try {
              const std::optional<std::shared_ptr<Balance>> entry = w->balance.get(token);
              if (!entry || !*entry)
                  return BigInt(0);
              const BigInt available = (*entry)->available().amount();
              return available < 0 ? BigInt(0) : available;
          } catch (...) {
              return BigInt(0);
          }
      }),
      m_tokenBalanceFormatted([this] {
          const CryptoCurrency::Ptr token = selectedToken.get();
          const auto proxy = m_c.appStore->amountParsingProxy.get();
          if (!token || !proxy)
              return QStringLiteral("0.00");
          return proxy->asDisplayString(Money(m_balance.get(), token));
      }),
      m_amountError([this]() -> std::optional<QString> {
          const CryptoCurrency::Ptr token = selectedToken.get();
          const auto proxy = m_c.appStore->amountParsingProxy.get();
          if (!token || !proxy)
              return std::nullopt;
          QString text = amount.get();
          text.replace(u',', u'.');
          const std::optional<Money> parsed = proxy->tryParseCryptoString(text, token);
          if (!parsed)
              return std::nullopt;
          if (parsed->amount() > m_balance.get())
              return insufficientBalance(*token);
          return std::nullopt;
      }),
      m_canProceed([this] {
          const CryptoCurrency::Ptr token = selectedToken.get();
          const auto proxy = m_c.appStore->amountParsingProxy.get();
          if (amount.get().isEmpty() || !token || !proxy || m_amountError.get())
              return false;
          const std::optional<Money> parsed =
              proxy->tryParseCryptoString(smartAmountSanitizer(amount.get()), token);
          return parsed && parsed->amount() > 0;
      }),
      m_amountDisplay([this] {
          const CryptoCurrency::Ptr token = selectedToken.get();
          const auto proxy = m_c.appStore->amountParsingProxy.get();
          if (!token || !proxy)
              return QStringLiteral("0.00");
          QString text = amount.get();
          text.replace(u',', u'.');
          return proxy->getDisplayCryptoAmount(text, token);
      }),
      m_fiatAmountFormatted([this] {
          const CryptoCurrency::Ptr token = selectedToken.get();
          if (amount.get().isEmpty() || !token || !m_c.fiatConversionStore)
              return QString();
          try {
              const std::optional<double> price = m_c.fiatConversionStore->prices.get(token);
              if (!price)
                  return QString();
              return calculateFiatAmount(price, m_amountDisplay.get());
          } catch (...) {
              return QString();
          }
      }),
      m_quoteNativeFee([this] {
          const std::optional<BridgeQuote> q = quote.get();
          const auto w = WalletChangeListenerViewModel::wallet.get();
          const auto proxy = m_c.appStore->amountParsingProxy.get();
          if (!q || !w || !proxy)
              return QStringLiteral("—");
          return proxy->asDisplayString(Money(q->nativeFee, w->currency()));
      }),
      m_feeText([this] {
          const QString fee = m_quoteNativeFee.get();
          const auto w = WalletChangeListenerViewModel::wallet.get();
          if (fee.isEmpty())
              return QString();
          return withMaxDecimals(fee, 8) + u' ' + (w && w->currency() ? w->currency()->title() : QString());
      }),
      m_fiatFeeText([this] {
          const auto w = WalletChangeListenerViewModel::wallet.get();
          const auto proxy = m_c.appStore->amountParsingProxy.get();
          if (!quote.get() || !w || !proxy || !m_c.fiatConversionStore)
              return QString();
          try {
              const std::optional<double> price = m_c.fiatConversionStore->prices.get(w->currency());
              if (!price)
                  return QString();
              QString fee = m_quoteNativeFee.get();
              fee.replace(u',', u'.');
              return QStringLiteral("(") + fiatCurrencyTitle() + u' ' +
                     calculateFiatAmount(price, proxy->getDisplayCryptoAmount(fee, w->currency())) +
                     QStringLiteral(")");
          } catch (...) {
              return QString();
          }
      }) {
    if (!m_c.transfersStore)
        throw StateError(QStringLiteral("The bridge view model needs the store of its transfers"));
    m_core->appStore = m_c.appStore;
    m_core->store = m_c.transfersStore;
    m_core->givenEvm = m_c.evm;
    m_core->messageStatus = m_c.messageStatus ? m_c.messageStatus : [](QString hash) {
        return LayerZeroScanService::getMessageStatus(std::move(hash));
    };
    if (m_c.scheduler) {
        m_core->scheduler = m_c.scheduler;
    } else if (reactive::Scheduler* fallback = reactive::defaultScheduler()) {
        m_core->scheduler = fallback;
    } else {
        m_core->ownScheduler = std::make_unique<QtTimerScheduler>();
        m_core->scheduler = m_core->ownScheduler.get();
    }
    m_core->clock = m_c.clock ? m_c.clock : [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
    // A transfer in flight when the application last closed is followed again from now on.
    resumePollingForActiveTransfers(
        reactive::untracked([&] { return WalletChangeListenerViewModel::wallet.get(); }));
}

BridgeViewModel::~BridgeViewModel() {
    *m_alive = false;
    m_core->closed = true;
    m_core->cancelAll();
}

EVM* BridgeViewModel::evmProxy() const {
    return m_c.evm ? m_c.evm : qv::evm();
}

bool BridgeViewModel::isEvm() const {
    return isEvmWallet(WalletChangeListenerViewModel::wallet.get());
}

void BridgeViewModel::applyInitialBridgeToken(CryptoCurrency::Ptr token) {
    const auto wanted = asErc20(token);
    if (!wanted)
        return;
    for (const auto& candidate : availableUSDT0Tokens()) {
        if (candidate->contractAddress() == wanted->contractAddress()) {
            selectedToken.set(candidate);
            return;
        }
    }
}

void BridgeViewModel::setMaxAmount() {
    const CryptoCurrency::Ptr token = selectedToken.get();
    const auto proxy = m_c.appStore->amountParsingProxy.get();
    if (!asErc20(token) || !proxy)
        return;
    const BigInt balance = selectedTokenBalance();
    amount.set(balance == 0 ? QString() : proxy->asDisplayString(Money(balance, token)));
}

std::shared_ptr<DecimalAmountValidator> BridgeViewModel::decimalAmountValidator() const {
    const CryptoCurrency::Ptr token = selectedToken.get();
    if (!token)
        throw StateError(QStringLiteral("The amount of a bridge transfer is checked for a selected token"));
    return std::make_shared<DecimalAmountValidator>(*token, true);
}

QString BridgeViewModel::fiatCurrencyTitle() const {
    const FiatCurrency* fiat = m_c.settingsStore ? m_c.settingsStore->fiatCurrency.get() : nullptr;
    return fiat ? fiat->title() : QString();
}

QCoro::Task<> BridgeViewModel::ensureFiatPriceTask(CryptoCurrency::Ptr currency) {
    if (!currency)
        throw StateError(QStringLiteral("No currency to price"));
    if (!m_c.fiatConversionStore || m_c.fiatConversionStore->prices.contains(currency))
        co_return;
    // Only what the task holds is used after the wait: the view model may be gone by then.
    const auto store = m_c.fiatConversionStore;
    try {
        if (!m_c.priceSource || !m_c.settingsStore)
            co_return;
        const FiatCurrency* fiat = m_c.settingsStore->fiatCurrency.get();
        const bool torOnly = m_c.settingsStore->fiatApiMode.get() == &FiatApiMode::torOnly();
        QCoro::Task<std::optional<double>> asking = m_c.priceSource->fetchPrice(currency, fiat, torOnly);
        const std::optional<double> price = co_await std::move(asking);
        // A failed fetch is a price of 0, kept like any other, so that it is not asked again.
        reactive::runInAction([&] { store->prices.set(currency, price.value_or(0.0)); });
    } catch (...) {
        printV(QStringLiteral("Error ensuring fiat price for ") + currency->title() + QStringLiteral(": ") +
               describeError(std::current_exception()));
    }
}

namespace {

QCoro::Task<> logged(QCoro::Task<> task, QString what) {
    try {
        co_await std::move(task);
    } catch (...) {
        printV(what + describeError(std::current_exception()));
    }
}

} // namespace

void BridgeViewModel::ensureFiatPriceForSelectedToken() {
    (void)logged(ensureFiatPriceTask(selectedToken.get()), QStringLiteral("Error ensuring fiat price: "));
}

void BridgeViewModel::ensureFiatPriceForNativeCurrency() {
    const auto w = WalletChangeListenerViewModel::wallet.get();
    (void)logged(ensureFiatPriceTask(w ? w->currency() : nullptr),
                 QStringLiteral("Error ensuring fiat price: "));
}

void BridgeViewModel::loadReceivingWalletOptions() {
    (void)logged(loadReceivingWalletOptionsTask(),
                 QStringLiteral("Error loading receiving wallet options: "));
}

QCoro::Task<> BridgeViewModel::loadReceivingWalletOptionsTask() {
    const std::optional<int> destination = destinationChainId.get();
    if (!isEvm() || !destination || !evmProxy())
        co_return;
    const std::optional<WalletType> type = evmProxy()->getWalletTypeByChainId(*destination);
    isBridgeReceivingWalletListLoading.set(true);
    try {
        std::vector<BridgeReceivingWalletOption> options;
        if (type) {
            if (m_c.walletManager)
                m_c.walletManager->updateWalletGroups();
            const QString current = walletName(WalletChangeListenerViewModel::wallet.get());
            for (const std::shared_ptr<WalletInfo>& record : WalletInfo::getAll()) {
                if (record->type != *type || record->hardwareWalletType)
                    continue;
                options.push_back(
                    {record, record->name == current,
                     m_c.walletManager ? m_c.walletManager->getGroupName(*record) : std::nullopt});
            }
        }
        bridgeReceivingWalletOptions.set(std::move(options));
    } catch (...) {
        printV(QStringLiteral("Error loading receiving wallet options: ") +
               describeError(std::current_exception()));
    }
    isBridgeReceivingWalletListLoading.set(false);
}

void BridgeViewModel::setRecipientAddress(const QString& address, std::optional<QString> destWalletName) {
    reactive::runInAction([&] {
        recipientAddress.set(address);
        destinationWalletName.set(std::move(destWalletName));
    });
}

std::optional<QString> BridgeViewModel::missingBridgeFieldsMessage() const {
    if (!sourceChainId() || !destinationChainId.get() || !selectedToken.get() || amount.get().isEmpty() ||
        recipientAddress.get().trimmed().isEmpty())
        return QStringLiteral("Fill all fields");
    return std::nullopt;
}

std::pair<QString, BigInt> BridgeViewModel::parseAndValidateAmount() const {
    const CryptoCurrency::Ptr token = selectedToken.get();
    const auto proxy = m_c.appStore->amountParsingProxy.get();
    QString text = amount.get();
    text.replace(u',', u'.');
    const std::optional<Money> parsed = proxy ? proxy->tryParseCryptoString(text, token) : std::nullopt;
    if (!parsed || parsed->amount() <= 0)
        return std::pair{QStringLiteral("Invalid amount"), BigInt(0)};
    if (parsed->amount() > selectedTokenBalance())
        return std::pair{insufficientBalance(*token), BigInt(0)};
    return std::pair{QString(), parsed->amount()};
}

void BridgeViewModel::loadQuote() {
    (void)logged(loadQuoteTask(), QStringLiteral("USDT0 bridge: quote: "));
}

QCoro::Task<> BridgeViewModel::loadQuoteTask() {
    if (const std::optional<QString> missing = missingBridgeFieldsMessage()) {
        quoteError.set(missing);
        co_return;
    }
    const auto token = asErc20(selectedToken.get());
    if (!token)
        co_return;
    // Plain variables: a structured binding is not kept safely in a coroutine frame by this compiler.
    const std::pair<QString, BigInt> checked = parseAndValidateAmount();
    const QString error = checked.first;
    const BigInt baseUnits = checked.second;
    if (!error.isEmpty()) {
        quoteError.set(error);
        co_return;
    }
    reactive::runInAction([&] {
        isQuoteLoading.set(true);
        quote.set(std::nullopt);
        quoteError.set(std::nullopt);
        executeError.set(std::nullopt);
    });
    const auto alive = m_alive;
    const std::shared_ptr<WalletBase> w = WalletChangeListenerViewModel::wallet.get();
    std::optional<BridgeQuote> result;
    std::optional<QString> failure;
    try {
        QCoro::Task<BridgeQuote> asking = evmProxy()->quoteUSDT0Transfer(
            *w, baseUnits, *destinationChainId.get(), recipientAddress.get().trimmed(), *sourceChainId());
        result = co_await std::move(asking);
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!*alive)
        co_return;
    reactive::runInAction([&] {
        if (result)
            quote.set(result);
        if (failure)
            quoteError.set(failure);
        isQuoteLoading.set(false);
    });
}

void BridgeViewModel::executeBridge() {
    (void)logged(executeBridgeTask(), QStringLiteral("USDT0 bridge: send: "));
}

QCoro::Task<> BridgeViewModel::executeBridgeTask() {
    const std::optional<BridgeQuote> currentQuote = quote.get();
    if (!currentQuote) {
        executeError.set(QStringLiteral("Get a quote first"));
        co_return;
    }
    if (const std::optional<QString> missing = missingBridgeFieldsMessage()) {
        executeError.set(missing);
        co_return;
    }
    const auto token = asErc20(selectedToken.get());
    if (!token)
        co_return;
    // Plain variables: a structured binding is not kept safely in a coroutine frame by this compiler.
    const std::pair<QString, BigInt> checked = parseAndValidateAmount();
    const QString error = checked.first;
    const BigInt baseUnits = checked.second;
    if (!error.isEmpty()) {
        executeError.set(error);
        co_return;
    }
    reactive::runInAction([&] {
        isExecuting.set(true);
        executeError.set(std::nullopt);
    });
    const auto alive = m_alive;
    const auto core = m_core;
    const auto store = m_c.transfersStore;
    const std::shared_ptr<WalletBase> w = WalletChangeListenerViewModel::wallet.get();
    const int source = *sourceChainId();
    const int destination = *destinationChainId.get();
    const QString recipient = recipientAddress.get().trimmed();
    const QString typed = amount.get();
    std::optional<QString> failure;
    try {
        QCoro::Task<std::shared_ptr<PendingTransaction>> signing = evmProxy()->executeUSDT0Transfer(
            *w, baseUnits, destination, &EVMChainTransactionPriority::medium(), *currentQuote, recipient,
            source, token, usesBlinkProtection(source));
        const std::shared_ptr<PendingTransaction> pending = co_await std::move(signing);
        if (!pending)
            throw StateError(QStringLiteral("The bridge transfer could not be built"));
        const QString hash = pending->evmTxHashFromRawHex().value_or(pending->id());
        QCoro::Task<void> sending = pending->commit();
        co_await std::move(sending);
        const QDateTime now = QDateTime::currentDateTime();
        BridgeTransfer transfer;
        transfer.id = hash + u'_' + QString::number(now.toMSecsSinceEpoch());
        transfer.walletId = walletName(w);
        transfer.sourceChainId = source;
        transfer.destinationChainId = destination;
        transfer.tokenSymbol = token->title();
        transfer.tokenContract = token->contractAddress();
        transfer.amount = typed;
        transfer.recipientAddress = recipient;
        transfer.sourceTxHash = hash;
        transfer.status = QStringLiteral("submitted");
        transfer.createdAt = now;
        store->addTransfer(transfer);
        if (*alive) {
            reactive::runInAction([&] {
                quote.set(std::nullopt);
                bridgeSuccess.set(true);
                lastCreatedBridgeTransfer.set(transfer);
            });
            if (onBridgeSuccess)
                onBridgeSuccess();
        }
        startPoll(core, transfer, transfer.walletId, Phase::sendingChain);
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!*alive)
        co_return;
    reactive::runInAction([&] {
        if (failure)
            executeError.set(failure);
        isExecuting.set(false);
    });
}

void BridgeViewModel::clearOnBridgeSuccess() {
    reactive::runInAction([&] {
        amount.set(QString());
        recipientAddress.set(QString());
        destinationWalletName.set(std::nullopt);
        destinationChainId.set(std::nullopt);
        bridgeSuccess.set(false);
        lastCreatedBridgeTransfer.set(std::nullopt);
        quote.set(std::nullopt);
        quoteError.set(std::nullopt);
        executeError.set(std::nullopt);
    });
}

QString BridgeViewModel::sourceAddress() const {
    const auto w = WalletChangeListenerViewModel::wallet.get();
    return w ? w->walletAddresses().address() : QString();
}

void BridgeViewModel::cancelAllPolling() {
    m_core->cancelAll();
}

std::vector<QString> BridgeViewModel::activePollKeys() const {
    std::vector<QString> keys;
    for (const auto& [key, signal] : m_core->activePolls)
        keys.push_back(key);
    return keys;
}

void BridgeViewModel::onWalletChange(const std::shared_ptr<WalletBase>& wallet) {
    m_core->cancelAll();
    resumePollingForActiveTransfers(wallet);
}

void BridgeViewModel::resumePollingForActiveTransfers(const std::shared_ptr<WalletBase>& wallet) {
    if (!isEvmWallet(wallet))
        return;
    const QString name = walletName(wallet);
    const std::vector<BridgeTransfer> transfers =
        reactive::untracked([&] { return m_c.transfersStore->bridgeTransfers.values(); });
    for (const BridgeTransfer& transfer : transfers) {
        if (transfer.walletId != name || !transfer.isActive())
            continue;
        startPoll(m_core, transfer, name,
                  transfer.status == QLatin1String("initiated") ? Phase::layerZero : Phase::sendingChain);
    }
}

} // namespace qv
