#include "auth/auth_view_model.h"

#include "auth/auth_ban.h"

namespace qv {

AuthViewModel::AuthViewModel(std::shared_ptr<AuthService> authService,
                             std::shared_ptr<BiometricAuth> biometricAuth,
                             std::shared_ptr<SettingsStore> settingsStore,
                             std::function<void(ErrorDetails)> onError)
    : state(ExecutionState::initialState()), m_authService(std::move(authService)),
      m_biometricAuth(std::move(biometricAuth)), m_settingsStore(std::move(settingsStore)),
      m_onError(std::move(onError)) {
    m_saveOnSuccess = reactive::reaction([this] { return state.get(); },
                                         [this](const ExecutionState& s) {
                                             if (s.kind == ExecutionState::Kind::executedSuccessfully)
                                                 m_authService->saveLastAuthTime();
                                         });
}

QString AuthViewModel::bannedText(qint64 minutes) {
    return QStringLiteral("Banned for %1 minutes").arg(minutes);
}

QCoro::Task<> AuthViewModel::auth(QString pin) {
    state.set(ExecutionState::initialState());
    // The ban is checked first so that no PIN is even looked at while it runs.
    if (const std::optional<qint64> left = m_authService->banRemaining()) {
        state.set(ExecutionState::banned(bannedText(banMinutesLeft(*left))));
        co_return;
    }
    state.set(ExecutionState{ExecutionState::Kind::isExecuting, {}});

    PinAttempt attempt;
    try {
        attempt = co_await m_authService->attemptPin(std::move(pin));
    } catch (const PinCodeUnreadableException& e) {
        QString text = QStringLiteral("Couldn't read your saved PIN. Please close and reopen the app.");
        if (e.keychainOSStatus)
            text += QStringLiteral(" (OSStatus %1)").arg(*e.keychainOSStatus);
        state.set(ExecutionState::failure(text));
        ErrorDetails details;
        details.exception = e.message();
        if (m_onError)
            m_onError(std::move(details));
        else
            ExceptionHandler::runGuarded(ExceptionHandler::onError(std::move(details)));
        co_return;
    }

    switch (attempt.outcome) {
    case PinAttempt::Outcome::accepted:
        state.set(ExecutionState::success());
        break;
    case PinAttempt::Outcome::banned:
        state.set(ExecutionState::banned(bannedText(attempt.banMinutes())));
        break;
    case PinAttempt::Outcome::wrongPin:
        state.set(ExecutionState::failure(QStringLiteral("Wrong PIN")));
        break;
    }
}

QCoro::Task<> AuthViewModel::biometricAuth() {
    const bool can = co_await m_biometricAuth->canCheckBiometrics();
    bool passed = false;
    if (can)
        passed = co_await m_biometricAuth->isAuthenticated();
    state.set(passed ? ExecutionState::success()
                     : ExecutionState::failure(QStringLiteral("Biometric authentication failed")));
}

} // namespace qv
