#pragma once
// Behind the security and backup settings page: the security settings as observable values, the
// writes the page makes, the biometric check before biometric unlock is turned on, and the deletion of
// the duress PIN.

#include "auth/auth_service.h"
#include "auth/biometric_auth.h"
#include "settings/settings_enums.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

namespace qv {

class SecuritySettingsViewModel {
public:
    SecuritySettingsViewModel(SettingsStore& settingsStore, AuthService& authService,
                              BiometricAuth biometricAuth);

    reactive::Computed<bool> isAppSecure;
    reactive::Computed<bool> allowBiometricalAuthentication;
    reactive::Computed<bool> enableDuressPin;
    reactive::Computed<bool> useTotp2FA;
    reactive::Computed<bool> shouldRequireTOTP2FAForAllSecurityAndBackupSettings;
    reactive::Computed<PinCodeRequiredDuration> pinCodeRequiredDuration;

    // Each answers the value it was given.
    PinCodeRequiredDuration setPinCodeRequiredDuration(PinCodeRequiredDuration duration);
    bool setEnableDuressPin(bool value);
    bool setAllowBiometricalAuthentication(bool value);

    // Runs the biometric check when the device can; false without asking the user when it cannot.
    QCoro::Task<bool> biometricAuthenticated();
    QCoro::Task<> clearDuressPin();

private:
    SettingsStore& m_settings;
    AuthService& m_authService;
    BiometricAuth m_biometricAuth;
};

} // namespace qv
