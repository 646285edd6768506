#pragma once
// The newer interface's send page: one or several recipients of the current wallet's send view model,
// each with its address, amount (in crypto or fiat) and memo fields; fees and coin control; Continue,
// which copies the fields into the outputs, checks them, authenticates and opens the confirmation sheet.
// The page holds the fields and which recipient is shown; the view model holds everything sent.
//
// Whatever reaches the page besides typing (the request it opens with, incoming links, pastes, scans,
// OpenCryptoPay codes, a chosen EVM network) is evaluated by the pay service, and the pay flow decides
// who pays it; the page then fills the shown recipient with the flow's answer. The pickers, the help
// page and the swap page come through the seams below.

#include "lifecycle/wallet_edit_view_models.h"
#include "proxies/evm/evm.h"
#include "send/fees_view_model.h"
#include "send/pay_routing/any_pay_service.h"
#include "send/view_model/send_view_model.h"
#include "ui/new/send/send_page_modes.h"
#include "ui/new/send/transaction_committed_screen.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace qv {
class Navigator;
}

namespace qv::newui {

class AnyPayFlow;
class ModalTopBar;
class NewFuturePrimaryButton;
class NewSendAddressInput;
class NewSendAmountInput;

struct NewSendPageArgs {
    std::shared_ptr<SendViewModel> sendViewModel;
    std::shared_ptr<FeesViewModel> feesViewModel;
    SendPageParams params;
    // Asks for the user's authentication (with the two-factor step when asked); `done` gets the answer.
    std::function<void(bool twoFactor, std::function<void(bool)> done)> authenticate;
    // Pops the topmost route of the root navigator; false when nothing could be popped.
    std::function<bool()> popRoot;
    // Brings a hardware wallet's device online; true once it is connected. Null: no device can connect.
    std::function<QCoro::Task<bool>(std::shared_ptr<WalletBase>)> connectDevice;
    // Brings a Monero wallet's key images up to date for a send of this total; true when it may go on.
    // Null: no gate.
    std::function<QCoro::Task<bool>(std::shared_ptr<WalletBase>, Money)> moneroOutputsReady;
    // Switches the wallet a layer-two deposit is paid from. Null: only the current wallet pays.
    std::shared_ptr<WalletSwitcherViewModel> walletSwitcherViewModel;
    // The committed screen's contact and note; its Done is the sheet's own.
    TransactionCommittedActions committedActions;
    // Seams of the pages other modules build; a null one leaves its control inert.
    std::function<void(const SendPageHelpContent&)> openHelp;
    std::function<void()> pickCurrency;
    std::function<void(std::shared_ptr<Output>)> pickPriority;
    std::function<void()> openCoinControl;
    // Evaluates every request, paste, scan and link against the user's wallets, over the current wallet
    // of the store. Null: each of them is the current wallet's own payment.
    std::shared_ptr<AnyPayService> anyPayService;
    std::shared_ptr<AppStore> appStore;
    // Builds the swap page in its swap-from-send mode. Null: the no-route page stands in.
    std::function<QWidget*(const SwapFromSendArgs& args, QWidget* parent)> makeSwapPage;
    // Subscribes to the payment links that arrive while the page is open. Null: none arrive.
    std::function<reactive::Disposer(std::function<void(const QUrl&)>)> listenToIncomingPaymentLinks;
};

class NewSendPage : public QWidget {
    Q_OBJECT
public:
    explicit NewSendPage(NewSendPageArgs args, QWidget* parent = nullptr);
    ~NewSendPage() override;

    SendViewModel& sendViewModel() const { return *m_args.sendViewModel; }
    SendPageModes mode() const { return m_args.params.mode; }
    int selectedOutput() const { return m_selectedOutput; }
    // The fields of output i, in the order of the outputs.
    QLineEdit* amountController(int i) const;
    QLineEdit* addressController(int i) const;
    QLineEdit* memoController(int i) const;
    int controllerCount() const { return int(m_amountControllers.size()); }

    void addRecipient();
    void removeRecipient();
    void setOutput(int index);
    QCoro::Task<> sendAll();
    void onFiatSwitchPressed();
    // The Continue button's action.
    QCoro::Task<> continueAction();
    // The send action: copy, check, device, key images, authentication; the sheet opens on success.
    QCoro::Task<> handleSend();
    void showErrorValidationAlert();
    // The request's address, amount and note written into the shown recipient's fields.
    void applyPaymentRequest(const PaymentRequest& request,
                             const std::optional<QString>& amountOverride = {});
    // The memo of output i when memos are sent and it fits, else its note.
    void applyNote(const QString& note, int index);
    // A typed name resolved, confirmed by the user and applied to the output; anything else leaves it.
    QCoro::Task<> resolveAddressForOutput(std::shared_ptr<Output> output);

    // The confirmation sheet, while it is open.
    QWidget* confirmSheet() const { return m_sheet; }

