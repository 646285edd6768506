#pragma once
// Evaluates whatever reaches the send page (a pasted text, a scanned code, a payment request parsed
// elsewhere) against the open wallet and a snapshot of every stored wallet, switches to another wallet
// for a payment that belongs to it, and builds the intent of a payment made through a swap. Stateless;
// the registry makes a new one for each send page.

#include "app_core/app_store.h"
#include "core/money.h"
#include "send/pay_routing/any_pay_parser.h"
#include "send/pay_routing/any_pay_resolver.h"
#include "send/pay_routing/any_pay_router.h"
#include "send/pay_routing/wallet_switch_service.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace qv {

struct AnyPayEvaluation {
    AnyPayRequest request;
    AnyPayDecision decision;
};

// A payment to be made through a swap into the recipient's currency.
struct AnyPaySwapIntent {
    AnyPayRequest request;
    CryptoCurrency::Ptr currency; // what the recipient receives
    WalletType walletType = WalletType::none;
    std::optional<Money> amount;
    QString recipientAddress() const { return request.paymentRequest.address; }
};

// What the swap page opens with for a payment from the send page.
class SwapFromSendArgs {
public:
    static SwapFromSendArgs fromIntent(const AnyPaySwapIntent& intent);

    QString recipientAddress;
    CryptoCurrency::Ptr currency;
    WalletType walletType = WalletType::none;
    std::optional<Money> amount;

private:
    SwapFromSendArgs() = default;
};

class AnyPayService {
public:
    AnyPayService(std::shared_ptr<AppStore> appStore, std::shared_ptr<WalletSwitchService> walletSwitch,
                  std::shared_ptr<TokenLookup> tokens);

    // None of the evaluations fails: an error gives the plain AnyPayApplyToCurrentWallet, logged.
    QCoro::Task<AnyPayEvaluation> evaluatePaymentRequest(PaymentRequest request);
    QCoro::Task<AnyPayEvaluation> evaluateRawInput(QString text);
    // The same input bound to the EVM chain the user picked.
    QCoro::Task<AnyPayEvaluation> evaluateForEvmChain(AnyPayRequest request, qint64 chainId);

    // True when the wallet is current (and on the chain, for an EVM wallet) afterwards; never throws.
    QCoro::Task<bool> switchWalletForPayment(std::shared_ptr<WalletInfo> record, std::optional<int> chainId);

    AnyPaySwapIntent buildSwapIntent(const AnyPayRequest& request, std::optional<int> chainId,
                                     WalletType walletType, CryptoCurrency::Ptr token) const;

private:
    QCoro::Task<AnyPayEvaluation> evaluate(AnyPayRequest request);

    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<WalletSwitchService> m_walletSwitch;
    AnyPayResolver m_resolver;
};

} // namespace qv
