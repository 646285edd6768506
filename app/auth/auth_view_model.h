#pragma once
// The logic of the PIN page: checks an entered PIN against the lockout that AuthService keeps in the
// preferences (so neither a new page nor a restart gives fresh guesses), offers the biometric unlock,
// and records the time of every successful authentication.

#include "app_core/exception_handler.h"
#include "auth/auth_service.h"
#include "auth/biometric_auth.h"
#include "forms/execution_state.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace qv {

class AuthViewModel {
public:
    // onError receives the report of an unreadable stored PIN; by default the global error handler.
    AuthViewModel(std::shared_ptr<AuthService> authService, std::shared_ptr<BiometricAuth> biometricAuth,
                  std::shared_ptr<SettingsStore> settingsStore,
                  std::function<void(ErrorDetails)> onError = {});
    AuthViewModel(const AuthViewModel&) = delete;
    AuthViewModel& operator=(const AuthViewModel&) = delete;

    static QString bannedText(qint64 minutes);

    reactive::Observable<ExecutionState> state;

    qint64 pinLength() const { return m_settingsStore->pinCodeLength.get(); }
    bool isBiometricalAuthenticationAllowed() const {
        return m_settingsStore->allowBiometricalAuthentication.get();
    }

    // The result arrives through `state`. Errors other than an unreadable stored PIN reach the caller.
    QCoro::Task<> auth(QString pin);
    // Allowed during a ban; a success leaves the count of wrong PINs as it is.
    QCoro::Task<> biometricAuth();

    QCoro::Task<bool> isKeychainNotRestored() { return m_authService->isKeychainNotRestored(); }
    QCoro::Task<> resetAfterKeychainLoss() { return m_authService->resetAfterKeychainLoss(); }

private:
    std::shared_ptr<AuthService> m_authService;
    std::shared_ptr<BiometricAuth> m_biometricAuth;
    std::shared_ptr<SettingsStore> m_settingsStore;
    std::function<void(ErrorDetails)> m_onError;
    reactive::Disposer m_saveOnSuccess;
};

} // namespace qv
