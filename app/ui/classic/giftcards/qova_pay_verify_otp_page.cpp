#include "ui/classic/giftcards/qova_pay_verify_otp_page.h"

#include "l10n/texts.h"
#include <QLineEdit>

#include "app_core/exception_handler.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/ui_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

// The view model outlives the page while its request runs.
QCoro::Task<> verifyWith(std::shared_ptr<QovaPayAuthViewModel> viewModel, QString code) {
    co_await viewModel->verifyEmail(std::move(code));
}

QCoro::Task<> logInWith(std::shared_ptr<QovaPayAuthViewModel> viewModel, QString email) {
    co_await viewModel->logIn(std::move(email));
}

} // namespace

QovaPayVerifyOtpPage::QovaPayVerifyOtpPage(std::shared_ptr<QovaPayAuthViewModel> viewModel, QString email,
                                           QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_email(std::move(email)) {
    setObjectName(QStringLiteral("qova_pay_verify_otp_page"));
}

QString QovaPayVerifyOtpPage::title() const {
    return S::current().verification();
}

void QovaPayVerifyOtpPage::retranslate() {
    kit::BasePage::retranslate();
    m_texts.apply();
}

QWidget* QovaPayVerifyOtpPage::body() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(16);

    auto* scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 16, 0, 16);
    rows->setSpacing(20);

    const std::shared_ptr<QovaPayAuthViewModel> viewModel = m_viewModel;
    kit::BaseTextFormFieldOptions options;
    options.key = QString::fromLatin1(kCodeFieldName);
    options.hintText = S::current().enter_code();
    options.keyboardType = kit::KeyboardType::decimal;
    options.onChanged = [viewModel](const QString& text) { viewModel->otpChanged(text); };
    // Submitting checks whatever was typed, as the keyboard's action key does.
    options.onFieldSubmitted = [this](const QString&) { onVerify(); };
    m_code = new kit::BaseTextFormField(std::move(options), content);
    rows->addWidget(m_code);

    auto* note = new QLabel(content);
    note->setObjectName(QStringLiteral("qova_pay_verify_otp_page_note"));
    note->setWordWrap(true);
    note->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyLarge));
    rows->addWidget(note);

    auto* resendRow = new QWidget(content);
    auto* resendLine = new QHBoxLayout(resendRow);
    resendLine->setContentsMargins(0, 0, 0, 0);
    resendLine->setSpacing(4);
    auto* didntGet = new QLabel(resendRow);
    didntGet->setObjectName(QStringLiteral("qova_pay_verify_otp_page_didnt_get_code"));
    didntGet->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyMedium));
    auto* resend = new QPushButton(resendRow);
    resend->setObjectName(QString::fromLatin1(kResendButtonName));
    resend->setFlat(true);
    resend->setCursor(Qt::PointingHandCursor);
    resend->setProperty("foregroundRole", kit::colorRoleName(kit::ColorRole::primary));
    resend->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyMedium));
    kit::setFocusFrame(resend, kit::ColorRole::surface);
    // Room around the text for the keyboard-focus frame, and a target big enough to hit.
    resend->setStyleSheet(QStringLiteral("QPushButton { padding: 6px 8px; }"));
    // Its outcome is shown nowhere here: the code page only offers to ask again.
    connect(resend, &QPushButton::clicked, this,
            [viewModel, email = m_email] { ExceptionHandler::runGuarded(logInWith(viewModel, email)); });
    resendLine->addStretch(1);
    resendLine->addWidget(didntGet);
    resendLine->addWidget(resend);
    resendLine->addStretch(1);
    rows->addWidget(resendRow);
    rows->addStretch(1);
    // Lines of running text stay readable in a wide window.
    scroll->setWidget(kit::ResponsiveLayoutUtil::desktopWidthColumn(content));
    column->addWidget(scroll, 1);

    m_button = new kit::LoadingPrimaryButton(S::current().continue_text(), kit::ColorRole::primary,
                                             kit::ColorRole::onPrimary, body);
    m_texts.add([this, note, didntGet, resend] {
        if (QLineEdit* edit = m_code->lineEdit())
            edit->setPlaceholderText(S::current().enter_code());
        note->setText(S::current().fill_code());
        didntGet->setText(S::current().didnt_get_code());
        resend->setText(S::current().resend_code());
        m_button->setLabel(S::current().continue_text());
    });
    m_button->setObjectName(QString::fromLatin1(kContinueButtonName));
    m_button->setAction([this] { onVerify(); });
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(m_button, 400));
    setDefaultButton(m_button);

    m_buttonAutorun = reactive::autorun([this] {
        const QovaPayOtpState::Kind kind = m_viewModel->otpState.get().kind;
        m_button->setDisabledState(kind == QovaPayOtpState::Kind::sendDisabled);
        m_button->setLoading(kind == QovaPayOtpState::Kind::validating);
    });
    m_stateReaction = reactive::reaction([this] { return m_viewModel->otpState.get(); },
                                         [this](const QovaPayOtpState& state) { onStateChanged(state); });
    return body;
}

void QovaPayVerifyOtpPage::onVerify() {
    ExceptionHandler::runGuarded(verifyWith(m_viewModel, m_code ? m_code->text() : QString()));
}

void QovaPayVerifyOtpPage::onStateChanged(const QovaPayOtpState& state) {
    switch (state.kind) {
    case QovaPayOtpState::Kind::failure:
        kit::showPopUp(
            [error = state.error](QWidget* window) -> QDialog* {
                const QString key = QString::fromLatin1(kFailureAlertButtonName);
                // The service's own error stays as it came.
                auto* alert = new kit::AlertWithOneAction(
                    window, [error] { return kit::AlertTexts{S::current().verification(), error, {}, S::current().ok()}; },
                    {}, true, key);
                alert->setObjectName(QString::fromLatin1(kFailureAlertName));
                kit::closeOnPress(alert, key);
                return alert;
            },
            this);
        break;
    case QovaPayOtpState::Kind::success:
        popPageOf(this, true);
        break;
    default:
        break;
    }
}

} // namespace qv
