// The send page's intake: everything that fills the form besides typing. Each input is evaluated by
// the pay service; the pay flow decides who pays it and answers the form fill applied here.
#include "ui/new/send/new_send_page.h"

#include "app_core/amount_parsing_proxy.h"
#include "app_core/exception_handler.h"
#include "core/erc20_token.h"
#include "core_services/lnurl.h"
#include "core_services/print_v.h"
#include "proxies/proxy_globals.h"
#include "send/pay_routing/any_pay_parser.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/modal_overlay.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/send/any_pay_flow.h"
#include "ui/new/send/recipient_network_sheets.h"
#include "ui/new/send/symbol_icons.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

namespace qv::newui {

namespace {

const QRegularExpression& evmAddressRegExp() {
    static const QRegularExpression pattern(QStringLiteral("^0x[0-9a-fA-F]{40}$"));
    return pattern;
}

// The address an output pays: the one a name resolved to, else the typed one.
QString recipientOf(const Output& output) {
    return output.isParsedAddress.get() ? output.extractedAddress.get() : output.address.get();
}

} // namespace

void NewSendPage::startIntake() {
    if (m_args.anyPayService) {
        AnyPayFlowArgs flow;
        flow.anyPayService = m_args.anyPayService;
        flow.sendViewModel = m_args.sendViewModel;
        flow.appStore = m_args.appStore;
        flow.pickEvmNetwork = [](QWidget* context,
                                 QList<RecipientNetworkItem> networks) -> QCoro::Task<std::optional<qint64>> {
            const std::optional<qint64> chosen = co_await EvmAddressDetectedSheet::show(context, networks);
            co_return chosen;
        };
        flow.makeSwapPage = m_args.makeSwapPage;
        m_anyPayFlow = std::make_unique<AnyPayFlow>(std::move(flow));
    }
    // After the first frame: the request the page was opened with (a raw link wins over a parsed one).
    if (m_args.params.initialRawInput || m_args.params.initialPaymentRequest) {
        QTimer::singleShot(0, this, [this] {
            ExceptionHandler::runGuarded(
                runAnyPayFlow(m_args.params.initialPaymentRequest, m_args.params.initialRawInput));
        });
    }
    // The layer-two modes move the wallet's own funds and take no payment links.
    if (m_args.params.mode == SendPageModes::normal && m_args.listenToIncomingPaymentLinks) {
        QPointer<NewSendPage> self(this);
        m_linkSubscription = m_args.listenToIncomingPaymentLinks([self](const QUrl& link) {
            if (self)
                self->onIncomingPaymentLink(link);
        });
    }
}

void NewSendPage::onIncomingPaymentLink(const QUrl& link) {
    const ExecutionState::Kind state =
        reactive::untracked([&] { return m_args.sendViewModel->state.get().kind; });
    if ((m_anyPayFlow && m_anyPayFlow->isSwitching()) || state == ExecutionState::Kind::isExecuting ||
        state == ExecutionState::Kind::transactionCommitting) {
        printV(QStringLiteral("dropping incoming payment link while the send flow is busy"));
        return;
    }
    // The link fills this page: what lies over it (pages pushed on its navigator, sheets) closes.
    if (Navigator* navigator = navigatorOf(this)) {
        while (navigator->canPop() && navigator->currentPage() && navigator->currentPage() != this &&
               !navigator->currentPage()->isAncestorOf(this)) {
            if (!navigator->pop())
                break;
        }
    }
    for (kit::ModalOverlay* overlay : window()->findChildren<kit::ModalOverlay*>()) {
        if (overlay->isVisible() && !overlay->isAncestorOf(this))
            overlay->close();
    }
    ExceptionHandler::runGuarded(runAnyPayFlow(std::nullopt, link.toString()));
}

QCoro::Task<> NewSendPage::runAnyPayFlow(std::optional<PaymentRequest> paymentRequest,
                                         std::optional<QString> rawInput) {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<AnyPayService> service = m_args.anyPayService;
    if (!rawInput && !paymentRequest)
        co_return;
    if (!service) {
        applyPaymentRequest(rawInput ? PaymentRequest::fromString(*rawInput) : *paymentRequest);
        co_return;
    }
    // Each evaluation awaited in a statement of its own: g++ 12 mishandles a task inside a conditional.
    std::optional<AnyPayEvaluation> evaluation;
    if (rawInput)
        evaluation = co_await service->evaluateRawInput(*rawInput);
    else
        evaluation = co_await service->evaluatePaymentRequest(*paymentRequest);
    if (!*alive)
        co_return;
    const bool paidByMerchant = co_await handleIfOpenCryptoPay(evaluation->request.rawInput);
    if (!*alive || paidByMerchant)
        co_return;
    co_await handleEvaluation(std::move(*evaluation));
}

QCoro::Task<> NewSendPage::runAnyPayPaste(QString text) {
    const std::shared_ptr<bool> alive = m_alive;
    const bool paidByMerchant = co_await handleIfOpenCryptoPay(text);
    if (!*alive || paidByMerchant)
        co_return;
    PaymentRequest request = PaymentRequest::fromString(text);
    // A request without an amount (or with "0") keeps what the user typed, and so does its note.
    if (request.amount.isEmpty() || request.amount == QLatin1String("0")) {
        QLineEdit* amount = amountController(m_selectedOutput);
        request.amount = amount ? amount->text() : QString();
    }
    if (request.note.isEmpty()) {
        QLineEdit* memo = memoController(m_selectedOutput);
        request.note = memo ? memo->text() : QString();
    }
    co_await runAnyPayFlow(std::move(request), std::nullopt);
}

QCoro::Task<bool> NewSendPage::handleIfOpenCryptoPay(QString text) {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<SendViewModel> vm = m_args.sendViewModel;
    if (!OpenCryptoPayService::isOpenCryptoPayQR(text))
        co_return false;
    // The Lightning wallet pays such a code itself, through the pay flow.
    const CryptoCurrency::Ptr selected =
        reactive::untracked([&] { return vm->selectedCryptoCurrency.get(); });
    if (CryptoCurrencyPtrEqual{}(selected, SendViewModel::lightningCurrency()))
        co_return false;
    if (m_selectedOutput != 0)
        setOutput(0);
    const std::optional<PaymentRequest> request = co_await vm->getOpenCryptoPayRequest(text);
    if (!*alive)
        co_return true;
    // The merchant's request leaves one output: the fields of the others go with them.
    const int outputs = int(reactive::untracked([&] { return vm->outputs.size(); }));
    while (controllerCount() > std::max(outputs, 1))
        removeInputControllers(controllerCount() - 1);
    if (request)
        applyPaymentRequest(*request);
    co_return true;
}

QCoro::Task<> NewSendPage::handleEvaluation(AnyPayEvaluation evaluation,
                                            CryptoCurrency::Ptr fallbackCurrency) {
    const std::shared_ptr<bool> alive = m_alive;
    if (!m_anyPayFlow) {
        applyPaymentRequest(evaluation.request.paymentRequest);
        co_return;
    }
    AnyPayFlow* flow = m_anyPayFlow.get();
    const std::optional<AnyPayFormFill> fill = co_await flow->handleEvaluation(
        QPointer<QWidget>(this), std::move(evaluation), std::move(fallbackCurrency));
    if (!fill || !*alive)
        co_return;
    try {
        applyIntent(fill->request, fill->tokenAmount, fill->fallbackCurrency, fill->currency);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Payment flow error: ") + QString::fromUtf8(e.what()));
        applyPaymentRequest(fill->request.paymentRequest);
    }
}

void NewSendPage::applyIntent(const AnyPayRequest& request, const std::optional<QString>& amountOverride,
                              CryptoCurrency::Ptr fallbackCurrency, CryptoCurrency::Ptr currency) {
    SendViewModel& vm = *m_args.sendViewModel;
    if (const CryptoCurrency::Ptr target = currency ? currency : fallbackCurrency)
        vm.applyAnyPayCurrency(target);
    if (!currency && fallbackCurrency && request.paymentRequest.amount.isEmpty()) {
        if (const auto o = reactive::untracked([&] { return shownOutput(); }))
            reactive::runInAction([&] { o->setCryptoAmount(QString()); });
        put(amountController(m_selectedOutput), QString());
    }
    applyPaymentRequest(request.paymentRequest, amountOverride);
}

void NewSendPage::handleLightningInvoicePaste() {
    QLineEdit* address = addressController(m_selectedOutput);
    if (!address)
        return;
    try {
        const std::optional<Money> amount = getBolt11Amount(address->text());
        if (!amount || amount->isZero())
            return;
        const auto proxy =
            reactive::untracked([&] { return m_args.sendViewModel->amountParsingProxy.get(); });
        put(amountController(m_selectedOutput), proxy ? proxy->asDisplayString(*amount) : amount->toString());
    } catch (const std::exception&) {
        // Not an invoice, or one whose amount cannot be read: the amount field stays.
    }
}

QCoro::Task<> NewSendPage::onPaymentUri(QUrl uri) {
    const std::shared_ptr<bool> alive = m_alive;
    const auto o = reactive::untracked([&] { return shownOutput(); });
    if (o) {
        o->resetParsedAddress();
        co_await resolveAddressForOutput(o);
    }
    if (!*alive)
        co_return;
    co_await runAnyPayFlow(std::nullopt, uri.toString());
}

QCoro::Task<> NewSendPage::onPasted() {
    if (m_isHandlingPaste)
        co_return;
    m_isHandlingPaste = true;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        const auto o = reactive::untracked([&] { return shownOutput(); });
        if (o) {
            o->resetParsedAddress();
            co_await resolveAddressForOutput(o);
            if (!*alive)
                co_return;
            co_await runAnyPayPaste(reactive::untracked([&] { return recipientOf(*o); }));
        }
    } catch (...) {
        if (*alive)
            m_isHandlingPaste = false;
        throw;
    }
    if (!*alive)
        co_return;
    m_isHandlingPaste = false;
    handleLightningInvoicePaste();
}

