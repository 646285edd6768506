#include "lifecycle/backup/backup_service_v3.h"

#include "core/app_database.h"
#include "core_services/off_thread.h"
#include "core_services/print_v.h"

#include <atomic_file/atomic_file.h>

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace qv::backup {

namespace {

const QString kDatabaseName = QStringLiteral("qova.db");
const QString kPreviousName = QStringLiteral("previous");
const QString kSnapshotDirName = QStringLiteral("~_BACKUP_SNAPSHOT");

// Entries of the application directory that a restore leaves where they are: the preferences travel
// in their dump, and the "~_" folders belong to the export and the restore themselves.
// Lock files and read-me stay too; the database's journal and WAL go with the database they belong to.
bool staysInPlace(const QString& name) {
    if (name.endsWith(QLatin1String("-journal")) || name.endsWith(QLatin1String("-wal")))
        return false;
    return name.startsWith(QLatin1String("preferences.json")) || name.startsWith(QLatin1String("~_")) ||
           isExcludedBackupEntry(name);
}

QStringList topLevelNames(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                               QDir::Name);
}

void moveEntry(const QString& from, const QString& to) {
    if (!QDir().rename(from, to))
        throw qvfile::FileError("cannot move " + from.toStdString() + " to " + to.toStdString());
}

// The swap of the live files for the staged ones, undone step by step when it cannot be completed.
class FileSwap {
public:
    FileSwap(QString appDir, QString stagedDir, QString previousDir)
        : m_appDir(std::move(appDir)), m_stagedDir(std::move(stagedDir)),
          m_previousDir(std::move(previousDir)) {}

    void run() {
        qvfile::makePrivateDirectory(m_previousDir);
        for (const QString& name : topLevelNames(m_appDir)) {
            if (staysInPlace(name))
                continue;
            moveEntry(m_appDir + '/' + name, m_previousDir + '/' + name);
            m_movedAside << name;
        }
        for (const QString& name : topLevelNames(m_stagedDir)) {
            if (staysInPlace(name))
                continue;
            moveEntry(m_stagedDir + '/' + name, m_appDir + '/' + name);
            m_movedIn << name;
        }
    }

    // Never throws: every step that can be undone is, and what cannot is logged. False when something
    // could not be put back.
    bool undo() noexcept {
        bool complete = true;
        for (const QString& name : m_movedIn) {
            try {
                moveEntry(m_appDir + '/' + name, m_stagedDir + '/' + name);
            } catch (const std::exception& e) {
                printV(QStringLiteral("Restore: cannot take back ") + name + QStringLiteral(": ") + e.what(),
                       {}, LogLevel::error);
                complete = false;
            }
        }
        for (const QString& name : m_movedAside) {
            try {
                moveEntry(m_previousDir + '/' + name, m_appDir + '/' + name);
            } catch (const std::exception& e) {
                printV(QStringLiteral("Restore: cannot put back ") + name + QStringLiteral(": ") + e.what(),
                       {}, LogLevel::error);
                complete = false;
            }
        }
        m_movedIn.clear();
        m_movedAside.clear();
        return complete;
    }

private:
    QString m_appDir;
    QString m_stagedDir;
    QString m_previousDir;
    QStringList m_movedAside;
    QStringList m_movedIn;
};

} // namespace

BackupServiceV3::BackupServiceV3(SecureStorage& secureStorage, qvprefs::Preferences& preferences,
                                 std::function<std::shared_ptr<qvbox::Box>()> transactionDescriptions,
                                 KeyService& keyService, BackupServiceEnvironment environment, QString appDir,
                                 BackupAppInfo appInfo, LiveApplication live)
    : BackupService(secureStorage, preferences, std::move(transactionDescriptions), keyService,
                    std::move(environment)),
      m_appDir(QDir::cleanPath(std::move(appDir))), m_appInfo(std::move(appInfo)), m_live(std::move(live)) {}

