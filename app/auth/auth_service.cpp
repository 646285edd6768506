#include "auth/auth_service.h"

#include "auth/auth_ban.h"
#include "core/app_database.h"
#include "core/wallet_info.h"
#include "core_services/print_v.h"
#include "secrets/encrypt.h"
#include "secrets/secret_store_key.h"
#include "secrets/secure_storage_key.h"
#include "settings/preferences_key.h"

#include <QDateTime>
#include <QFileInfo>

#include <exception>

namespace qv {

namespace {

void logWipe(const QString& text) {
    printV(QStringLiteral("[DURESS] ") + text);
}

// Pops the page, then reports success: the caller navigates only once the page is gone.
QCoro::Task<> popThenSucceed(AuthPageHandle& page, std::function<void(bool)> onAuthSuccess) {
    co_await page.pop();
    onAuthSuccess(true);
}

// Closes a page that reported success: the guarded route takes its place, or the action runs.
void closeAfterSuccess(AuthPageHandle& page, const std::optional<QString>& route, const std::any& arguments,
                       const std::function<void(bool)>& onAuthSuccess) {
    if (onAuthSuccess) {
        [[maybe_unused]] auto detached = popThenSucceed(page, onAuthSuccess);
    } else if (route) {
        page.replaceWith(*route, arguments);
    } else {
        [[maybe_unused]] auto detached = page.pop();
    }
}

// The files that belong to the database file itself.
bool isDatabaseFile(const QString& path, const QString& databaseFile) {
    if (databaseFile.isEmpty())
        return false;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        if (path == databaseFile + QLatin1String(suffix))
            return true;
    }
    return false;
}

} // namespace

PinCodeUnreadableException::PinCodeUnreadableException(std::optional<int> status)
    : QovaException(QStringLiteral("PinCodeUnreadableException: secure storage returned no PIN") +
                    (status ? QStringLiteral(" (Keychain OSStatus: %1)").arg(*status) : QString())),
      keychainOSStatus(status) {}

const QSet<QString>& AuthService::protectedRoutes() {
    static const QSet<QString> routes{
        QStringLiteral("/show_keys"),
        QStringLiteral("/seed"),
        QStringLiteral("/backup"),
        QStringLiteral("/setup_pin_code"),
        QStringLiteral("/setup_2fa_page"),
        QStringLiteral("/modify_2fa_page"),
        QStringLiteral("/new_wallet"),
        QStringLiteral("/new_wallet_type"),
        QStringLiteral("/address_book_add_contact"),
        QStringLiteral("/restore_options"),
        QStringLiteral("/security_and_backup_duress_pin"),
    };
    return routes;
}

AuthService::AuthService(SecureStorage& secureStorage, qvprefs::Preferences& preferences,
                         SettingsStore& settingsStore, AuthenticationStore& authenticationStore,
                         ResetService& resetService, AuthServiceEnvironment environment)
    : m_secureStorage(secureStorage), m_preferences(preferences), m_settingsStore(settingsStore),
      m_authenticationStore(authenticationStore), m_resetService(resetService),
      m_env(std::move(environment)) {}

