#include "auth/security_settings_view_model.h"

namespace qv {

SecuritySettingsViewModel::SecuritySettingsViewModel(SettingsStore& settingsStore, AuthService& authService,
                                                     BiometricAuth biometricAuth)
    : isAppSecure([&s = settingsStore] { return s.isAppSecure.get(); }),
      allowBiometricalAuthentication([&s = settingsStore] { return s.allowBiometricalAuthentication.get(); }),
      enableDuressPin([&s = settingsStore] { return s.enableDuressPin.get(); }),
      useTotp2FA([&s = settingsStore] { return s.useTOTP2FA.get(); }),
      shouldRequireTOTP2FAForAllSecurityAndBackupSettings(
          [&s = settingsStore] { return s.shouldRequireTOTP2FAForAllSecurityAndBackupSettings.get(); }),
      pinCodeRequiredDuration([&s = settingsStore] { return s.pinTimeOutDuration.get(); }),
      m_settings(settingsStore), m_authService(authService), m_biometricAuth(std::move(biometricAuth)) {}

PinCodeRequiredDuration
SecuritySettingsViewModel::setPinCodeRequiredDuration(PinCodeRequiredDuration duration) {
    reactive::Action action;
    m_settings.pinTimeOutDuration.set(duration);
    return duration;
}

bool SecuritySettingsViewModel::setEnableDuressPin(bool value) {
    reactive::Action action;
    m_settings.enableDuressPin.set(value);
    return value;
}

bool SecuritySettingsViewModel::setAllowBiometricalAuthentication(bool value) {
    reactive::Action action;
    m_settings.allowBiometricalAuthentication.set(value);
    return value;
}

QCoro::Task<bool> SecuritySettingsViewModel::biometricAuthenticated() {
    const bool available = co_await m_biometricAuth.canCheckBiometrics();
    if (!available)
        co_return false;
    co_return co_await m_biometricAuth.isAuthenticated();
}

QCoro::Task<> SecuritySettingsViewModel::clearDuressPin() {
    co_await m_authService.clearDuressPin();
}

} // namespace qv