bool NewSendPage::hasEvmRecipient(const Output& output) {
    return evmAddressRegExp().match(recipientOf(output).trimmed()).hasMatch();
}

qint64 NewSendPage::currentEvmChainIdOrMainnet() const {
    const std::shared_ptr<WalletBase> wallet = m_args.sendViewModel->wallet.get();
    EVM* proxy = evm();
    if (!wallet || !proxy || !isEvmWalletType(wallet->type()))
        return 1;
    (void)m_args.sendViewModel->selectedChainId.get();
    if (const std::optional<int> selected = proxy->getSelectedChainId(*wallet))
        return *selected;
    return proxy->getChainIdByWalletType(wallet->type());
}

void NewSendPage::rebuildNetworkRow(QWidget* holder, const std::shared_ptr<Output>& output) {
    struct Row {
        bool shown = false;
        qint64 chainId = 0;
        QString name;
        QString icon;
        bool operator==(const Row&) const = default;
    };
    const auto rowOf = [this, output] {
        Row row;
        SendViewModel& vm = *m_args.sendViewModel;
        EVM* proxy = evm();
        if (!proxy || !vm.isEVMWallet() || !hasEvmRecipient(*output))
            return row;
        row.chainId = currentEvmChainIdOrMainnet();
        const std::optional<ChainInfo> chain = proxy->getChainInfoByChainId(int(row.chainId));
        if (!chain)
            return row;
        row.shown = true;
        row.name = chain->name;
        const std::shared_ptr<WalletBase> wallet = vm.wallet.get();
        row.icon = wallet ? symbolIconForWalletType(wallet->type()) : QString();
        return row;
    };
    QPointer<QWidget> guard(holder);
    const auto show = [this, guard](const Row& row) {
        if (!guard)
            return;
        QLayout* layout = guard->layout();
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        guard->setVisible(row.shown);
        if (!row.shown)
            return;
        const qint64 chainId = row.chainId;
        auto* selector = new RecipientNetworkSelector(row.name, row.icon, [this, chainId] {
            EVM* proxy = evm();
            const std::optional<ChainInfo> chain =
                proxy ? proxy->getChainInfoByChainId(int(chainId)) : std::nullopt;
            if (chain)
                ExceptionHandler::runGuarded(presentRecipientNetworkPicker(*chain));
        });
        layout->addWidget(selector);
        static_cast<QHBoxLayout*>(layout)->addStretch(1);
    };
    m_networkRowReaction = reactive::reaction(rowOf, show);
    show(reactive::untracked(rowOf));
}

