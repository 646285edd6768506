#include "ui/classic/corvane/biometric_setup_page.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/corvane/corvane_biometric_setup_screen.h"
#include "ui/classic/kit/asset_image.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

QString BiometricSetupPage::failedText(bool russian) {
    return russian
               ? QStringLiteral("Не удалось включить биометрический вход. Повторите попытку или продолжите с "
                                "PIN-кодом.")
               : QStringLiteral("Couldn’t enable biometric unlock. Try again or continue with your PIN.");
}

BiometricSetupPage::BiometricSetupPage(std::shared_ptr<BiometricEnrollment> enrollment,
                                       std::function<QCoro::Task<>()> onEnabled,
                                       std::function<void()> onContinue, QWidget* parent)
    : kit::BasePage(parent), m_enrollment(std::move(enrollment)), m_onEnabled(std::move(onEnabled)),
      m_onContinue(std::move(onContinue)) {
    setObjectName(QStringLiteral("welcome_biometrics_page"));
    // Detection starts once the page exists, not inside whoever made it.
    QTimer::singleShot(0, this, [this] { ExceptionHandler::runGuarded(load()); });
}

QWidget* BiometricSetupPage::body() {
    m_screen = new CorvaneBiometricSetupScreen({});
    refresh();
    return m_screen;
}

QCoro::Task<> BiometricSetupPage::load() {
    const QPointer<BiometricSetupPage> self(this);
    const std::shared_ptr<BiometricEnrollment> enrollment = m_enrollment;
    const std::optional<CorvaneBiometricKind> kind = co_await enrollment->availableKind();
    if (!self || self->m_done)
        co_return;
    if (!kind) {
        self->continueOn();
        co_return;
    }
    self->m_kind = kind;
    self->m_checking = false;
    self->refresh();
}

QCoro::Task<> BiometricSetupPage::enable() {
    if (m_enabling || m_done)
        co_return;
    m_enabling = true;
    m_failed = false;
    refresh();
    const QPointer<BiometricSetupPage> self(this);
    const std::shared_ptr<BiometricEnrollment> enrollment = m_enrollment;
    const std::function<QCoro::Task<>()> onEnabled = m_onEnabled;
    const QString reason =
        corvaneUsesRussian() ? QStringLiteral("Подтвердите включение биометрического входа в Corvane Wallet")
                             : QStringLiteral("Confirm to enable biometric unlock for Corvane Wallet");
    bool failed = false;
    try {
        QCoro::Task<bool> confirmation = enrollment->confirm(reason);
        const bool ok = co_await std::move(confirmation);
        if (!self || self->m_done)
            co_return;
        if (ok) {
            if (onEnabled) {
                QCoro::Task<> stored = onEnabled();
                co_await std::move(stored);
            }
            if (!self)
                co_return;
            self->continueOn();
            co_return;
        }
        failed = true;
    } catch (...) {
        // Refused, cancelled, locked out, or the setting could not be stored: nothing is switched on.
        failed = true;
    }
    if (failed && self && !self->m_done) {
        self->m_enabling = false;
        self->m_failed = true;
        self->refresh();
    }
}

void BiometricSetupPage::continueOn() {
    if (m_done)
        return;
    m_done = true;
    if (m_onContinue)
        m_onContinue();
}

void BiometricSetupPage::onBackRequest() {
    if (!m_enabling)
        continueOn();
}

void BiometricSetupPage::refresh() {
    if (!m_screen)
        return;
    const bool russian = corvaneUsesRussian();
    const QString name = corvaneBiometricKindName(m_kind, russian);
    CorvaneBiometricSetupScreen::Params params;
    params.title =
        (russian ? QStringLiteral("Включить ") : QStringLiteral("Enable ")) + name + QStringLiteral("?");
    params.enableLabel = (russian ? QStringLiteral("Включить ") : QStringLiteral("Enable ")) + name;
    params.isFace = m_kind == CorvaneBiometricKind::faceId || m_kind == CorvaneBiometricKind::face;
    params.isGeneric = m_kind == CorvaneBiometricKind::biometric;
    params.checking = m_checking;
    params.enabling = m_enabling;
    if (m_failed)
        params.errorText = failedText(russian);
    const QPointer<BiometricSetupPage> self(this);
    params.onEnable = [self] {
        if (self)
            ExceptionHandler::runGuarded(self->enable());
    };
    params.onSkip = [self] {
        if (self)
            self->continueOn();
    };
    m_screen->setParams(std::move(params));
}

CorvaneLaunchScreen::CorvaneLaunchScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("first_page"));
    auto* layout = new QVBoxLayout(this);
    auto* mark = new kit::AssetImage(corvaneBrandMarkPath(), std::nullopt);
    mark->setObjectName(markName());
    mark->setFixedSize(112, 112);
    mark->setAccessibleName(QStringLiteral("Corvane"));
    layout->addStretch();
    layout->addWidget(mark, 0, Qt::AlignCenter);
    layout->addStretch();
}

void CorvaneLaunchScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

} // namespace qv
