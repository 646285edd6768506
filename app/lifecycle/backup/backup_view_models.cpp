#include "lifecycle/backup/backup_view_models.h"

#include "core_services/print_v.h"
#include "lifecycle/backup/backup_file.h"
#include "lifecycle/wallet_new_vm.h"
#include "secrets/secure_storage_key.h"
#include "settings/default_settings_migration.h"

#include <exception>

namespace qv::backup {

namespace {

void setState(reactive::Observable<ExecutionState>& observable, ExecutionState value) {
    reactive::runInAction([&] { observable.set(std::move(value)); });
}

// Not waited for: a password appears on the next visit of the page.
void startPasswordGeneration(const std::shared_ptr<SecureStorage>& secure) {
    ExceptionHandler::runGuarded([](std::shared_ptr<SecureStorage> s) -> QCoro::Task<> {
        co_await generateBackupPassword(*s);
    }(secure));
}

} // namespace

QString approximatedAppName(bool moneroOnly) {
    return moneroOnly ? QStringLiteral("Tarvesh") : QStringLiteral("Corvane Wallet");
}

QString backupExportFileName(const QDateTime& now, bool moneroOnly) {
    return approximatedAppName(moneroOnly).toLower().replace(' ', '_') + QStringLiteral("_backup_") +
           now.toString(QStringLiteral("yyyy-MM-dd_Hm")) + QStringLiteral(".zip");
}

EditBackupPasswordViewModel::EditBackupPasswordViewModel(std::shared_ptr<SecureStorage> secureStorage)
    : canSave([this] { return backupPassword.get() != m_initialPassword.get(); }),
      m_secureStorage(std::move(secureStorage)) {
    ExceptionHandler::runGuarded(init());
}

EditBackupPasswordViewModel::~EditBackupPasswordViewModel() {
    *m_alive = false;
}

QCoro::Task<> EditBackupPasswordViewModel::init() {
    const std::shared_ptr<SecureStorage> secure = m_secureStorage;
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<QString> stored = co_await secure->read(SecureStorageKey::backupCodePassword);
    if (!*alive)
        co_return;
    if (reactive::untracked([&] { return backupPassword.get(); }).isEmpty())
        startPasswordGeneration(secure);
    reactive::runInAction([&] {
        m_initialPassword.set(stored.value_or(QString()));
        backupPassword.set(stored.value_or(QString()));
    });
}

QCoro::Task<> EditBackupPasswordViewModel::save() {
    const QString password = reactive::untracked([&] { return backupPassword.get(); });
    co_await m_secureStorage->write(SecureStorageKey::backupCodePassword, password);
}

BackupViewModel::BackupViewModel(std::shared_ptr<SecureStorage> secureStorage, Export exportBackupFile,
                                 std::shared_ptr<EditBackupPasswordViewModel> editor,
                                 std::function<QDateTime()> now)
    : m_secureStorage(std::move(secureStorage)), m_export(std::move(exportBackupFile)),
      m_editor(std::move(editor)), m_now(std::move(now)) {
    ExceptionHandler::runGuarded(init());
    m_fromEditor =
        reactive::reaction([editor = m_editor.get()] { return editor->backupPassword.get(); },
                           [this](const QString& edited) {
                               if (edited != reactive::untracked([&] { return backupPassword.get(); }))
                                   reactive::runInAction([&] { backupPassword.set(edited); });
                           });
    m_toEditor =
        reactive::reaction([this] { return backupPassword.get(); },
                           [editor = m_editor.get()](const QString& shown) {
                               if (shown != reactive::untracked([&] { return editor->backupPassword.get(); }))
                                   reactive::runInAction([&] { editor->backupPassword.set(shown); });
                           });
}

BackupViewModel::~BackupViewModel() {
    *m_alive = false;
}

QCoro::Task<> BackupViewModel::init() {
    const std::shared_ptr<SecureStorage> secure = m_secureStorage;
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<QString> stored = co_await secure->read(SecureStorageKey::backupCodePassword);
    if (!*alive)
        co_return;
    reactive::runInAction([&] { backupPassword.set(stored.value_or(QString())); });
    if (!stored || stored->isEmpty())
        startPasswordGeneration(secure);
}

QCoro::Task<std::optional<BackupExportFile>> BackupViewModel::exportBackup() {
    setState(state, {ExecutionState::Kind::isExecuting, {}});
    const std::shared_ptr<bool> alive = m_alive;
    try {
        const QString password = reactive::untracked([&] { return backupPassword.get(); });
        const QString path = co_await m_export(password);
        if (!*alive)
            co_return std::nullopt;
        setState(state, ExecutionState::success());
        co_return BackupExportFile{path, backupExportFileName(m_now(), isMoneroOnly())};
    } catch (...) {
        const QString text = describeError(std::current_exception());
        printV(text, {}, LogLevel::error);
        if (*alive)
            setState(state, ExecutionState::failure(text));
    }
    co_return std::nullopt;
}

RestoreFromBackupViewModel::RestoreFromBackupViewModel(RestoreEnvironment environment)
    : m_env(std::move(environment)) {}

QString RestoreFromBackupViewModel::toString() const {
    return QStringLiteral("filePath: ") + reactive::untracked([&] { return filePath.get(); }) +
           QStringLiteral(",\nstate: ") + reactive::untracked([&] { return state.get(); }).toString() +
           QStringLiteral("\n    ");
}

QString restoreFailureText(const QString& lowered) {
    if (lowered.contains(QLatin1String("message authentication code (mac)")))
        return QStringLiteral("Incorrect backup password");
    if (lowered.contains(QLatin1String("faileddecryption")))
        return QStringLiteral("Failed to decrypt backup file, please check you entered the right password");
    if (lowered.contains(QLatin1String("failed_to_decode")))
        return QStringLiteral("Failed to decode backup file, please try again");
    if (lowered.contains(QLatin1String("failed_app_initialization")))
        return QStringLiteral("Failed to initialize app, please try again");
    return lowered;
}

QCoro::Task<> RestoreFromBackupViewModel::reportAndFail(QString lowered) {
    const QString text = restoreFailureText(lowered);
    // Texts of their own need no report; an unknown error goes to the handler with this restore.
    if (text == lowered) {
        ErrorDetails details;
        details.exception = lowered;
        details.library = toString();
        co_await m_env.onError(std::move(details));
    }
    setState(state, ExecutionState::failure(text));
}

QCoro::Task<> RestoreFromBackupViewModel::import(QString password, bool checkBackupApp) {
    setState(state, {ExecutionState::Kind::isExecuting, {}});
    const QString file = reactive::untracked([&] { return filePath.get(); });
    if (file.isEmpty()) {
        setState(state, ExecutionState::failure(QStringLiteral("Backup file is not selected.")));
        co_return;
    }
    try {
        co_await m_env.importBackupFile(file, password, checkBackupApp);
    } catch (const IncompatibleBackupAppException&) {
        setState(state, ExecutionState::initialState());
        throw;
    } catch (const UnknownBackupVersionException&) {
        setState(state,
                 ExecutionState::failure(QStringLiteral(
                     "This is not a valid backup file, please make sure you have selected the correct one")));
        co_return;
    } catch (...) {
        // No stack trace travels with a C++ exception: its text is what there is.
        setState(state, ExecutionState::failure(describeError(std::current_exception()) + '\n'));
        co_return;
    }

    std::exception_ptr failure;
    try {
        std::exception_ptr initFailure;
        try {
            co_await m_env.reinitialize();
        } catch (...) {
            initFailure = std::current_exception();
        }
        if (initFailure) {
            setState(state,
                     ExecutionState::failure(QStringLiteral("Failed app initialization, please try again")));
            ErrorDetails details;
            details.exception = describeError(initFailure);
            details.silent = true;
            co_await m_env.onError(std::move(details));
        }
        if (m_env.reloadSettings)
            co_await m_env.reloadSettings();
        if (m_env.loadSavedThemeFromBackup)
            m_env.loadSavedThemeFromBackup();
        // Once the restored wallet is open the user is let in; the watcher goes with its first run.
        if (m_env.appStore && m_env.authenticationStore) {
            m_walletWatcher =
                reactive::when([store = m_env.appStore] { return store->wallet.get() != nullptr; },
                               [auth = m_env.authenticationStore] { auth->allowed(); });
        }
        // A failure of the re-initialisation has been shown as it occurred; the restore has succeeded.
        setState(state, ExecutionState::success());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await reportAndFail(describeError(failure).toLower());
}

} // namespace qv::backup
