#pragma once
// Puts the authentication data back to the state of a new install: at start-up when the installation
// is new, and as one step of the duress wipe.

#include "app_core/authentication_store.h"
#include "secrets/secure_storage.h"
#include "settings/settings_store.h"

#include <prefs/preferences.h>

#include <QCoroTask>
#include <QStringList>

namespace qv {

class ResetService {
public:
    // The secure-store entries of authentication, in the order they are deleted.
    static const QStringList& authenticationKeys();
    // The preferences that name the current wallet.
    static const QStringList& walletPreferenceKeys();

    ResetService(SecureStorage& secureStorage, AuthenticationStore& authenticationStore,
                 SettingsStore& settingsStore)
        : m_secureStorage(secureStorage), m_authenticationStore(authenticationStore),
          m_settingsStore(settingsStore) {}

    // Runs resetAuthenticationData when "is_new_install" is true and anything of authentication or a
    // current wallet is left over. Never fails: errors are logged and swallowed.
    QCoro::Task<> resetAuthDataOnNewInstall(qvprefs::Preferences& preferences);
    // State uninitialized, every authentication key deleted, the two-factor and biometric settings off
    // and the current-wallet preferences removed. A deletion that fails leaves that entry and the rest
    // still go; only an unexpected error is passed on.
    QCoro::Task<> resetAuthenticationData(qvprefs::Preferences& preferences);

private:
    SecureStorage& m_secureStorage;
    AuthenticationStore& m_authenticationStore;
    SettingsStore& m_settingsStore;
};

} // namespace qv
