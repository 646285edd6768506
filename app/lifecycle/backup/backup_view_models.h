#pragma once
// The view models of the backup pages: the backup password and the export, the password editor shared
// by the whole run, and the restore of a chosen backup file into the running application.

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "app_core/exception_handler.h"
#include "forms/execution_state.h"
#include "secrets/secure_storage.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qv::backup {

class BackupServiceV3;

// "Tarvesh" for a build that offers Monero alone, else "Corvane Wallet".
QString approximatedAppName(bool moneroOnly = false);
// The suggested name of a backup file, e.g. "corvane_wallet_backup_2025-03-09_145.zip".
QString backupExportFileName(const QDateTime& now, bool moneroOnly = false);

struct BackupExportFile {
    QString path; // the backup in the application's temporary backup folder
    QString fileName;
};

// One instance for the whole run: the password being edited, mirrored on an open backup page.
class EditBackupPasswordViewModel {
public:
    // Starts loading the stored password.
    explicit EditBackupPasswordViewModel(std::shared_ptr<SecureStorage> secureStorage);
    EditBackupPasswordViewModel(const EditBackupPasswordViewModel&) = delete;
    EditBackupPasswordViewModel& operator=(const EditBackupPasswordViewModel&) = delete;
    ~EditBackupPasswordViewModel();

    reactive::Observable<QString> backupPassword;
    // True while the edited password differs from the one stored when this view model was made.
    reactive::Computed<bool> canSave;

    QCoro::Task<> init();
    QCoro::Task<> save();

private:
    std::shared_ptr<SecureStorage> m_secureStorage;
    reactive::Observable<QString> m_initialPassword;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class BackupViewModel {
public:
    using Export = std::function<QCoro::Task<QString>(QString password)>;
    // Starts loading the password and mirrors it with the shared editor.
    BackupViewModel(
        std::shared_ptr<SecureStorage> secureStorage, Export exportBackupFile,
        std::shared_ptr<EditBackupPasswordViewModel> editor,
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); });
    BackupViewModel(const BackupViewModel&) = delete;
    BackupViewModel& operator=(const BackupViewModel&) = delete;
    ~BackupViewModel();

    reactive::Observable<ExecutionState> state;
    reactive::Observable<bool> isBackupPasswordVisible{false};
    reactive::Observable<QString> backupPassword;

    QCoro::Task<> init();
    // None when the export failed (the state says why).
    QCoro::Task<std::optional<BackupExportFile>> exportBackup();

private:
    std::shared_ptr<SecureStorage> m_secureStorage;
    Export m_export;
    std::shared_ptr<EditBackupPasswordViewModel> m_editor;
    std::function<QDateTime()> m_now;
    reactive::Disposer m_fromEditor;
    reactive::Disposer m_toEditor;
    // The page can go while the key store or the export is still answering.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

struct RestoreEnvironment {
    // The restore into the running application (BackupServiceV3::importBackupFile).
    std::function<QCoro::Task<>(QString file, QString password, bool checkBackupApp)> importBackupFile;
    // Brings the restored application online: the installed mark and the app-wide reactions.
    std::function<QCoro::Task<>()> reinitialize;
    std::function<QCoro::Task<>()> reloadSettings;
    std::function<void()> loadSavedThemeFromBackup;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<AuthenticationStore> authenticationStore;
    std::function<QCoro::Task<>(ErrorDetails)> onError = [](ErrorDetails details) {
        return ExceptionHandler::onError(std::move(details));
    };
};

class RestoreFromBackupViewModel {
public:
    explicit RestoreFromBackupViewModel(RestoreEnvironment environment);
    RestoreFromBackupViewModel(const RestoreFromBackupViewModel&) = delete;
    RestoreFromBackupViewModel& operator=(const RestoreFromBackupViewModel&) = delete;

    reactive::Observable<QString> filePath;
    reactive::Observable<ExecutionState> state;

    // Throws IncompatibleBackupAppException (the state back at initial) for the page to ask the user;
    // every other failure ends in the state.
    QCoro::Task<> import(QString password, bool checkBackupApp = true);

    QString toString() const;

private:
    QCoro::Task<> reportAndFail(QString lowered);

    RestoreEnvironment m_env;
    reactive::Disposer m_walletWatcher;
};

// The text of an error that a failed restore shows, from its lower-cased text.
QString restoreFailureText(const QString& loweredError);

} // namespace qv::backup