qint64 AuthService::now() const {
    return m_env.nowMs ? m_env.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

QCoro::Task<AuthService::PinMatch> AuthService::matchPin(QString pin) {
    const std::optional<QString> stored = co_await m_secureStorage.read(SecureStorageKey::pinCodePassword);
    if (!stored)
        throw PinCodeUnreadableException(
            m_env.keychainStatus ? m_env.keychainStatus(SecureStorageKey::pinCodePassword) : std::nullopt);
    const bool isPin = co_await verifyPinCode(pin, *stored);

    // The duress hash is checked whenever one is stored, also after a match, so that the time taken
    // does not tell whether the entry was the PIN.
    bool isDuress = false;
    const std::optional<QString> duress =
        co_await m_secureStorage.read(SecureStorageKey::duressPinCodePassword);
    if (duress && !duress->isEmpty()) {
        try {
            isDuress = co_await verifyPinCode(pin, *duress);
        } catch (...) {
            printV(QStringLiteral("Failed to decode duress pin: ") + describeError(std::current_exception()));
        }
    }
    if (isPin)
        co_return PinMatch::pin;
    co_return isDuress ? PinMatch::duress : PinMatch::none;
}

QCoro::Task<bool> AuthService::authenticate(QString pin) {
    const PinMatch match = co_await matchPin(std::move(pin));
    if (match == PinMatch::duress) {
        co_await handleDuressLogin();
        if (m_env.navigator)
            m_env.navigator->replaceAll(QStringLiteral("/welcome"));
    }
    co_return match == PinMatch::pin;
}

qint64 PinAttempt::banMinutes() const {
    return banMinutesLeft(banMs);
}

std::optional<qint64> AuthService::banRemaining() {
    return qv::banRemaining(m_preferences, now());
}

QCoro::Task<PinAttempt> AuthService::attemptPin(QString pin) {
    if (const std::optional<qint64> left = banRemaining())
        co_return PinAttempt{PinAttempt::Outcome::banned, *left};

    const PinMatch match = co_await matchPin(std::move(pin));
    if (match == PinMatch::pin) {
        m_preferences.setInt(PreferencesKey::pinFailedAttempts, 0);
        co_return PinAttempt{PinAttempt::Outcome::accepted, 0};
    }
    if (match == PinMatch::duress) {
        // Looks like any wrong PIN, but leaves no count behind in the wiped installation.
        co_await handleDuressLogin();
        if (m_env.navigator)
            m_env.navigator->replaceAll(QStringLiteral("/welcome"));
        co_return PinAttempt{PinAttempt::Outcome::wrongPin, 0};
    }

    const qint64 failures = m_preferences.getInt(PreferencesKey::pinFailedAttempts).value_or(0) + 1;
    m_preferences.setInt(PreferencesKey::pinFailedAttempts, failures);
    if (const std::optional<qint64> duration = pinBanDurationMs(failures)) {
        startBan(m_preferences, now(), *duration);
        co_return PinAttempt{PinAttempt::Outcome::banned, *duration};
    }
    co_return PinAttempt{PinAttempt::Outcome::wrongPin, 0};
}

QCoro::Task<> AuthService::setPassword(QString pin) {
    // Only a user let in with the current PIN (or who set it while making the first wallet) replaces
    // it. A stored PIN beside no wallet record guards nothing, and refusing it would lock the first run
    // out after a kill between setting the PIN and making the wallet.
    const AuthenticationState state = reactive::untracked([&] { return m_authenticationStore.state.get(); });
    const bool letIn = state == AuthenticationState::allowed || state == AuthenticationState::allowedCreate;
    if (!letIn) {
        const std::optional<QString> stored =
            co_await m_secureStorage.read(SecureStorageKey::pinCodePassword);
        if (stored && !stored->isEmpty() && (!isAppDatabaseOpen() || !WalletInfo::getAll().isEmpty()))
            throw QovaException(QStringLiteral("A PIN is already set: log in with it to change it"));
    }
    const QString hashed = co_await hashPinCode(std::move(pin));
    co_await m_secureStorage.write(SecureStorageKey::pinCodePassword, hashed);
}

QCoro::Task<> AuthService::setDuressPin(QString pin) {
    const QString hashed = co_await hashPinCode(std::move(pin));
    co_await m_secureStorage.write(SecureStorageKey::duressPinCodePassword, hashed);
}

QCoro::Task<> AuthService::clearDuressPin() {
    co_await m_secureStorage.remove(SecureStorageKey::duressPinCodePassword);
}

QCoro::Task<> AuthService::writeLastAuthTime(QString value) {
    try {
        co_await m_secureStorage.write(SecureStorageKey::lastAuthTimeMilliseconds, value);
    } catch (...) {
        printV(QStringLiteral("Failed to save the last authentication time: ") +
                   describeError(std::current_exception()),
               {}, LogLevel::error);
    }
}

void AuthService::saveLastAuthTime() {
    [[maybe_unused]] auto detached = writeLastAuthTime(QString::number(now()));
}

QCoro::Task<bool> AuthService::requireAuth() {
    try {
        const std::optional<QString> stored =
            co_await m_secureStorage.read(SecureStorageKey::lastAuthTimeMilliseconds);
        bool ok = false;
        const qint64 last = stored.value_or(QStringLiteral("0")).toLongLong(&ok);
        const qint64 current = now();
        // A time in the future means the clock was turned back: that proves nothing about the last
        // unlock, so the PIN is asked.
        if (!ok || last > current)
            co_return true;
        const qint64 minutes = (current - last) / 60000;
        co_return minutes >= pinCodeRequiredDurationMinutes(m_settingsStore.pinTimeOutDuration.get());
    } catch (...) {
        printV(QStringLiteral("requireAuth failed: ") + describeError(std::current_exception()), {},
               LogLevel::error);
        co_return true;
    }
}

QCoro::Task<> AuthService::authenticateAction(AuthNavigator& context, bool twoFactorCondition,
                                              std::optional<QString> route, std::any arguments,
                                              std::function<void(bool)> onAuthSuccess) {
    if (!twoFactorCondition) {
        const bool required = co_await requireAuth();
        const bool isProtected = route && protectedRoutes().contains(*route);
        if (!required && !isProtected) {
            if (onAuthSuccess)
                onAuthSuccess(true);
            else
                context.push(route.value_or(QString()), std::move(arguments));
            co_return;
        }
    }
    if (!context.isMounted())
        co_return;

    // The callbacks outlive this service (a new one is made per request), so they hold only the
    // app-wide settings store.
    SettingsStore* settings = &m_settingsStore;
    AuthPageCompletion onPinDone = [settings, twoFactorCondition, route, arguments,
                                    onAuthSuccess](bool authenticated, AuthPageHandle& pinPage) {
        if (!authenticated) {
            if (onAuthSuccess)
                onAuthSuccess(false);
            return;
        }
        if (!settings->useTOTP2FA.get() || !twoFactorCondition) {
            closeAfterSuccess(pinPage, route, arguments, onAuthSuccess);
            return;
        }
        TotpAuthArgumentsModel totp;
        totp.isForSetup = false;
        totp.onTotpAuthenticationFinished = [route, arguments, onAuthSuccess](bool accepted,
                                                                              AuthPageHandle& totpPage) {
            if (!accepted) {
                if (onAuthSuccess)
                    onAuthSuccess(false);
                return;
            }
            closeAfterSuccess(totpPage, route, arguments, onAuthSuccess);
        };
        pinPage.replaceWith(QStringLiteral("/totp_auth_code_page"), std::move(totp));
    };
    context.push(QStringLiteral("/auth"), std::move(onPinDone));
}

QCoro::Task<bool> keychainSecretsMissing(std::function<std::optional<int>(const QString&)> keychainStatus,
                                         std::function<QCoro::Task<QSet<QString>>()> walletNames) {
    const auto missing = [&](const QString& key) {
        return keychainStatus && keychainStatus(key) == kKeychainItemNotFound;
    };
    if (!missing(SecureStorageKey::pinCodePassword))
        co_return false;
    const QSet<QString> names = co_await walletNames();
    if (names.isEmpty())
        co_return false;
    for (const QString& name : names) {
        if (!missing(generateStoreKeyFor(SecretStoreKey::moneroWalletPassword, name)))
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> AuthService::isKeychainNotRestored() {
    try {
        qvprefs::Preferences* prefs = &m_preferences;
        co_return co_await keychainSecretsMissing(
            m_env.keychainStatus, [prefs]() -> QCoro::Task<QSet<QString>> {
                QSet<QString> names;
                for (const auto& info : WalletInfo::getAll())
                    names.insert(info->name);
                const QString current =
                    prefs->getString(PreferencesKey::currentWalletName).value_or(QString());
                if (!current.isEmpty())
                    names.insert(current);
                co_return names;
            });
    } catch (...) {
        printV(QStringLiteral("Keychain restore check failed: ") + describeError(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<> AuthService::resetAfterKeychainLoss() {
    const bool lost = co_await isKeychainNotRestored();
    if (!lost)
        co_return;
    co_await handleDuressLogin();
    if (m_env.navigator)
        m_env.navigator->replaceAll(QStringLiteral("/welcome"));
}

QCoro::Task<> AuthService::handleDuressLogin() {
    // Written before anything goes: a process killed from here on finishes the wipe at the next start.
    m_preferences.setBool(PreferencesKey::duressWipePending, true);
    bool complete = true;

    if (m_env.wipe.closeCurrentWallet) {
        try {
            co_await m_env.wipe.closeCurrentWallet();
        } catch (...) {
            complete = false;
            logWipe(QStringLiteral("Failed to close the current wallet: ") +
                    describeError(std::current_exception()));
        }
    }
    try {
        m_preferences.setBool(PreferencesKey::isNewInstall, true);
    } catch (...) {
        complete = false;
        logWipe(QStringLiteral("Failed to set is_new_install: ") + describeError(std::current_exception()));
    }
    co_await m_resetService.resetAuthDataOnNewInstall(m_preferences); // logs and swallows its errors
    try {
        co_await m_secureStorage.removeAll();
    } catch (...) {
        complete = false;
        logWipe(QStringLiteral("Failed to delete the secure store: ") +
                describeError(std::current_exception()));
    }
    complete = wipeFiles() && complete;
    complete = wipeDatabase() && complete;
    // The lockout of the wiped installation goes with it.
    for (const QString& key :
         {PreferencesKey::pinFailedAttempts, PreferencesKey::banTimeout, PreferencesKey::banDuration})
        m_preferences.remove(key);
    m_authenticationStore.state.set(AuthenticationState::uninitialized);

    if (complete)
        m_preferences.remove(PreferencesKey::duressWipePending);
    else
        logWipe(QStringLiteral("Wipe incomplete; it is tried again at the next start"));
}

QCoro::Task<bool> AuthService::finishInterruptedWipe() {
    if (m_preferences.getBool(PreferencesKey::duressWipePending) != true)
        co_return false;
    logWipe(QStringLiteral("Finishing an interrupted wipe"));
    // No wallet is open this early, and one left over must not be opened again.
    m_env.wipe.closeCurrentWallet = {};
    co_await handleDuressLogin();
    co_return true;
}

bool AuthService::wipeFiles() {
    const QString& root = m_env.wipe.appDir;
    if (root.isEmpty())
        return true;
    if (QDir::isRelativePath(root)) {
        logWipe(QStringLiteral("Refused to wipe a directory given by a relative path"));
        return false;
    }
    const QDir dir(root);
    if (!dir.exists())
        return true;
    const QString keepPrefs = QFileInfo(m_env.wipe.preferencesFile).absoluteFilePath();
    const QString keepDb =
        m_env.wipe.databaseFile.isEmpty() ? QString() : QFileInfo(m_env.wipe.databaseFile).absoluteFilePath();
    bool ok = true;
    // The wallets first: they matter most if the process dies part-way.
    QDir wallets(dir.filePath(QStringLiteral("wallets")));
    if (wallets.exists() && !wallets.removeRecursively()) {
        ok = false;
        logWipe(QStringLiteral("Failed to delete the wallets directory"));
    }
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        if ((!m_env.wipe.preferencesFile.isEmpty() && path == keepPrefs) || isDatabaseFile(path, keepDb))
            continue;
        // The preferences are written through a temporary beside the file; leave an in-flight one be.
        if (!keepPrefs.isEmpty() && path.startsWith(keepPrefs))
            continue;
        const bool removed =
            entry.isDir() && !entry.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
        if (!removed) {
            ok = false;
            logWipe(QStringLiteral("Failed to delete ") + entry.fileName());
        }
    }
    return ok;
}

bool AuthService::wipeDatabase() {
    AppDatabase* db = m_env.wipe.database;
    if (!db)
        return true;
    try {
        db->transaction([db] {
            // The wallet tables in this order (children before their wallets), then every other
            // table except the node list, which a new install starts with too.
            const QStringList walletTables{
                QStringLiteral("walletInfoAddressInfo"), QStringLiteral("walletInfoAddressMap"),
                QStringLiteral("walletInfoAddress"), QStringLiteral("walletInfoDerivationInfo"),
                QStringLiteral("walletInfo")};
            const auto rows =
                db->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                            "NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
            QStringList tables;
            for (const QString& wanted : walletTables) {
                for (const QVariantMap& row : rows) {
                    const QString name = row.value(QStringLiteral("name")).toString();
                    if (name.compare(wanted, Qt::CaseInsensitive) == 0)
                        tables << name;
                }
            }
            for (const QVariantMap& row : rows) {
                const QString name = row.value(QStringLiteral("name")).toString();
                if (!tables.contains(name) && name.compare(QStringLiteral("Node"), Qt::CaseInsensitive) != 0)
                    tables << name;
            }
            for (const QString& table : tables) {
                QString quoted = table;
                quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                db->execute(QStringLiteral("DELETE FROM \"%1\"").arg(quoted));
            }
        });
        return true;
    } catch (...) {
        logWipe(QStringLiteral("Failed to delete the database rows: ") +
                describeError(std::current_exception()));
        return false;
    }
}

WipeTargets applicationWipeTargets(const QDir& appDir, const QString& preferencesFile) {
    WipeTargets targets;
    // Never made absolute from the working directory: the wipe removes everything below it.
    targets.appDir = QDir::isAbsolutePath(appDir.path()) ? QDir::cleanPath(appDir.path()) : appDir.path();
    targets.preferencesFile =
        preferencesFile.isEmpty() ? QString() : QFileInfo(preferencesFile).absoluteFilePath();
    if (isAppDatabaseOpen()) {
        targets.database = &appDatabase();
        targets.databaseFile = QFileInfo(appDatabase().path()).absoluteFilePath();
    }
    // Closing the current wallet is left to the caller: at start-up none is open yet.
    return targets;
}

} // namespace qv
