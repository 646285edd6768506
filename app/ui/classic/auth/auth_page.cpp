#include "ui/classic/auth/auth_page.h"

#include "app_core/exception_handler.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/auth/pin_code_widget.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/image_util.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include <QCoroTimer>
#include <QIcon>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace qv {

namespace {

using namespace std::chrono_literals;

void removeBar(QPointer<QLabel>& bar) {
    if (bar)
        bar->deleteLater();
    bar.clear();
}

} // namespace

AuthPage::AuthPage(std::shared_ptr<AuthViewModel> viewModel, AuthPageCompletion onAuthenticationFinished,
                   bool closable, bool keychainCheck, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)),
      m_onAuthenticationFinished(std::move(onAuthenticationFinished)), m_closable(closable),
      m_keychainCheck(keychainCheck),
      m_closer(this, {[this] { removeBar(m_progressBar); }, [this] { removeBar(m_hostBar); },
                      [this] { removeBar(m_failureBar); }}) {
    setObjectName(QStringLiteral("auth_page"));
    // Each state is handled after the turn in which it was set, in order, so a quick sequence shows
    // every bar. Not in the page's own context: a host may remove the page from its handler.
    m_stateReaction = reactive::reaction([this] { return m_viewModel->state.get(); },
                                         [this](const ExecutionState& state) {
                                             QTimer::singleShot(0, [page = QPointer<AuthPage>(this), state] {
                                                 if (page)
                                                     page->handle(state);
                                             });
                                         });
}

AuthPage::~AuthPage() {
    m_stateReaction.dispose();
    removeBar(m_progressBar);
    removeBar(m_hostBar);
    removeBar(m_failureBar);
}

QWidget* AuthPage::leading() {
    if (!m_closable)
        return nullptr;
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("auth_page_close_button"));
    // Drawn in the theme's text colour: the cross must stand out on the page in every theme.
    const QImage cross = QIcon(QStringLiteral(":/assets/images/close.svg")).pixmap(72, 72).toImage();
    close->setIcon(QIcon(
        QPixmap::fromImage(kit::ImageUtil::tinted(cross, kit::ThemeX::color(kit::ColorRole::onSurface)))));
    close->setIconSize(QSize(36, 36));
    close->setAutoRaise(true);
    close->setAccessibleName(S::current().close());
    kit::setFocusFrame(close, kit::ColorRole::surface, {18, false});
    connect(close, &QToolButton::clicked, this, [this] { popPageOf(this); });
    return close;
}

QWidget* AuthPage::body() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 16, 0, 0);
    m_pinCode = new PinCodeWidget(
        [this](const QString& pin, PinCodeWidget&) { ExceptionHandler::runGuarded(runAuth(pin)); }, {},
        static_cast<int>(m_viewModel->pinLength()));
    column->addWidget(m_pinCode);
    return box;
}

void AuthPage::showEvent(QShowEvent* event) {
    kit::BasePage::showEvent(event);
    if (m_firstFrameScheduled)
        return;
    m_firstFrameScheduled = true;
    QTimer::singleShot(0, this, [this] { ExceptionHandler::runGuarded(firstFrame()); });
}

QCoro::Task<> AuthPage::runAuth(QString pin) {
    QPointer<AuthPage> self(this);
    std::shared_ptr<AuthViewModel> viewModel = m_viewModel;
    try {
        co_await viewModel->auth(std::move(pin));
    } catch (...) {
        // The error goes to the global handler; the page must not stay busy behind it.
        if (self) {
            self->dismissProgress();
            if (self->m_pinCode)
                self->m_pinCode->clear();
        }
        throw;
    }
}

QCoro::Task<> AuthPage::firstFrame() {
    QPointer<AuthPage> self(this);
    std::shared_ptr<AuthViewModel> viewModel = m_viewModel;
    bool keychainLost = false;
    if (m_keychainCheck)
        keychainLost = co_await viewModel->isKeychainNotRestored();
    if (keychainLost) {
        if (self && self->isVisible())
            self->showKeychainLossAlert();
        co_return;
    }
    if (!viewModel->isBiometricalAuthenticationAllowed())
        co_return;
    co_await QCoro::sleepFor(100ms);
    if (self)
        co_await viewModel->biometricAuth();
}