    // ---- intake: everything that fills the form besides typing ----
    AnyPayFlow* anyPayFlow() const { return m_anyPayFlow.get(); }
    // Evaluates the raw text when given, else the request, and fills the form with the flow's answer.
    QCoro::Task<> runAnyPayFlow(std::optional<PaymentRequest> paymentRequest,
                                std::optional<QString> rawInput);
    // A pasted text; the amount and memo typed stay when the text carries none.
    QCoro::Task<> runAnyPayPaste(QString text);
    // True when the text was an OpenCryptoPay code and the page handled it.
    QCoro::Task<bool> handleIfOpenCryptoPay(QString text);
    QCoro::Task<> handleEvaluation(AnyPayEvaluation evaluation,
                                   CryptoCurrency::Ptr fallbackCurrency = nullptr);
    void applyIntent(const AnyPayRequest& request, const std::optional<QString>& amountOverride,
                     CryptoCurrency::Ptr fallbackCurrency, CryptoCurrency::Ptr currency);
    // The amount of a Lightning invoice in the address field, into the amount field.
    void handleLightningInvoicePaste();
    // The address input's handlers: a scanned code or pasted URI, and any other paste.
    QCoro::Task<> onPaymentUri(QUrl uri);
    QCoro::Task<> onPasted();
    bool isHandlingPaste() const { return m_isHandlingPaste; }
    // A link from the subscription: dropped while the flow switches wallets or the send runs.
    void onIncomingPaymentLink(const QUrl& link);
    // The recipient (resolved or typed) is an EVM address.
    static bool hasEvmRecipient(const Output& output);
    // The chain of the current EVM wallet; 1 for any other wallet.
    qint64 currentEvmChainIdOrMainnet() const;
    // The network sheet of the selector under the address; another chain chosen is evaluated again.
    QCoro::Task<> presentRecipientNetworkPicker(ChainInfo current);
    QCoro::Task<> handleManualNetworkSelection(ChainInfo chain);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab goes in reading order: the form's fields outlive its rebuilds and so stand early in Qt's own
    // chain, where Tab skipped the amount.
    bool focusNextPrevChild(bool next) override;

private:
    void retranslate();
    struct FormKey;
    FormKey formKey() const;
    void addInputControllers();
    void removeInputControllers(int index);
    std::shared_ptr<Output> shownOutput() const;
    bool selectedInRange(const char* listener) const;
    void onAmountEdited();
    void onAddressEdited();
    void onMemoEdited();
    void rebuildForm();
    void rebuildBottom();
    void rebuildTopButtons();
    QWidget* buildFiatBar(const std::shared_ptr<Output>& output);
    QWidget* buildAdvanced(const std::shared_ptr<Output>& output);
    // The chosen Bitcoin-family priority has no rate from the server (a Lightning payment needs none),
    // or an EVM wallet has no gas estimate yet.
    bool lacksFeeEstimate(const std::shared_ptr<Output>& output) const;
    void copyAmounts();
    bool validateForm();
    void afterAuthentication(bool authenticated);
    // The send action of a page that may be gone by the time a layer-two selector runs it.
    static QCoro::Task<> sendFrom(QPointer<NewSendPage> page);
    static void put(QLineEdit* field, const QString& text);
    void startIntake();
    void rebuildNetworkRow(QWidget* holder, const std::shared_ptr<Output>& output);

    NewSendPageArgs m_args;
    SendPageModeInfo m_mode;
    int m_selectedOutput = 0;
    // The same index, for the reactions that follow the shown output.
    reactive::Observable<int> m_selected{0};
    std::vector<QLineEdit*> m_amountControllers, m_addressControllers, m_memoControllers;
    ModalTopBar* m_topBar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_formHolder = nullptr;
    QWidget* m_form = nullptr;
    QWidget* m_fiatBarHolder = nullptr;
    QWidget* m_feeValue = nullptr;
    QWidget* m_bottomHolder = nullptr;
    QWidget* m_bottom = nullptr;
    NewFuturePrimaryButton* m_continue = nullptr;
    NewSendAddressInput* m_addressInput = nullptr;
    NewSendAmountInput* m_amountInput = nullptr;
    // Why a payment request's amount was not taken, for the recipient it was meant for; cleared when
    // the user types an amount.
    std::optional<std::pair<int, QString>> m_amountNotice;
    QPointer<QWidget> m_sheet;
    bool m_rebuilding = false;
    std::vector<reactive::Disposer> m_reactionDisposers;
    reactive::Disposer m_formReaction, m_fiatBarReaction, m_feeReaction, m_bottomReaction, m_topReaction;
    std::unique_ptr<AnyPayFlow> m_anyPayFlow;
    bool m_isHandlingPaste = false;
    reactive::Disposer m_linkSubscription, m_networkRowReaction;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv::newui
