#include "auth/reset_service.h"

#include "core/qova_exception.h"

#include "core_services/print_v.h"

#include <exception>

namespace qv {

const QStringList& ResetService::authenticationKeys() {
    static const QStringList keys{
        QStringLiteral("allow_biometrical_authentication"),
        QStringLiteral("use_totp_2fa"),
        QStringLiteral("should_require_totp_2fa_for_accessing_wallets"),
        QStringLiteral("should_require_totp_2fa_for_sends_to_contact"),
        QStringLiteral("should_require_totp_2fa_for_sends_to_non_contact"),
        QStringLiteral("should_require_totp_2fa_for_sends_to_internal_wallets"),
        QStringLiteral("should_require_totp_2fa_for_exchanges_to_internal_wallets"),
        QStringLiteral("should_require_totp_2fa_for_exchanges_to_external_wallets"),
        QStringLiteral("should_require_totp_2fa_for_adding_contacts"),
        QStringLiteral("should_require_totp_2fa_for_creating_new_wallets"),
        QStringLiteral("should_require_totp_2fa_for_all_security_and_backup_settings"),
        QStringLiteral("selected_qova_2fa_preset"),
        QStringLiteral("totp_secret_key"),
        QStringLiteral("pin_timeout_duration"),
        QStringLiteral("last_auth_time_milliseconds"),
        QStringLiteral("PIN_CODE_PASSWORD"),
    };
    return keys;
}

const QStringList& ResetService::walletPreferenceKeys() {
    static const QStringList keys{QStringLiteral("current_wallet_name"),
                                  QStringLiteral("current_wallet_type")};
    return keys;
}

QCoro::Task<> ResetService::resetAuthDataOnNewInstall(qvprefs::Preferences& preferences) {
    try {
        if (preferences.getBool(QStringLiteral("is_new_install")) != true)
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