void AuthPage::handle(const ExecutionState& state) {
    switch (state.kind) {
    case ExecutionState::Kind::executedSuccessfully:
        if (m_onAuthenticationFinished)
            m_onAuthenticationFinished(true, *this);
        break;
    case ExecutionState::Kind::isExecuting:
        removeBar(m_failureBar);
        removeBar(m_progressBar);
        m_progressBar = kit::createBar(progressText(), this);
        m_progressBar->show();
        m_progressBar->raise();
        break;
    case ExecutionState::Kind::failure:
        fail(state.text, true);
        break;
    case ExecutionState::Kind::authenticationBanned:
        fail(state.text, false);
        break;
    // The send's kinds never reach an authentication page.
    case ExecutionState::Kind::isAwaitingDeviceResponse:
    case ExecutionState::Kind::isDeviceSigningResponse:
    case ExecutionState::Kind::awaitingConfirmation:
    case ExecutionState::Kind::transactionCommitting:
    case ExecutionState::Kind::transactionCommitted:
    case ExecutionState::Kind::initial:
        break;
    }
}

void AuthPage::fail(const QString& reason, bool onlyWhenMounted) {
    if (m_pinCode)
        m_pinCode->clear();
    dismissProgress();
    // The bar belongs to this page: it goes with the page rather than lingering over the next one.
    if (!onlyWhenMounted || isVisible()) {
        removeBar(m_failureBar);
        m_failureBar = kit::showBar(this, failureText(reason));
    }
    if (m_onAuthenticationFinished)
        m_onAuthenticationFinished(false, *this);
}

void AuthPage::dismissProgress() {
    removeBar(m_progressBar);
}

void AuthPage::showHostBar(const QString& text) {
    removeBar(m_hostBar);
    m_hostBar = kit::createBar(text, this);
    m_hostBar->setObjectName(QStringLiteral("auth_page_host_bar"));
    m_hostBar->show();
    m_hostBar->raise();
}

QCoro::Task<> AuthPage::close(std::optional<QString> route, std::any arguments) {
    if (!isVisible() || !navigatorOf(this))
        co_return;
    co_await m_closer.close(std::move(route), std::move(arguments));
}

void AuthPage::replaceWith(const QString& route, std::any arguments) {
    ExceptionHandler::runGuarded(close(route, std::move(arguments)));
}

QCoro::Task<> AuthPage::pop() {
    return close();
}

void AuthPage::showKeychainLossAlert() {
    std::shared_ptr<AuthViewModel> viewModel = m_viewModel;
    kit::showPopUp(
        [viewModel](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertBarrierDismissible = false;
            options.alertLeftActionButtonKey = QStringLiteral("keychain_loss_cancel_button_key");
            options.alertRightActionButtonKey = QStringLiteral("keychain_loss_restore_button_key");
            auto* alert = new kit::AlertWithTwoActions(
                window,
                [] {
                    const S& s = S::current();
                    // The table's message speaks of a phone's cloud backup; this device's words stay.
                    return kit::AlertTexts{
                        s.keychain_not_restored_title(),
                        QStringLiteral("The passwords that unlock your wallets were not carried over to this "
                                       "device. Your funds are safe on the blockchain. \"Restore\" removes "
                                       "these wallets from this device so that you can add them back from their "
                                       "recovery phrases. You find the recovery phrases on your old device "
                                       "under Security and backup."),
                        s.cancel(), s.restore()};
                },
                {}, {}, options);
            alert->setObjectName(QStringLiteral("keychain_loss_alert"));
            QObject::connect(alert->findChild<QPushButton*>(options.alertLeftActionButtonKey),
                             &QPushButton::clicked, alert, &QDialog::reject);
            QObject::connect(alert->findChild<QPushButton*>(options.alertRightActionButtonKey),
                             &QPushButton::clicked, alert, [alert, viewModel] {
                                 alert->accept();
                                 ExceptionHandler::runGuarded(viewModel->resetAfterKeychainLoss());
                             });
            return alert;
        },
        this, false);
}

} // namespace qv
