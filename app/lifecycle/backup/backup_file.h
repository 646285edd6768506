#pragma once
// The application backup file. Version 3 is written and read: a zip archive of "data.bin" (a zip
// archive of the application directory and its dumps, encrypted in 24 MiB chunks, each one
// container), "metadata.json" (the chunks' lengths and digests) and "README.txt". Versions 1 and 2,
// one encrypted zip archive each, are only read.
//
// Reading never writes outside the staging directory it is given: every entry is checked before
// anything is extracted, links and names that leave the directory are refused, and sizes are
// bounded by the free space. The decrypted archive is removed whether the reading succeeds or not.

#include "core/qova_exception.h"

#include <qvcommon/bytes.h>

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv::backup {

enum class BackupVersion { unknown, v1, v2, v3 };
// "BackupVersion." and the value's name.
QString toString(BackupVersion version);

class BackupServiceException : public QovaException {
public:
    using QovaException::QovaException;
};

class InvalidBackupException : public BackupServiceException {
public:
    using BackupServiceException::BackupServiceException;
};

class UnknownBackupVersionException : public BackupServiceException {
public:
    UnknownBackupVersionException() : BackupServiceException(QStringLiteral("unknown backup version")) {}
};

class IncompatibleBackupAppException : public InvalidBackupException {
public:
    IncompatibleBackupAppException(QString backupAppName, QString currentAppName);
    const QString& backupAppName() const noexcept { return m_backupAppName; }
    const QString& currentAppName() const noexcept { return m_currentAppName; }

private:
    QString m_backupAppName;
    QString m_currentAppName;
};

// The folder of the application directory where a restore stages its files; never backed up.
inline const QString kRestoreStagingName = QStringLiteral("~_RESTORE_STAGING");

// Plain bytes per chunk of "data.bin"; its encrypted form is one container header longer.
inline constexpr qint64 kChunkSize = 25165824;

struct ChunkChecksum {
    QString encrypted;
    QString plain;
    QString toString() const;
};

struct ChunkLength {
    qint64 encrypted = 0;
    qint64 plain = 0;
    QString toString() const;
};

struct ChunkDetails {
    ChunkChecksum sha512sum;
    ChunkLength length;
    QString toString() const;
};

struct BackupMetadata {
    BackupVersion version = BackupVersion::unknown;
    QString sha512sum;
    std::vector<ChunkDetails> chunks;
    QString qovaVersion;

    // "version", "sha512sum", "chunks", "qovaVersion" in this order, indented by four spaces.
    QByteArray toJson() const;
    // Every key is required with its type; throws InvalidBackupException otherwise.
    static BackupMetadata fromJson(const QByteArray& json);
    QString toString() const;
};

// What does not live in files of the application directory, already serialised by the service.
struct BackupDumps {
    QByteArray preferences;
    QByteArray keychain;
    QByteArray transactionDescriptions;
};

// Top-level files and folders that stay out of a backup, and entries that are not restored from one:
// names ending with "preferences.json", "-journal", "-wal", "README.txt" or ".lock", unless they lie
// below a "wallets/" folder.
bool isExcludedBackupEntry(const QString& path);

// The target of an archive entry below `root`, or none when the entry is a link, has no name, is
// absolute, or would land anywhere but strictly inside `root`.
std::optional<QString> safeExtractPath(const QString& root, const QString& entryName, bool isSymlink);

// The first "This is a NAME backup." line of a read-me, or none.
std::optional<QString> extractBackupAppName(const QString& readme);

QString backupReadme(const QString& appName, const QString& appVersion, const QDateTime& createdAt);

// Writes "~_BACKUP_TMP/backup_<stamp>.zip" inside the (absolute) application directory and returns its
// path. The folder is emptied first; afterwards it holds only that file. Top-level entries whose names
// begin with "~_" are the export's and restore's own and stay out. A top-level file named in
// `substitutes` enters with the content of the file it maps to (a database snapshot, for one).
// Blocking: run it on a worker.
QString exportBackupFileV3(const QString& appDir, const QString& password, const BackupDumps& dumps,
                           const QString& appName, const QString& appVersion,
                           const QDateTime& now = QDateTime::currentDateTime(),
                           const QMap<QString, QString>& substitutes = {});

// Encrypts the file at `plainPath` into `dataPath` in pieces of kChunkSize, each one version-2
// container under `password`; returns the metadata of version 3 with its chunks and digest.
BackupMetadata encryptInChunks(const QString& plainPath, const QString& dataPath, const QString& password);

// Throws InvalidBackupException for an empty file.
BackupVersion getVersionFile(const QString& path);

// Restores a backup of any version into `stagingDir` (absolute, not yet existing; created owner-only,
// and removed again when the restore fails). Every entry lands below stagedFilesDir(stagingDir), the dumps
// included. Blocking: run it on a worker.
// Returns the version it restored.
BackupVersion importBackupFile(const QString& file, const QString& password, bool checkBackupApp,
                               const QString& currentAppName, const QString& stagingDir);
void importBackupFileV3(const QString& file, const QString& password, bool checkBackupApp,
                        const QString& currentAppName, const QString& stagingDir);
QString stagedFilesDir(const QString& stagingDir);

// The legacy cipher of version 1 (the body without its version byte); a wrong password throws
// InvalidBackupException whose text holds "message authentication code (MAC)".
qvcommon::SecureBytes decryptV1(const QByteArray& body, const QString& password);

} // namespace qv::backup
