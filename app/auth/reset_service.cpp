#include "auth/reset_service.h"

#include "core/qova_exception.h"

#include "core_services/print_v.h"
#include "secrets/secure_storage_key.h"
#include "settings/preferences_key.h"

#include <exception>

namespace qv {

const QStringList& ResetService::authenticationKeys() {
    static const QStringList keys{
        SecureStorageKey::allowBiometricalAuthentication,
        SecureStorageKey::useTotp2fa,
        SecureStorageKey::shouldRequireTotp2faForAccessingWallets,
        SecureStorageKey::shouldRequireTotp2faForSendsToContact,
        SecureStorageKey::shouldRequireTotp2faForSendsToNonContact,
        SecureStorageKey::shouldRequireTotp2faForSendsToInternalWallets,
        SecureStorageKey::shouldRequireTotp2faForExchangesToInternalWallets,
        SecureStorageKey::shouldRequireTotp2faForExchangesToExternalWallets,
        SecureStorageKey::shouldRequireTotp2faForAddingContacts,
        SecureStorageKey::shouldRequireTotp2faForCreatingNewWallets,
        SecureStorageKey::shouldRequireTotp2faForAllSecurityAndBackupSettings,
        SecureStorageKey::selectedQova2faPreset,
        SecureStorageKey::totpSecretKey,
        SecureStorageKey::pinTimeoutDuration,
        SecureStorageKey::lastAuthTimeMilliseconds,
        SecureStorageKey::pinCodePassword,
    };
    return keys;
}

const QStringList& ResetService::walletPreferenceKeys() {
    static const QStringList keys{PreferencesKey::currentWalletName, PreferencesKey::currentWalletType};
    return keys;
}

QCoro::Task<> ResetService::resetAuthDataOnNewInstall(qvprefs::Preferences& preferences) {
    try {
        if (preferences.getBool(PreferencesKey::isNewInstall) != true)
            co_return;
        const QMap<QString, QString> entries = co_await m_secureStorage.readAll();
        int authEntries = 0;
        for (const QString& key : authenticationKeys()) {
            if (entries.contains(key))
                ++authEntries;
        }
        int walletPrefs = 0;
        for (const QString& key : walletPreferenceKeys()) {
            if (preferences.containsKey(key))
                ++walletPrefs;
        }
        if (authEntries == 0 && walletPrefs == 0)
            co_return;
        printV(QStringLiteral("New install: found %1 auth keys and %2 wallet preferences to reset")
                   .arg(authEntries)
                   .arg(walletPrefs));
        co_await resetAuthenticationData(preferences);
    } catch (...) {
        printV(QStringLiteral("Error during new install auth reset: ") +
               describeError(std::current_exception()));
    }
}

QCoro::Task<> ResetService::resetAuthenticationData(qvprefs::Preferences& preferences) {
    try {
        m_authenticationStore.state.set(AuthenticationState::uninitialized);

        // The settings first: their write-backs store the reset values, so every entry ends either
        // absent or off, even where its deletion below fails.
        {
            reactive::Action action;
            SettingsStore& s = m_settingsStore;
            s.useTOTP2FA.set(false);
            s.totpSecretKey.set(QString());
            s.shouldRequireTOTP2FAForAccessingWallet.set(false);
            s.shouldRequireTOTP2FAForSendsToContact.set(false);
            s.shouldRequireTOTP2FAForSendsToNonContact.set(false);
            s.shouldRequireTOTP2FAForSendsToInternalWallets.set(false);
            s.shouldRequireTOTP2FAForExchangesToInternalWallets.set(false);
            s.shouldRequireTOTP2FAForExchangesToExternalWallets.set(false);
            s.shouldRequireTOTP2FAForAddingContacts.set(false);
            s.shouldRequireTOTP2FAForCreatingNewWallets.set(false);
            s.shouldRequireTOTP2FAForAllSecurityAndBackupSettings.set(false);
            s.allowBiometricalAuthentication.set(false);
        }

        QStringList failedKeys;
        for (const QString& key : authenticationKeys()) {
            try {
                co_await m_secureStorage.remove(key);
            } catch (...) {
                failedKeys << key;
            }
        }
        if (failedKeys.isEmpty())
            printV(QStringLiteral("All auth keys deleted successfully"));
        else
            printV(QStringLiteral("Warning: Failed to delete %1 auth keys: %2")
                       .arg(failedKeys.size())
                       .arg(failedKeys.join(QStringLiteral(", "))));

        QStringList failedPrefs;
        for (const QString& key : walletPreferenceKeys()) {
            try {
                preferences.remove(key);
            } catch (...) {
                failedPrefs << key;
            }
        }
        if (failedPrefs.isEmpty())
            printV(QStringLiteral("All wallet preferences deleted successfully"));
        else
            printV(QStringLiteral("Warning: Failed to delete %1 wallet preferences: %2")
                       .arg(failedPrefs.size())
                       .arg(failedPrefs.join(QStringLiteral(", "))));
    } catch (...) {
        printV(QStringLiteral("An error occurred during authentication reset: ") +
               describeError(std::current_exception()));
        throw;
    }
}

} // namespace qv
