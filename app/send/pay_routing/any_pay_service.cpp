#include "send/pay_routing/any_pay_service.h"

#include "core/node.h"
#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "lifecycle/wallet_snapshot.h"
#include "proxies/evm/evm.h"
#include "proxies/proxy_globals.h"

namespace qv {

SwapFromSendArgs SwapFromSendArgs::fromIntent(const AnyPaySwapIntent& intent) {
    SwapFromSendArgs args;
    args.recipientAddress = intent.recipientAddress();
    args.currency = intent.currency;
    args.walletType = intent.walletType;
    args.amount = intent.amount;
    return args;
}

AnyPayService::AnyPayService(std::shared_ptr<AppStore> appStore,
                             std::shared_ptr<WalletSwitchService> walletSwitch,
                             std::shared_ptr<TokenLookup> tokens)
    : m_appStore(std::move(appStore)), m_walletSwitch(std::move(walletSwitch)),
      m_resolver(std::move(tokens)) {}

QCoro::Task<AnyPayEvaluation> AnyPayService::evaluatePaymentRequest(PaymentRequest request) {
    co_return co_await evaluate(AnyPayParser::fromPaymentRequest(request));
}

QCoro::Task<AnyPayEvaluation> AnyPayService::evaluateRawInput(QString text) {
    co_return co_await evaluate(AnyPayParser::fromRaw(text));
}

QCoro::Task<AnyPayEvaluation> AnyPayService::evaluateForEvmChain(AnyPayRequest request, qint64 chainId) {
    request.binding = ExplicitEvmChain{chainId};
    co_return co_await evaluate(std::move(request));
}

QCoro::Task<AnyPayEvaluation> AnyPayService::evaluate(AnyPayRequest request) {
    std::exception_ptr failure;
    try {
        const WalletSnapshot snapshot = WalletSnapshot::capture(*m_appStore);
        const AnyPayResolution resolution = co_await m_resolver.resolve(request, snapshot);
        co_return AnyPayEvaluation{request, AnyPayRouter::route(request, snapshot, resolution)};
    } catch (...) {
        failure = std::current_exception();
    }
    printV(QStringLiteral("anypay evaluation failed: ") + describeError(failure));
    co_return AnyPayEvaluation{std::move(request), AnyPayApplyToCurrentWallet{}};
}

QCoro::Task<bool> AnyPayService::switchWalletForPayment(std::shared_ptr<WalletInfo> record,
                                                        std::optional<int> chainId) {
    std::exception_ptr failure;
    try {
        co_await m_walletSwitch->switchToWallet(record);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        printV(QStringLiteral("wallet switch failed: ") + describeError(failure));
        co_return false;
    }
    const std::shared_ptr<WalletBase> wallet = reactive::untracked([&] { return m_appStore->wallet.get(); });
    EVM* chains = evm();
    if (chainId && chains && isEvmWalletType(wallet->type())) {
        try {
            const Node node = m_appStore->settingsStore->getCurrentNode(wallet->type(), *chainId);
            co_await chains->selectChain(*wallet, *chainId, std::make_shared<Node>(node));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // The switched-to wallet stays current, on its previous chain.
            printV(QStringLiteral("switchWalletForPayment chain select failed: ") + describeError(failure));
            co_return false;
        }
    }
    try {
        co_await wallet->updateBalance();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        printV(QStringLiteral("balance refresh after wallet switch failed: ") + describeError(failure));
    co_return true;
}

AnyPaySwapIntent AnyPayService::buildSwapIntent(const AnyPayRequest& request, std::optional<int> chainId,
                                                WalletType walletType, CryptoCurrency::Ptr token) const {
    CryptoCurrency::Ptr currency = token;
    if (!currency && chainId)
        currency = walletTypeToCryptoCurrency(walletType, chainId);
    if (!currency)
        currency =
            request.detection.currency ? request.detection.currency : walletTypeToCryptoCurrency(walletType);
    std::optional<QString> amountText;
    if (token)
        amountText = request.paymentRequest.resolveTokenAmount(*token);
    else if (!request.paymentRequest.amount.isEmpty())
        amountText = request.paymentRequest.amount;
    std::optional<Money> amount;
    if (amountText)
        amount = Money::tryParse(*amountText, currency);
    return AnyPaySwapIntent{request, currency, walletType, amount};
}

} // namespace qv
