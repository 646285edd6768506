#include "ui/classic/giftcards/qova_pay_welcome_page.h"

#include "l10n/texts.h"
#include <QLineEdit>

#include "app_core/exception_handler.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/ui_utils.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <any>

namespace qv {

namespace {

// The view model outlives the page while its request runs.
QCoro::Task<> logInWith(std::shared_ptr<QovaPayAuthViewModel> viewModel, QString email) {
    co_await viewModel->logIn(std::move(email));
}

const QString kCodePageRoute = QStringLiteral("/qova_pay_verify_otp_page");

QLabel* paragraph(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyLarge));
    return label;
}

} // namespace

QovaPayWelcomePage::QovaPayWelcomePage(std::shared_ptr<QovaPayAuthViewModel> viewModel, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("qova_pay_welcome_page"));
}

QString QovaPayWelcomePage::title() const {
    return S::current().welcome_to_qovapay();
}

void QovaPayWelcomePage::retranslate() {
    kit::BasePage::retranslate();
    m_texts.apply();
}

QWidget* QovaPayWelcomePage::body() {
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
    options.key = QString::fromLatin1(kEmailFieldName);
    options.hintText = S::current().email_address();
    options.keyboardType = kit::KeyboardType::email;
    options.validator = [](const QString& text) { return QovaPayAuthViewModel::validateEmail(text); };
    options.onChanged = [viewModel](const QString& text) {
        reactive::runInAction([&] { viewModel->email.set(text); });
    };
    options.onFieldSubmitted = [this](const QString&) { onLogin(); };
    m_email = new kit::BaseTextFormField(std::move(options), content);
    m_email->setText(reactive::untracked([&] { return viewModel->email.get(); }));
    rows->addWidget(m_email);
    QLabel* about = paragraph(QString(), QStringLiteral("qova_pay_welcome_page_about"), content);
    rows->addWidget(about);
    QLabel* note = paragraph(QString(), QStringLiteral("qova_pay_welcome_page_account_note"), content);
    rows->addWidget(note);
    rows->addStretch(1);
    // Lines of running text stay readable in a wide window.
    scroll->setWidget(kit::ResponsiveLayoutUtil::desktopWidthColumn(content));
    column->addWidget(scroll, 1);

    m_button = new kit::LoadingPrimaryButton(S::current().login(), kit::ColorRole::primary,
                                             kit::ColorRole::onPrimary, body);
    m_texts.add([this, about, note] {
        if (QLineEdit* edit = m_email->lineEdit())
            edit->setPlaceholderText(S::current().email_address());
        about->setText(S::current().about_qova_pay());
        note->setText(S::current().qova_pay_account_note());
        m_button->setLabel(S::current().login());
    });
    m_button->setObjectName(QString::fromLatin1(kLoginButtonName));
    m_button->setAction([this] { onLogin(); });
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(m_button, 400));
    setDefaultButton(m_button);

    m_buttonAutorun = reactive::autorun([this] {
        m_button->setLoading(m_viewModel->userVerificationState.get().kind ==
                             QovaPayUserVerificationState::Kind::loading);
    });
    m_stateReaction =
        reactive::reaction([this] { return m_viewModel->userVerificationState.get(); },
                           [this](const QovaPayUserVerificationState& state) { onStateChanged(state); });
    return body;
}

void QovaPayWelcomePage::onLogin() {
    if (m_email && !m_email->validate())
        return;
    ExceptionHandler::runGuarded(logInWith(m_viewModel, m_email ? m_email->text() : QString()));
}

void QovaPayWelcomePage::onStateChanged(const QovaPayUserVerificationState& state) {
    switch (state.kind) {
    case QovaPayUserVerificationState::Kind::failure:
        kit::showPopUp(
            [error = state.error](QWidget* window) -> QDialog* {
                const QString key = QString::fromLatin1(kFailureAlertButtonName);
                // The service's own error stays as it came.
                auto* alert = new kit::AlertWithOneAction(
                    window, [error] { return kit::AlertTexts{S::current().login(), error, {}, S::current().ok()}; },
                    {}, true, key);
                alert->setObjectName(QString::fromLatin1(kFailureAlertName));
                kit::closeOnPress(alert, key);
                return alert;
            },
            this);
        break;
    case QovaPayUserVerificationState::Kind::success:
        ExceptionHandler::runGuarded(
            openCodePage(this, reactive::untracked([&] { return m_viewModel->email.get(); })));
        break;
    default:
        break;
    }
}

QCoro::Task<> QovaPayWelcomePage::openCodePage(QPointer<QovaPayWelcomePage> page, QString email) {
    Navigator* navigator = navigatorOf(page);
    if (!navigator)
        co_return;
    RouteList arguments;
    arguments.emplace_back(email);
    arguments.emplace_back(true);
    const std::any result = co_await pushForResult(navigator, kCodePageRoute, std::move(arguments));
    const bool* accepted = std::any_cast<bool>(&result);
    if (!page || !accepted || !*accepted)
        co_return;
    if (Navigator* own = navigatorOf(page); own && own->canPop())
        popPageOf(page.data(), true);
}

} // namespace qv
