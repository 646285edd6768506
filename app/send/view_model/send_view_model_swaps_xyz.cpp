// Paying a trade of the routing service that hands out a ready contract call: the call is checked again
// against what the user agreed to pay, a token the router spends is approved first, and each approval
// is a transaction of its own that the user confirms before it is sent. After the swap's own broadcast
// the service is told which transaction pays the trade.
#include "send/view_model/send_view_model.h"

#include "core/amount_text.h"
#include "core/erc20_token.h"
#include "core/transaction_exceptions.h"
#include "core/transaction_priority.h"
#include "core/wallet_type.h"
#include "core_services/print_v.h"
#include "exchange/provider/swapsxyz_answers.h"
#include "exchange/provider/swapsxyz_exchange_provider.h"
#include "proxies/proxy_globals.h"

#include <coroutine>

namespace qv {

namespace {

const QString kUsdtOnEthereum = QStringLiteral("0xdac17f958d2ee523a2206206994597c13d831ec7");
constexpr int kAllowanceReads = 30;
constexpr std::chrono::seconds kAllowanceReadGap{1};

void logLine(const QString& line) {
    printV(line);
}

QString errorOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// A whole number of decimal digits; anything else counts as 0.
BigInt wholeNumberOf(const QString& text) {
    if (text.isEmpty() || text.size() > 78)
        return 0;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    return bigIntFromDecimalDigits(text);
}

QString bigText(const BigInt& value) {
    return QString::fromStdString(value.str());
}

} // namespace

struct SendViewModel::SwapsXyzCall {
    enum class Step { reset, approval };

