#pragma once
// What the send page does with an evaluated payment request: nothing to ask when the current wallet
// pays it (the page fills its form), an alert for a network or token the system does not know, the
// choice of EVM network for a bare EVM address, and for a payment of another network the choice
// between switching to one of the user's wallets of that network and swapping into it. One
// handleEvaluation call awaits every page and sheet it opens, so it spans the user's whole choice.

#include "send/pay_routing/any_pay_service.h"
#include "send/view_model/send_view_model.h"
#include "ui/classic/kit/recipient_network_item.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace qv {
class BalanceViewModel;
}

namespace qv::newui {

// The result for the send page; with only `request` the page applies the request unchanged.
struct AnyPayFormFill {
    AnyPayRequest request;
    CryptoCurrency::Ptr currency;
    CryptoCurrency::Ptr fallbackCurrency;
    std::optional<QString> tokenAmount;
};

struct AnyPayFlowArgs {
    std::shared_ptr<AnyPayService> anyPayService;
    std::shared_ptr<SendViewModel> sendViewModel;
    // The current wallet, for the names of the network the payment leaves.
    std::shared_ptr<AppStore> appStore;
    // Shows the EVM network sheet over the context and answers the picked chain id, or none.
    std::function<QCoro::Task<std::optional<qint64>>(QWidget* context, QList<RecipientNetworkItem> networks)>
        pickEvmNetwork;
    // Builds the swap page in its swap-from-send mode; the flow pushes it and waits until it is closed.
    // Null: the page that says no route exists for "/exchange" is pushed in its place.
    std::function<QWidget*(const SwapFromSendArgs& args, QWidget* parent)> makeSwapPage;
};

// What the swap page registered as "NewSwapPage" is opened with from the send page: the payment to
// make through the swap and the balances of the wallet that pays it.
struct SwapFromSendPageArgs {
    SwapFromSendArgs fromSend;
    std::shared_ptr<BalanceViewModel> balanceViewModel;
};

class AnyPayFlow {
public:
    explicit AnyPayFlow(AnyPayFlowArgs args);
    ~AnyPayFlow();
    AnyPayFlow(const AnyPayFlow&) = delete;
    AnyPayFlow& operator=(const AnyPayFlow&) = delete;

    // The only entry point. Never throws: a failure inside is logged and answers the plain form fill.
    QCoro::Task<std::optional<AnyPayFormFill>>
    handleEvaluation(QPointer<QWidget> context, AnyPayEvaluation evaluation,
                     CryptoCurrency::Ptr fallbackCurrency = nullptr);
    // True while a wallet switch for a payment runs; the send page drops incoming links meanwhile.
    bool isSwitching() const { return m_isSwitching; }

    // The name of a network: the chain's name for an EVM type with a known chain, else the type's.
    static QString networkDisplayName(WalletType type, std::optional<qint64> chainId);

private:
    QCoro::Task<std::optional<AnyPayFormFill>> handleDecision(QPointer<QWidget> context,
                                                              AnyPayEvaluation evaluation,
                                                              CryptoCurrency::Ptr fallbackCurrency);
    QCoro::Task<std::optional<AnyPayFormFill>> handleCrossChain(QPointer<QWidget> context,
                                                                AnyPayRequest request,
                                                                AnyPayCrossChainPayment decision,
                                                                CryptoCurrency::Ptr fallbackCurrency);
    QCoro::Task<> pickDestinationWallet(QPointer<QWidget> decisionPage, AnyPayCrossChainPayment decision,
                                        QString targetName);
    QCoro::Task<std::optional<AnyPayFormFill>>
    switchWallet(QPointer<QWidget> context, std::shared_ptr<WalletInfo> wallet, AnyPayRequest request,
                 AnyPayCrossChainPayment decision, CryptoCurrency::Ptr fallbackCurrency);
    QCoro::Task<> openSwap(QPointer<QWidget> decisionPage, AnyPayRequest request,
                           AnyPayCrossChainPayment decision);
    QCoro::Task<std::optional<AnyPayFormFill>> pickEvmNetwork(QPointer<QWidget> context,
                                                              AnyPayRequest request);
    void enterLightningMode();
    // The message is asked again on every language change of the open alert.
    static void showError(QWidget* context, std::function<QString()> message);

    AnyPayFlowArgs m_args;
    bool m_isSwitching = false;
    // Outlives the flow in the coroutines that are still running when the send page goes away.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv::newui