QCoro::Task<> NewSendPage::presentRecipientNetworkPicker(ChainInfo current) {
    const std::shared_ptr<bool> alive = m_alive;
    EVM* proxy = evm();
    if (!proxy)
        co_return;
    const QList<ChainInfo> chains = proxy->getAllChains();
    const std::shared_ptr<WalletBase> wallet =
        reactive::untracked([&] { return m_args.sendViewModel->wallet.get(); });
    QList<RecipientNetworkItem> items;
    for (const ChainInfo& chain : chains) {
        const WalletType type =
            proxy->getWalletTypeByChainId(chain.chainId).value_or(wallet ? wallet->type() : WalletType::none);
        items.append({chain.chainId, chain.name, symbolIconForWalletType(type), QString()});
    }
    const std::optional<qint64> chosen =
        co_await SelectRecipientNetworkSheet::show(this, current.chainId, items);
    if (!*alive || !chosen || *chosen == current.chainId)
        co_return;
    ChainInfo picked = current;
    for (const ChainInfo& chain : chains) {
        if (chain.chainId == *chosen) {
            picked = chain;
            break;
        }
    }
    if (picked.chainId != current.chainId)
        co_await handleManualNetworkSelection(picked);
}

QCoro::Task<> NewSendPage::handleManualNetworkSelection(ChainInfo chain) {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<AnyPayService> service = m_args.anyPayService;
    const auto o = reactive::untracked([&] { return shownOutput(); });
    if (!service || !o)
        co_return;
    PaymentRequest request;
    QLineEdit* address = addressController(m_selectedOutput);
    request.address = (reactive::untracked([&] { return o->isParsedAddress.get(); })
                           ? reactive::untracked([&] { return o->extractedAddress.get(); })
                           : (address ? address->text() : QString()))
                          .trimmed();
    QLineEdit* memo = memoController(m_selectedOutput);
    request.note = memo ? memo->text() : QString();
    // A token amount means nothing on another chain.
    const CryptoCurrency::Ptr selected =
        reactive::untracked([&] { return m_args.sendViewModel->selectedCryptoCurrency.get(); });
    QLineEdit* amount = amountController(m_selectedOutput);
    if (!std::dynamic_pointer_cast<const Erc20Token>(selected) && amount)
        request.amount = amount->text();
    const AnyPayRequest anyPay = AnyPayParser::fromPaymentRequest(request);
    AnyPayEvaluation evaluation = co_await service->evaluateForEvmChain(anyPay, chain.chainId);
    if (!*alive)
        co_return;
    co_await handleEvaluation(std::move(evaluation), chain.nativeCurrency);
}

} // namespace qv::newui
