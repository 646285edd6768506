#include "ui/classic/auth/totp_auth_code_page.h"

#include "core_services/print_v.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/auth/two_factor_pages.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/ui_utils.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace qv {

namespace {

QString outcomeText(bool accepted, bool isForSetup, bool banned, const QString& stateText) {
    if (accepted)
        return isForSetup
                   ? S::current().totp_2fa_success()
                   : S::current().totp_verification_success();
    if (banned)
        return S::current().failed_authentication(stateText);
    return S::current().totp_2fa_failure();
}

} // namespace

TOTPEnterCode::TOTPEnterCode(std::shared_ptr<Setup2FAViewModel> viewModel, bool isForSetup, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_isForSetup(isForSetup) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    kit::BaseTextFormFieldOptions options;
    options.key = QStringLiteral("totp_code_field");
    options.hintText = S::current().totp_code();
    options.keyboardType = kit::KeyboardType::number;
    options.onChanged = [vm = m_viewModel](const QString& text) { vm->enteredOTPCode.set(text); };
    m_field = new kit::BaseTextFormField(options, this);
    column->addWidget(m_field);
    m_explanation = makeAuthText(S::current().please_fill_totp(), QStringLiteral("totp_code_explanation"), 14,
                                 QFont::Normal, Qt::AlignCenter);
    column->addWidget(m_explanation);
    column->addStretch();
    m_continue = new kit::PrimaryButton(S::current().continue_text(), kit::ColorRole::primary,
                                        kit::ColorRole::onPrimary, this);
    m_continue->setObjectName(QStringLiteral("totp_continue_button"));
    m_continue->setAction([this] { [[maybe_unused]] QCoro::Task<> checking = onContinue(); });
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(m_continue, 400));
    // The view model outlives this page: a code typed on an earlier page must not enable this one.
    m_viewModel->enteredOTPCode.set(m_field->text());
    m_enable = reactive::autorun(
        [this] { m_continue->setDisabledState(m_viewModel->enteredOTPCode.get().size() != 8); });
}

void TOTPEnterCode::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        m_field->lineEdit()->setPlaceholderText(S::current().totp_code());
        m_explanation->setText(S::current().please_fill_totp());
        m_continue->setText(S::current().continue_text());
    }
    QWidget::changeEvent(event);
}

QCoro::Task<> TOTPEnterCode::onContinue() {
    if (m_checking)
        co_return;
    m_checking = true;
    const QPointer<TOTPEnterCode> self(this);
    const std::shared_ptr<Setup2FAViewModel> viewModel = m_viewModel;
    const bool isForSetup = m_isForSetup;
    bool accepted = false;
    QString text;
    try {
        accepted = co_await viewModel->totp2FAAuth(m_field->text(), isForSetup);
        const ExecutionState state = viewModel->state.get();
        text = outcomeText(accepted, isForSetup, state.kind == ExecutionState::Kind::authenticationBanned,
                           state.text);
    } catch (const std::exception& error) {
        // A stored secret that cannot be decoded: no code can pass until a new one is made.
        text = S::current().failed_authentication(QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    m_checking = false;
    auto popUp = std::make_shared<QPointer<QDialog>>();
    auto action = [popUp, viewModel, accepted] {
        if (accepted)
            viewModel->success();
        if (*popUp)
            (*popUp)->close();
    };
    QDialog* dialog = kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            return new PopUpCancellableAlertDialog(window, text, S::current().ok(), action);
        },
        this, false);
    *popUp = dialog;
    if (!dialog)
        co_return;
    connect(dialog, &QDialog::finished, this, [this, accepted, isForSetup] {
        if (isForSetup && accepted)
            replacePageOf(this, QStringLiteral("/modify_2fa_page"));
    });
}

TotpAuthCodePage::TotpAuthCodePage(std::shared_ptr<Setup2FAViewModel> viewModel,
                                   TotpAuthArgumentsModel arguments, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_arguments(std::move(arguments)),
      m_closer(this) {
    setObjectName(QStringLiteral("totp_auth_code_page"));
    setRoute(true, false);
    setOnClose([this] { popPageOf(this); });
    if (!m_arguments.onTotpAuthenticationFinished)
        return;
    m_reaction = reactive::reaction([vm = m_viewModel.get()] { return vm->state.get(); },
                                    [this](const ExecutionState& state) {
                                        // Handled after the frame in which the state changed.
                                        QTimer::singleShot(0, this, [this, state] { report(state); });
                                    });
}

TotpAuthCodePage::~TotpAuthCodePage() {
    delete m_processBar.data();
}

void TotpAuthCodePage::report(const ExecutionState& state) {
    const AuthPageCompletion& callback = m_arguments.onTotpAuthenticationFinished;
    switch (state.kind) {
    case ExecutionState::Kind::executedSuccessfully:
        callback(true, m_closer);
        break;
    case ExecutionState::Kind::failure:
        printV(state.text);
        callback(false, m_closer);
        break;
    case ExecutionState::Kind::authenticationBanned:
        callback(false, m_closer);
        break;
    // The send's kinds never reach an authentication page.
    case ExecutionState::Kind::isAwaitingDeviceResponse:
    case ExecutionState::Kind::isDeviceSigningResponse:
    case ExecutionState::Kind::awaitingConfirmation:
    case ExecutionState::Kind::transactionCommitting:
    case ExecutionState::Kind::transactionCommitted:
    case ExecutionState::Kind::initial:
    case ExecutionState::Kind::isExecuting:
        break;
    }
}

void TotpAuthCodePage::changeProcessText(const QString& text) {
    delete m_processBar.data();
    m_processBar = kit::createBar(text, this);
    m_processBar->setObjectName(QStringLiteral("totp_process_bar"));
    m_processBar->adjustSize();
    QWidget* window = this->window();
    m_processBar->move((window->width() - m_processBar->width()) / 2,
                       window->height() - m_processBar->height() - 24);
    m_processBar->show();
    m_processBar->raise();
}

QString TotpAuthCodePage::title() const {
    return m_arguments.isForSetup ? S::current().setup_2fa()
                                  : S::current().verify_with_2fa();
}

QWidget* TotpAuthCodePage::leading() {
    QWidget* back = kit::BasePage::leading();
    back->setAccessibleName(S::current().seed_alert_back());
    return back;
}

QWidget* TotpAuthCodePage::body() {
    return new TOTPEnterCode(m_viewModel, m_arguments.isForSetup);
}

} // namespace qv
