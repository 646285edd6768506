#pragma once
// The one service through which the application checks and stores the PIN and the duress PIN, decides
// whether the lock time has run out, and guards routes and actions behind the PIN page and, when on,
// the TOTP code page. Also the duress wipe, which returns the installation to the state of a new
// install.

#include "app_core/authentication_store.h"
#include "auth/auth_navigation.h"
#include "auth/reset_service.h"
#include "core/app_database.h"
#include "core/qova_exception.h"
#include "secrets/secure_storage.h"
#include "settings/settings_store.h"

#include <prefs/preferences.h>

#include <QCoroTask>
#include <QDir>
#include <QSet>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <optional>

namespace qv {

// The secure store holds no PIN.
class PinCodeUnreadableException : public QovaException {
public:
    explicit PinCodeUnreadableException(std::optional<int> keychainOSStatus = std::nullopt);
    // The key store's status for the PIN entry, where the platform can tell it (not on this one).
    std::optional<int> keychainOSStatus;
};

// What the duress wipe reaches beyond the stores.
struct WipeTargets {
    // The application directory, as an absolute path: everything below it goes except the two files
    // named next. Empty wipes no file; a relative path is refused (it would follow the working
    // directory) and leaves the wipe unfinished.
    QString appDir;
    // Kept, emptied by other means: the preferences file and the application database (with its
    // journal files). Empty when that store does not live in appDir.
    QString preferencesFile;
    QString databaseFile;
    // The application database; every row of every table except the node list goes.
    AppDatabase* database = nullptr;
    // Closes the current wallet and clears it, when there is one; absent when nothing is open.
    std::function<QCoro::Task<>()> closeCurrentWallet;
};

// What the service is built over beside the stores.
struct AuthServiceEnvironment {
    WipeTargets wipe;
    // The application's navigator; none before the window exists.
    AuthNavigator* navigator = nullptr;
    // Wall-clock milliseconds since the Unix epoch; the system clock by default.
    std::function<qint64()> nowMs;
    // The key store's status for an entry, where the platform can tell it (the macOS key store answers
    // -25300 for a missing one). This platform tells none, which keeps the key-store loss path off.
    std::function<std::optional<int>(const QString& key)> keychainStatus;
};

// The key store's status of a missing entry.
inline constexpr int kKeychainItemNotFound = -25300;

// Whether the key store came back empty while wallet records remain: the PIN entry and the password
// entry of every named wallet are reported missing. False when no status is known or no wallet is.
QCoro::Task<bool> keychainSecretsMissing(std::function<std::optional<int>(const QString&)> keychainStatus,
                                         std::function<QCoro::Task<QSet<QString>>()> walletNames);

// The outcome of one PIN entry with the lockout applied.
struct PinAttempt {
    enum class Outcome { accepted, wrongPin, banned };
    Outcome outcome = Outcome::wrongPin;
    // For banned: the time left of the ban (a new ban: its whole length).
    qint64 banMs = 0;
    // "Banned for N minutes" counts the minutes left, rounded up.
    qint64 banMinutes() const;
};

class AuthService {
public:
    // The routes that always ask for the PIN, whatever the lock time says.
    static const QSet<QString>& protectedRoutes();

    AuthService(SecureStorage& secureStorage, qvprefs::Preferences& preferences, SettingsStore& settingsStore,
                AuthenticationStore& authenticationStore, ResetService& resetService,
                AuthServiceEnvironment environment);

    // True for the PIN. False otherwise; for the duress PIN after the wipe and a return to "/welcome".
    // Throws PinCodeUnreadableException when no PIN is stored.
    QCoro::Task<bool> authenticate(QString pin);
    // One entry on the PIN page: refused without a check while a ban runs; a wrong PIN counts towards
    // the ban (across pages and restarts); the right one clears the count.
    QCoro::Task<PinAttempt> attemptPin(QString pin);
    // The time left of the ban shared by the PIN and TOTP checks.
    std::optional<qint64> banRemaining();

    QCoro::Task<> setPassword(QString pin);
    QCoro::Task<> setDuressPin(QString pin);
    QCoro::Task<> clearDuressPin();
    // Started, not awaited.
    void saveLastAuthTime();
    // Whether the PIN must be asked now. Never fails: any error answers true.
    QCoro::Task<bool> requireAuth();

    // The guarded navigation or action: the PIN page unless within the lock time for an unprotected
    // route with no two-factor condition, then the TOTP page when the condition holds and two-factor
    // authentication is on.
    QCoro::Task<> authenticateAction(AuthNavigator& context, bool twoFactorCondition,
                                     std::optional<QString> route = std::nullopt, std::any arguments = {},
                                     std::function<void(bool)> onAuthSuccess = {});

    // keychainSecretsMissing over the stored wallet records and the current wallet's name; false on
    // any error (logged).
    QCoro::Task<bool> isKeychainNotRestored();
    // Wipes and returns to "/welcome" when the key store lost its secrets; otherwise nothing.
    QCoro::Task<> resetAfterKeychainLoss();

    // The full wipe of the duress PIN. Marked in the preferences before anything goes, so that a
    // process killed part-way finishes it at the next start (finishInterruptedWipe).
    QCoro::Task<> handleDuressLogin();
    // At start-up: finishes a wipe that a killed process left half done. Whether one was finished.
    QCoro::Task<bool> finishInterruptedWipe();

private:
    enum class PinMatch { pin, duress, none };
    QCoro::Task<PinMatch> matchPin(QString pin);
    qint64 now() const;
    QCoro::Task<> writeLastAuthTime(QString value);
    bool wipeFiles();
    bool wipeDatabase();

    SecureStorage& m_secureStorage;
    qvprefs::Preferences& m_preferences;
    SettingsStore& m_settingsStore;
    AuthenticationStore& m_authenticationStore;
    ResetService& m_resetService;
    AuthServiceEnvironment m_env;
};

// What the duress wipe of this installation reaches: everything below the application directory except
// the preferences file and the open application database, which are emptied instead. The directory is
// made absolute only when it is given as one; a relative or empty one (a location that would follow the
// working directory) is kept relative, which the wipe refuses and leaves pending for a start that knows
// the directory. Never throws, so that building the PIN service never fails for it.
WipeTargets applicationWipeTargets(const QDir& appDir, const QString& preferencesFile);

} // namespace qv
