#pragma once
// "/welcome_biometrics": right after a new installation's PIN, offers biometric unlock when the computer
// has a biometric method enrolled, and otherwise moves on at once. Every way out leaves exactly once.

#include "corvane/biometric_enrollment.h"
#include "ui/classic/kit/base_page.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

class CorvaneBiometricSetupScreen;

class BiometricSetupPage : public kit::BasePage {
    Q_OBJECT
public:
    static QString failedText(bool russian);

    // `onEnabled` runs after a successful confirmation; `onContinue` leaves the page.
    BiometricSetupPage(std::shared_ptr<BiometricEnrollment> enrollment,
                       std::function<QCoro::Task<>()> onEnabled, std::function<void()> onContinue,
                       QWidget* parent = nullptr);

    // A back request: taken as "Not now" unless a confirmation runs; the route never pops by itself.
    void onBackRequest();

    std::optional<CorvaneBiometricKind> kind() const { return m_kind; }
    bool isChecking() const { return m_checking; }
    bool isEnabling() const { return m_enabling; }
    bool isDone() const { return m_done; }

protected:
    // The onboarding frame brings its own app bar with the product mark.
    bool hidesAppBar() const override { return true; }
    QWidget* body() override;

private:
    QCoro::Task<> load();
    QCoro::Task<> enable();
    void continueOn();
    void refresh();

    std::shared_ptr<BiometricEnrollment> m_enrollment;
    std::function<QCoro::Task<>()> m_onEnabled;
    std::function<void()> m_onContinue;
    std::optional<CorvaneBiometricKind> m_kind;
    bool m_checking = true;
    bool m_enabling = false;
    bool m_failed = false;
    bool m_done = false;
    CorvaneBiometricSetupScreen* m_screen = nullptr;
};

// The plain start screen beneath the first route: the brand mark on black.
class CorvaneLaunchScreen : public QWidget {
    Q_OBJECT
public:
    static QString markName() { return QStringLiteral("corvane_launch_mark"); }
    explicit CorvaneLaunchScreen(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qv
