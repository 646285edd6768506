#include "ui/classic/details/rbf_details_page.h"

#include "app_core/exception_handler.h"
#include "core/pending_transaction.h"
#include "core/wallet_base.h"
#include "l10n/texts.h"
#include "send/view_model/output.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/details/detail_rows_list.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/bottom_sheet.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/confirm_sending_sheet.h"
#include "ui/classic/kit/modal_overlay.h"
#include "ui/classic/kit/ui_utils.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

kit::ConfirmSendingOutput sheetOutput(const Output& output) {
    kit::ConfirmSendingOutput out;
    const ParsedAddress parsed = output.parsedAddress.get();
    out.address = output.address.get();
    out.extractedAddress = output.extractedAddress.get();
    out.isParsedAddress = output.isParsedAddress.get();
    out.recipientName = parsed.name;
    out.cryptoAmount = output.cryptoAmount.get();
    out.fiatAmount = output.fiatAmount.get();
    return out;
}

} // namespace

RBFDetailsPage::RBFDetailsPage(std::shared_ptr<TransactionDetailsViewModel> viewModel,
                               std::shared_ptr<SendViewModel> send, QString rawTransaction, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_sendViewModel(std::move(send)),
      m_rawTransaction(std::move(rawTransaction)) {
    setObjectName(QStringLiteral("rbf_details_page"));
    m_viewModel->addBumpFeesListItems(*m_viewModel->transactionInfo, m_rawTransaction);
}

RBFDetailsPage::~RBFDetailsPage() {
    m_stateReaction = {};
    m_buttonAutorun = {};
    m_viewModel->cancel();
}

QString RBFDetailsPage::title() const {
    return S::current().bump_fee();
}

QWidget* RBFDetailsPage::body() {
    setEffects();
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_list = new details::DetailRowsList(
        [](const DetailRow& row) -> details::RenderedRow {
            if (dynamic_cast<const StandartListItem*>(row.get()))
                return details::copyingRow(*row);
            if (const auto* expandable = dynamic_cast<const StandardExpandableListItem*>(row.get()))
                return details::expandableRow(*expandable);
            if (const auto* note = dynamic_cast<const TextFieldListItem*>(row.get()))
                return details::noteRow(*note);
            if (const auto* picker = dynamic_cast<const StandardPickerListItem*>(row.get()))
                return details::pickerRow(*picker);
            return details::emptyBox();
        },
        box);
    m_list->setRows(m_viewModel->rbfListItems);
    column->addWidget(m_list, 1);

    auto* buttonBox = new QWidget(box);
    auto* buttonRow = new QHBoxLayout(buttonBox);
    buttonRow->setContentsMargins(24, 24, 24, 24);
    m_send = new kit::LoadingPrimaryButton(S::current().send(), kit::ColorRole::primary,
                                           kit::ColorRole::onPrimary, buttonBox);
    m_send->setObjectName(QStringLiteral("rbf_send_button"));
    m_send->setAction([this] {
        // The fee the picker last set, in satoshis.
        ExceptionHandler::runGuarded(m_sendViewModel->replaceByFee(m_viewModel->transactionInfo,
                                                                   QString::number(m_viewModel->newFee)));
    });
    buttonRow->addWidget(m_send);
    column->addWidget(buttonBox);
    m_buttonAutorun = reactive::autorun([this] {
        const ExecutionState state = m_sendViewModel->state.get();
        m_send->setLoading(state.isExecuting());
        m_send->setDisabledState(state.kind == ExecutionState::Kind::executedSuccessfully);
    });
    return box;
}

void RBFDetailsPage::retranslate() {
    kit::BasePage::retranslate();
    if (m_send)
        m_send->setLabel(S::current().send());
}

void RBFDetailsPage::setEffects() {
    if (m_effectsInstalled)
        return;
    m_effectsInstalled = true;
    m_stateReaction = reactive::reaction([this] { return m_sendViewModel->state.get(); },
                                         [this](const ExecutionState& state) { onState(state); },
                                         {.name = "RBFDetailsPage.sendState"});
}

void RBFDetailsPage::onState(const ExecutionState& state) {
    if (!state.isExecuting() && m_loadingSheet)
        kit::closeBottomSheet(m_loadingSheet);
    const QPointer<RBFDetailsPage> self(this);
    if (state.kind == ExecutionState::Kind::transactionCommitted) {
        // Now, while the page is still there: the page closes once the commit returns.
        showSent();
        return;
    }
    QTimer::singleShot(0, this, [self, state] {
        if (!self)
            return;
        switch (state.kind) {
        case ExecutionState::Kind::failure:
            self->showFailure(state.text);
            break;
        case ExecutionState::Kind::awaitingConfirmation:
            self->showFeeQuestion(state);
            break;
        case ExecutionState::Kind::isExecuting:
        case ExecutionState::Kind::isAwaitingDeviceResponse:
        case ExecutionState::Kind::isDeviceSigningResponse:
            // Only while the build still runs.
            if (reactive::untracked([&] { return self->m_sendViewModel->state.get().isExecuting(); }))
                self->showLoading();
            break;
        case ExecutionState::Kind::executedSuccessfully:
            self->showConfirmSheet();
            break;
        default:
            break;
        }
    });
}

void RBFDetailsPage::showFailure(const QString& text) {
    kit::showPopUp(
        [text](QWidget* window) -> QDialog* {
            const QString key = QStringLiteral("rbf_error_button");
            auto* alert = new kit::AlertWithOneAction(
                window,
                [text] {
                    return kit::AlertTexts{S::current().error(), text, {}, S::current().ok()};
                },
                {}, true, key);
            alert->setObjectName(QStringLiteral("rbf_error_alert"));
            kit::closeOnPress(alert, key);
            return alert;
        },
        this);
}

void RBFDetailsPage::showFeeQuestion(const ExecutionState& state) {
    const auto actions = state.actions;
    kit::showPopUp(
        [state, actions](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = QStringLiteral("rbf_fee_question_cancel");
            options.alertRightActionButtonKey = QStringLiteral("rbf_fee_question_ok");
            auto* alert = new kit::AlertWithTwoActions(
                window,
                [title = state.title, text = state.text] {
                    return kit::AlertTexts{title, text, S::current().cancel(), S::current().ok()};
                },
                {}, {}, options);
            alert->setObjectName(QStringLiteral("rbf_fee_question"));
            kit::closeOnPress(alert, options.alertLeftActionButtonKey, [actions] {
                if (actions && actions->cancel)
                    actions->cancel();
            });
            kit::closeOnPress(alert, options.alertRightActionButtonKey, [actions] {
                if (actions && actions->confirm)
                    actions->confirm();
            });
            return alert;
        },
        this);
}

void RBFDetailsPage::showLoading() {
    if (m_loadingSheet)
        return;
    auto* loading = new kit::LoadingBottomSheet(S::current().generating_transaction());
    loading->setObjectName(QStringLiteral("rbf_loading_sheet"));
    if (kit::showBottomSheet(loading, this, false))
        m_loadingSheet = loading;
}

void RBFDetailsPage::showConfirmSheet() {
    if (m_confirmSheet)
        return;
    SendViewModel& send = *m_sendViewModel;
    const std::shared_ptr<PendingTransaction> pending =
        reactive::untracked([&] { return send.pendingTransaction.get(); });
    if (!pending)
        return;
    kit::ConfirmSendingOptions o;
    reactive::untracked([&] {
        o.titleText = S::current().confirm_transaction();
        o.key = QStringLiteral("rbf_confirm_sending_bottom_sheet");
        const CryptoCurrency::Ptr currency = send.selectedCryptoCurrency.get();
        o.currencyTitle = currency ? currency->title() : QString();
        o.titleIconPath = currency ? currency->iconPath().value_or(QString()) : QString();
        o.currencySymbol = send.selectedCryptoCurrencySymbol.get();
        o.amount = S::current().send_amount();
        o.amountValue = pending->amountFormatted();
        o.fiatAmountValue = send.pendingTransactionFiatAmountFormatted.get();
        o.fee = S::current().send_fee();
        o.feeValue = pending->feeFormatted();
        o.feeFiatAmount = send.pendingTransactionFeeFiatAmountFormatted.get();
        for (const std::shared_ptr<Output>& output : send.outputs.values())
            o.outputs.append(sheetOutput(*output));
        const std::shared_ptr<WalletBase> wallet = send.sendWallet.get();
        o.walletType = wallet ? wallet->type() : WalletType::none;
        o.isSlideActionEnabled = send.isReadyForSend.get();
        o.accessibleNavigationModeSlideActionButtonText = S::current().send();
    });
    const QPointer<RBFDetailsPage> self(this);
    auto accepted = std::make_shared<bool>(false);
    o.onSlideActionComplete = [self, accepted] {
        if (!self || !self->m_confirmSheet)
            return;
        *accepted = true;
        if (auto* overlay = qobject_cast<QDialog*>(self->m_confirmSheet->parentWidget()))
            overlay->accept();
        ExceptionHandler::runGuarded(commit(self));
    };
    auto* sheet = new kit::ConfirmSendingBottomSheet(std::move(o));
    sheet->setObjectName(QStringLiteral("rbf_confirm_sending_bottom_sheet"));
    kit::ModalOverlay* overlay = kit::showBottomSheet(sheet, this, false);
    if (!overlay)
        return;
    m_confirmSheet = sheet;
    const std::shared_ptr<SendViewModel> sendViewModel = m_sendViewModel;
    connect(overlay, &QDialog::finished, this, [self, accepted, sendViewModel](int) {
        if (self)
            self->m_confirmSheet = nullptr;
        // Closed without sliding: the replacement is dropped and the page stays.
        if (!*accepted)
            ExceptionHandler::runGuarded(dismiss(sendViewModel));
    });
}

QCoro::Task<void> RBFDetailsPage::commit(QPointer<RBFDetailsPage> page) {
    if (!page)
        co_return;
    const std::shared_ptr<SendViewModel> send = page->m_sendViewModel;
    co_await send->commitTransaction();
    if (page)
        popPageOf(page);
}

QCoro::Task<void> RBFDetailsPage::dismiss(std::shared_ptr<SendViewModel> send) {
    co_await send->dismissTransaction();
}

void RBFDetailsPage::showSent() {
    // Over the window, so that it stays when the page closes under it.
    kit::showPopUp(
        [](QWidget* window) -> QDialog* {
            const QString key = QStringLiteral("rbf_sent_button");
            auto* alert = new kit::AlertWithOneAction(
                window,
                [] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.sending(), s.transaction_sent(), {}, s.ok()};
                },
                {}, true, key);
            alert->setObjectName(QStringLiteral("rbf_sent_alert"));
            kit::closeOnPress(alert, key);
            return alert;
        },
        window());
}

} // namespace qv
