#pragma once
// Makes a backup file of the whole application and restores one into the running application.
//
// A restore never changes the running installation before the backup is known to be whole: the file
// is decrypted, verified and extracted into a private staging folder inside the application directory
// and its dumps are parsed first. Then the current wallet, the boxes and the database are closed, the
// live files move aside and the staged ones in, the secrets the restored files are opened with are
// written, and the application's storage is opened again. A failure up to there puts the old files and
// secrets back and opens them again. Only then are the remaining dumps applied. No plaintext of the
// backup outlives the restore: the staging folder goes whatever the outcome.

#include "lifecycle/backup/backup_service.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace qv::backup {

// What the running application does for a restore.
struct LiveApplication {
    // Closes the current wallet (it is no longer current afterwards).
    std::function<QCoro::Task<>()> closeCurrentWallet;
    // Closes the boxes and the database; nothing of the application directory stays open.
    std::function<void()> closeStorage;
    // Opens the storage of the application directory again and rebinds the registry to it, without
    // starting the app-wide reactions.
    std::function<QCoro::Task<>()> reopenStorage;
};

struct BackupAppInfo {
    QString appName;
    QString appVersion;
};

class BackupServiceV3 : public BackupService {
public:
    BackupServiceV3(SecureStorage& secureStorage, qvprefs::Preferences& preferences,
                    std::function<std::shared_ptr<qvbox::Box>()> transactionDescriptions,
                    KeyService& keyService, BackupServiceEnvironment environment, QString appDir,
                    BackupAppInfo appInfo, LiveApplication live);

    // The backup file, in "~_BACKUP_TMP" of the application directory. The database enters as a
    // snapshot of its open connection; the work on the files runs on a worker thread.
    QCoro::Task<QString> exportBackupFileV3(QString password);

    // Restores a backup of any version into the running application (see above).
    QCoro::Task<> importBackupFile(QString file, QString password, bool checkBackupApp = true);

private:
    QString m_appDir;
    BackupAppInfo m_appInfo;
    LiveApplication m_live;
};

} // namespace qv::backup