QCoro::Task<QString> BackupServiceV3::exportBackupFileV3(QString password) {
    // Folders under the application directory are removed and swapped: it must be a real one.
    qvfile::requireDeletablePath(m_appDir);
    BackupDumps dumps = co_await exportDumps(password);
    // The database as of one moment, taken on the thread of its connection.
    const QString snapshotDir = m_appDir + '/' + kSnapshotDirName;
    qvfile::removeTree(snapshotDir);
    qvfile::makePrivateDirectory(snapshotDir);
    QMap<QString, QString> substitutes;
    if (isAppDatabaseOpen()) {
        const QString snapshot = snapshotDir + '/' + kDatabaseName;
        appDatabase().snapshotTo(snapshot);
        substitutes.insert(kDatabaseName, snapshot);
    }
    std::exception_ptr failure;
    QString result;
    try {
        // Built before the await: the compiler mishandles captures made inside an awaited expression.
        auto work = [appDir = m_appDir, password, dumps, appInfo = m_appInfo, substitutes] {
            return backup::exportBackupFileV3(appDir, password, dumps, appInfo.appName, appInfo.appVersion,
                                              QDateTime::currentDateTime(), substitutes);
        };
        result = co_await offThread<QString>(std::move(work));
    } catch (...) {
        failure = std::current_exception();
    }
    qvfile::removeTree(snapshotDir);
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<> BackupServiceV3::importBackupFile(QString file, QString password, bool checkBackupApp) {
    qvfile::requireDeletablePath(m_appDir);
    const QString staging = m_appDir + '/' + kRestoreStagingName;
    const QString previous = staging + '/' + kPreviousName;
    if (QFileInfo::exists(previous))
        throw BackupServiceException(
            QStringLiteral("An earlier restore was interrupted while it replaced the application's files; "
                           "they are kept in ") +
            previous + QStringLiteral(". Nothing was changed."));
    // What an earlier restore staged and left behind holds nothing the installation uses.
    qvfile::removeTree(staging);

    // 1. Decrypt, verify and extract into staging, on a worker thread; the folder goes on failure.
    auto work = [file, password, checkBackupApp, appName = m_appInfo.appName, staging] {
        return backup::importBackupFile(file, password, checkBackupApp, appName, staging);
    };
    const BackupVersion version = co_await offThread<BackupVersion>(std::move(work));

    const QString staged = stagedFilesDir(staging);
    std::exception_ptr failure;
    bool keepPrevious = false;
    try {
        // 2. The dumps are read and checked before anything of the installation changes; the keychain
        // dump's derivation runs on a worker, as the chunks' did.
        auto readWork = [staged, version, password] { return readDumps(staged, version, password); };
        ParsedDumps dumps = co_await offThread<ParsedDumps>(std::move(readWork));
        const QMap<QString, QString> entries = secureEntriesForFiles(dumps);

        // 3. Close what uses the live files, swap them, write the secrets the new files need, reopen.
        co_await m_live.closeCurrentWallet();
        m_live.closeStorage();
        FileSwap swap(m_appDir, staged, previous);
        QMap<QString, std::optional<QString>> oldEntries;
        std::exception_ptr openFailure;
        try {
            for (auto it = entries.begin(); it != entries.end(); ++it)
                oldEntries.insert(it.key(), co_await m_secureStorage.read(it.key()));
            swap.run();
            for (auto it = entries.begin(); it != entries.end(); ++it)
                co_await m_secureStorage.write(it.key(), it.value());
            co_await m_live.reopenStorage();
        } catch (...) {
            openFailure = std::current_exception();
        }
        if (openFailure) {
            printV(QStringLiteral(
                       "Restore: the restored files could not be opened; the previous ones are put back: ") +
                       describeError(openFailure),
                   {}, LogLevel::error);
            m_live.closeStorage();
            keepPrevious = !swap.undo();
            for (auto it = oldEntries.begin(); it != oldEntries.end(); ++it) {
                try {
                    if (it.value())
                        co_await m_secureStorage.write(it.key(), *it.value());
                    else
                        co_await m_secureStorage.remove(it.key());
                } catch (...) {
                    printV(QStringLiteral("Restore: cannot put back the secure entry ") + it.key(), {},
                           LogLevel::error);
                }
            }
            co_await m_live.reopenStorage();
            std::rethrow_exception(openFailure);
        }

        // 4. The restored state is open: the rest of the dumps go into it.
        co_await applyDumps(std::move(dumps));
    } catch (...) {
        failure = std::current_exception();
    }
    // Staged plaintext and the replaced files go either way; files that a failed swap could not put
    // back stay where the next restore refuses to start over them.
    try {
        qvfile::removeTree(keepPrevious ? staged : staging);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Restore: cannot remove the staging folder: ") + e.what(), {}, LogLevel::error);
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace qv::backup