    std::shared_ptr<WalletBase> wallet;
    int ticket = 0;
    QString router; // the contract called, also the spender of the approvals
    QString data;
    BigInt value;
    QString token; // lower case; empty for the chain's coin
    BigInt amount; // base units of the token the router spends
    std::optional<int> tokenDecimals;
    const TransactionPriority* priority = nullptr;
    bool protection = false;
    // The approval shown for confirmation, and what it is.
    std::shared_ptr<PendingTransaction> approval;
    Step step = Step::approval;
};

bool SendViewModel::isShownApproval(const std::shared_ptr<PendingTransaction>& transaction) const {
    return transaction && m_swapsXyzApproval && m_swapsXyzApproval->approval == transaction;
}

bool SendViewModel::approvalShown() const {
    return isShownApproval(pendingTransaction.get());
}

QString SendViewModel::_decodeMethodSelector(const QString& callData) {
    return callData.startsWith(QLatin1String("0x")) && callData.size() >= 10 ? callData.left(10) : QString();
}

bool SendViewModel::isSwapsXyzCall(const WalletBase& wallet, const std::optional<Trade>& trade,
                                   const ExchangeProvider* provider) {
    return isEvmWalletType(wallet.type()) && trade &&
           dynamic_cast<const SwapsXyzExchangeProvider*>(provider) && trade->routerData &&
           *trade->routerData != QLatin1String("0x");
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
SendViewModel::buildApprovalNeeded(const TransactionPriority* priority, BigInt amount,
                                   std::optional<int> tokenDecimals, QString spender, QString tokenAddress) {
    const auto w = currentWallet();
    if (!evm())
        co_return std::shared_ptr<PendingTransaction>();
    std::shared_ptr<const Erc20Token> token;
    for (const auto& key : w->balance.keys())
        if (const auto erc20 = std::dynamic_pointer_cast<const Erc20Token>(key);
            erc20 && erc20->contractAddress().compare(tokenAddress, Qt::CaseInsensitive) == 0) {
            token = erc20;
            break;
        }
    if (!token) {
        Erc20Token::Args args;
        args.contractAddress = tokenAddress;
        args.decimal = tokenDecimals.value_or(18);
        args.enabled = true;
        token = std::make_shared<const Erc20Token>(args);
    }
    const std::optional<int> selected = selectedChainId.get();
    const bool protection = m_c.appStore->settingsStore->useBlinkProtection.get() && selected &&
                            (*selected == 1 || *selected == 8453);
    co_return co_await evm()->createTokenApproval(*w, Money(std::move(amount), token), std::move(spender),
                                                  priority, protection);
}

QCoro::Task<bool> SendViewModel::_waitForApprovalUpdate(BigInt target, QString spender, QString tokenAddress,
                                                        bool waitForExactMatch) {
    const auto w = currentWallet();
    if (!isEvmWalletType(w->type()) || !evm())
        co_return false;
    const std::shared_ptr<bool> alive = m_alive;
    logLine(QStringLiteral("[Swaps.xyz sending flow] Starting allowance check. Target: ") + bigText(target) +
            QStringLiteral(" (Exact match: ") +
            (waitForExactMatch ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')'));
    for (int read = 0; read < kAllowanceReads; ++read) {
        try {
            const std::optional<BigInt> allowance = co_await evm()->getAllowance(*w, tokenAddress, spender);
            if (allowance) {
                logLine(QStringLiteral("[Swaps.xyz sending flow] Current Allowance: ") + bigText(*allowance) +
                        QStringLiteral(" / Target: ") + bigText(target));
                if (waitForExactMatch ? *allowance <= target : *allowance >= target) {
                    logLine(waitForExactMatch
                                ? QStringLiteral("[Swaps.xyz sending flow] Allowance reset verified!")
                                : QStringLiteral("[Swaps.xyz sending flow] Allowance verified!"));
                    co_return true;
                }
            }
        } catch (const std::exception& error) {
            logLine(QStringLiteral("[Swaps.xyz sending flow] Allowance check error: ") +
                    QString::fromUtf8(error.what()));
        }
        struct Gap {
            SendViewModel* self;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) {
                self->schedule(kAllowanceReadGap, [handle] { handle.resume(); });
            }
            void await_resume() const noexcept {}
        };
        co_await Gap{this};
        if (!*alive)
            co_return false;
    }
    logLine(QStringLiteral("[Swaps.xyz sending flow] Allowance check timed out."));
    co_return false;
}

bool SendViewModel::publishSwapsXyzStep(int ticket, std::shared_ptr<PendingTransaction> built,
                                        std::shared_ptr<SwapsXyzCall> approvalStep) {
    if (ticket != requestCounter)
        return false;
    reactive::runInAction([&] {
        m_swapsXyzApproval = std::move(approvalStep);
        pendingTransaction.set(built);
        m_publishedTicket = ticket;
        state.set(ExecutionState::success());
    });
    return true;
}

void SendViewModel::failSwapsXyzStep(int ticket, const QString& text) {
    if (ticket != requestCounter)
        return;
    reactive::runInAction([&] {
        cancelDeviceTimer();
        m_swapsXyzApproval.reset();
        pendingTransaction.set(nullptr);
        m_publishedTicket.reset();
        state.set(ExecutionState::failure(text));
    });
}

QCoro::Task<std::shared_ptr<PendingTransaction>> SendViewModel::_createSwapsXyzTransaction(int ticket,
                                                                                           Trade trade) {
    const std::shared_ptr<bool> alive = m_alive;
    const auto w = currentWallet();
    const QString router = trade.inputAddress.value_or(QString()).trimmed();
    if (router.isEmpty()) {
        failSwapsXyzStep(ticket, QStringLiteral("Invalid router address"));
        co_return std::shared_ptr<PendingTransaction>();
    }
    auto call = std::make_shared<SwapsXyzCall>();
    call->wallet = w;
    call->ticket = ticket;
    call->router = router;
    call->data = trade.routerData.value_or(QString());
    call->token = trade.sourceTokenAddress.value_or(QString()).toLower();
    call->tokenDecimals = trade.sourceTokenDecimals;
    const SettingsStore& settings = *m_c.appStore->settingsStore;
    const std::optional<int> selected = selectedChainId.get();
    call->priority = settings.getPriority(w->type(), selected);
    call->protection = settings.useBlinkProtection.get() && selected && (*selected == 1 || *selected == 8453);
    call->value = swapsxyz::nativeValue(trade.routerValue.value_or(QStringLiteral("0"))).value_or(0);
    call->amount =
        wholeNumberOf(trade.sourceTokenAmountRaw.value_or(QStringLiteral("0")).remove(QLatin1Char('n')));

    std::exception_ptr failure;
    try {
        const QString selector = _decodeMethodSelector(call->data);
        if (selector != swapsxyz::kTransferSelector && selector != swapsxyz::kRouterSelector) {
            failSwapsXyzStep(ticket, QStringLiteral("Unsupported Swaps.xyz transaction type"));
            co_return std::shared_ptr<PendingTransaction>();
        }
        checkSwapsXyzCallPays(trade);
        if (!evm())
            throw TransactionGenerationException(QStringLiteral("The EVM engine is not available"));
        if (selector == swapsxyz::kTransferSelector) {
            // A plain token transfer moves no coin.
            const std::shared_ptr<PendingTransaction> built = co_await evm()->createRawCallDataTransaction(
                *w, call->router, call->data, Money::zero(w->currency()), call->priority, std::nullopt,
                std::nullopt, call->protection);
            if (!built)
                throw TransactionGenerationException(QStringLiteral("The wallet built no transaction"));
            if (!*alive || !publishSwapsXyzStep(ticket, built, nullptr))
                co_return std::shared_ptr<PendingTransaction>();
            co_return built;
        }
        const bool approvalRequired =
            !call->token.isEmpty() && call->amount > 0 &&
            co_await evm()->isApprovalRequired(*w, call->token, call->router, call->amount);
        if (!*alive)
            co_return std::shared_ptr<PendingTransaction>();
        logLine(QStringLiteral("[Swaps.xyz sending flow] Approval required: ") +
                (approvalRequired ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(' ') +
                call->token + QLatin1Char(' ') + bigText(call->amount));
        if (approvalRequired) {
            co_return co_await _showSwapsXyzApproval(call, selected == 1 && call->token == kUsdtOnEthereum);
        }
        co_return co_await _buildSwapsXyzCall(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive) {
        logLine(QStringLiteral("Swaps.xyz transaction error: ") + errorOf(failure));
        failSwapsXyzStep(ticket, QStringLiteral("Failed to create Swaps.xyz transaction - ") +
                                     translateErrorMessage(failure, w->type(), currency()));
    }
    co_return std::shared_ptr<PendingTransaction>();
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
SendViewModel::_showSwapsXyzApproval(std::shared_ptr<SwapsXyzCall> call, bool resetFirst) {
    const std::shared_ptr<bool> alive = m_alive;
    if (resetFirst) {
        // This token refuses to change an allowance that is not 0: a left-over one goes to 0 first.
        const std::optional<BigInt> left =
            co_await evm()->getAllowance(*call->wallet, call->token, call->router);
        if (!*alive)
            co_return std::shared_ptr<PendingTransaction>();
        if (left && *left > 0) {
            logLine(QStringLiteral("[Swaps.xyz sending flow] currentAllowance USDT: ") + bigText(*left) +
                    QStringLiteral(". Resetting to 0 before setting new allowance."));
            const std::shared_ptr<PendingTransaction> reset = co_await buildApprovalNeeded(
                call->priority, 0, call->tokenDecimals, call->router, call->token);
            if (!*alive)
                co_return std::shared_ptr<PendingTransaction>();
            if (reset) {
                call->approval = reset;
                call->step = SwapsXyzCall::Step::reset;
                if (!publishSwapsXyzStep(call->ticket, reset, call))
                    co_return std::shared_ptr<PendingTransaction>();
                co_return reset;
            }
        }
    }
    const std::shared_ptr<PendingTransaction> approval = co_await buildApprovalNeeded(
        call->priority, call->amount, call->tokenDecimals, call->router, call->token);
    if (!*alive || call->ticket != requestCounter)
        co_return std::shared_ptr<PendingTransaction>();
    if (!approval) {
        failSwapsXyzStep(call->ticket, QStringLiteral("Failed to build approval transaction"));
        co_return std::shared_ptr<PendingTransaction>();
    }
    call->approval = approval;
    call->step = SwapsXyzCall::Step::approval;
    publishSwapsXyzStep(call->ticket, approval, call);
    co_return approval;
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
SendViewModel::_buildSwapsXyzCall(std::shared_ptr<SwapsXyzCall> call) {
    const std::shared_ptr<bool> alive = m_alive;
    logLine(QStringLiteral("[Swaps.xyz sending flow] Building swap transaction"));
    const std::optional<QString> token =
        call->token.isEmpty() ? std::nullopt : std::optional<QString>(call->token);
    const std::optional<BigInt> amount =
        call->token.isEmpty() ? std::nullopt : std::optional<BigInt>(call->amount);
    const std::shared_ptr<PendingTransaction> built = co_await evm()->createRawCallDataTransaction(
        *call->wallet, call->router, call->data, Money(call->value, call->wallet->currency()), call->priority,
        token, amount, call->protection);
    if (!built)
        throw TransactionGenerationException(QStringLiteral("The wallet built no transaction"));
    if (!*alive || !publishSwapsXyzStep(call->ticket, built, nullptr))
        co_return std::shared_ptr<PendingTransaction>();
    co_return built;
}

QCoro::Task<void> SendViewModel::_commitSwapsXyzApproval(std::shared_ptr<SwapsXyzCall> call) {
    const std::shared_ptr<bool> alive = m_alive;
    const int ticket = call->ticket;
    const std::shared_ptr<PendingTransaction> approval = call->approval;
    const bool reset = call->step == SwapsXyzCall::Step::reset;
    reactive::runInAction([&] {
        // Sent once: nothing of it stays to be committed again.
        m_swapsXyzApproval.reset();
        pendingTransaction.set(nullptr);
        m_publishedTicket.reset();
        state.set(ExecutionState::committing());
    });
    logLine(QStringLiteral("[Swaps.xyz sending flow] Submitting approval transaction for token ") +
            call->token);
    std::exception_ptr failure;
    try {
        co_await approval->commit();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        logLine(QStringLiteral("[Swaps.xyz sending flow] Approval transaction error: ") + errorOf(failure));
        failSwapsXyzStep(ticket, translateErrorMessage(failure, call->wallet->type(), currency()));
        co_return;
    }
    if (ticket != requestCounter)
        co_return;
    reactive::runInAction([&] { state.set(ExecutionState::executing()); });
    const bool reached =
        co_await _waitForApprovalUpdate(reset ? BigInt(0) : call->amount, call->router, call->token, reset);
    if (!*alive || ticket != requestCounter)
        co_return;
    if (!reached) {
        failSwapsXyzStep(
            ticket, reset ? QStringLiteral("Failed to reset USDT allowance. Please try again.")
                          : QStringLiteral("Approval transaction failed or timed out on-chain. Try again."));
        co_return;
    }
    logLine(
        reset ? QStringLiteral("[Swaps.xyz sending flow] USDT allowance reset to 0 confirmed on-chain.")
              : QStringLiteral("[Swaps.xyz sending flow] Approval transaction confirmed on-chain. Proceeding "
                               "with swap execution."));
    try {
        if (reset)
            co_await _showSwapsXyzApproval(call, false);
        else
            co_await _buildSwapsXyzCall(call);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive) {
        logLine(QStringLiteral("Swaps.xyz transaction error: ") + errorOf(failure));
        failSwapsXyzStep(ticket, QStringLiteral("Failed to create Swaps.xyz transaction - ") +
                                     translateErrorMessage(failure, call->wallet->type(), currency()));
    }
}

void SendViewModel::checkSwapsXyzCallPays(const Trade& trade) const {
    const auto w = currentWallet();
    const CryptoCurrency::Ptr from = trade.from ? trade.from : selectedCryptoCurrency.get();
    swapsxyz::RequestedPayment requested;
    CryptoCurrency::Ptr paid = from;
    if (const auto erc20 = std::dynamic_pointer_cast<const Erc20Token>(from)) {
        requested.sourceToken = erc20->contractAddress().toLower();
    } else if (from && CryptoCurrencyPtrEqual{}(from, w->currency())) {
        requested.nativeSource = true;
    } else if (from) {
        // The wallet's own token of that name is the one the user pays with.
        for (const auto& key : w->balance.keys())
            if (const auto erc20 = std::dynamic_pointer_cast<const Erc20Token>(key);
                erc20 && erc20->title().compare(from->title(), Qt::CaseInsensitive) == 0) {
                requested.sourceToken = erc20->contractAddress().toLower();
                paid = erc20;
                break;
            }
    }
    if (paid)
        if (const auto agreed = Money::trySafeParse(smartAmountSanitizer(trade.amount), paid))
            requested.amount = agreed->amount();
    swapsxyz::Action action;
    action.to = trade.inputAddress.value_or(QString());
    action.data = trade.routerData;
    action.value = trade.routerValue.value_or(QStringLiteral("0"));
    action.sourceTokenAddress = trade.sourceTokenAddress;
    action.sourceTokenAmountRaw =
        trade.sourceTokenAmountRaw.value_or(QStringLiteral("0")).remove(QLatin1Char('n'));
    swapsxyz::checkActionPays(action, requested);
}

void SendViewModel::startSwapsXyzRegistration(const Trade& paid,
                                              const std::shared_ptr<ExchangeProvider>& paidProvider,
                                              std::shared_ptr<PendingTransaction> transaction) {
    if (paid.providerRaw != ExchangeProviderDescription::swapsXyz().raw())
        return;
    const auto* client = dynamic_cast<const SwapsXyzExchangeProvider*>(paidProvider.get());
    ExchangeEndpoints endpoints = client ? client->endpoints() : ExchangeEndpoints::defaults();
    ++m_pendingFollowUps;
    [](SendViewModel* self, std::shared_ptr<bool> alive, Trade trade,
       std::shared_ptr<PendingTransaction> sent, ExchangeEndpoints where) -> QCoro::Task<void> {
        co_await registerSwapsXyzTransaction(std::move(trade), std::move(sent), std::move(where));
        if (*alive)
            --self->m_pendingFollowUps;
    }(this, m_alive, paid, std::move(transaction), std::move(endpoints));
}

QCoro::Task<void> SendViewModel::registerSwapsXyzTransaction(Trade trade,
                                                             std::shared_ptr<PendingTransaction> transaction,
                                                             ExchangeEndpoints endpoints) {
    try {
        if (!trade.needToRegisterInSwapXyz.value_or(false))
            co_return;
        const QString vmId = trade.providerId.value_or(QString()).toLower();
        if (vmId.isEmpty()) {
            logLine(QStringLiteral("SwapsXyz: transaction register: skipped (vmId empty)"));
            co_return;
        }
        QString txHash;
        if (transaction)
            txHash = transaction->evmTxHashFromRawHex().value_or(transaction->id());
        if (txHash.isEmpty()) {
            logLine(QStringLiteral("SwapsXyz: transaction register: skipped (txHash empty)"));
            co_return;
        }
        bool readable = false;
        const int chainId = trade.router.value_or(QString()).trimmed().toInt(&readable);
        if (!readable || chainId < 1) {
            logLine(QStringLiteral("SwapsXyz: transaction register: skipped (invalid chainId)"));
            co_return;
        }
        logLine(QStringLiteral("SwapsXyz: attempting to register transaction: tradeId = ") + trade.id +
                QStringLiteral(", txHash = ") + txHash + QStringLiteral(", chainId = ") +
                QString::number(chainId) + QStringLiteral(", vmId = ") + vmId);
        const bool registered = co_await SwapsXyzExchangeProvider::registerAltVmTx(
            chainId, txHash, trade.id, vmId, std::move(endpoints));
        logLine(registered ? QStringLiteral("SwapsXyz: transaction register: success")
                           : QStringLiteral("SwapsXyz: transaction register: failed"));
    } catch (const std::exception& error) {
        logLine(QStringLiteral("registerSwapsXyzTransaction error: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace qv
