// Backup files as a user may be handed them. The first byte chooses what the rest is:
//   0: a whole backup file, restored into a staging folder (version detection, the outer archive,
//      "metadata.json", the read-me check, the legacy files);
//   1: the inner archive of a version-3 backup, which the target wraps into a well-formed file around
//      it (chunk digests, metadata, a fast container) so that every entry reaches the extraction;
//   2: the three dumps, separated by 0xFF bytes, as the restore finds them in its staging folder (the
//      keychain dump sealed by the target, as a backup of version 1 or 2 holds it);
//   3: "metadata.json" alone, which must write and read back as the same metadata.
// Whatever happens, nothing may land outside the staging folder, a failed restore leaves no staging
// folder, no link is ever extracted, and the dumps' plaintext is gone once they are read.

#include "core_services/qova_backup.h"
#include "lifecycle/backup/backup_file.h"
#include "lifecycle/backup/backup_service.h"

#include <atomic_file/atomic_file.h>
#include <qvcommon/cipher.h>
#include <qvcommon/hash.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <utility>

namespace {

using namespace qv::backup;

const QString kPassword = QStringLiteral("fuzz backup password");
const QString kAppName = QStringLiteral("Corvane Wallet");

// A RAM-backed folder where one exists: every iteration writes and removes files.
QTemporaryDir& workDirectory() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/qvbackup-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/qvbackup-fuzz-XXXXXX"));
    // An invalid folder has an empty path, which would turn the work root into "/run".
    if (!dir.isValid())
        std::abort();
    return dir;
}

QByteArray toArray(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

qvcommon::ByteView viewOf(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), std::size_t(a.size())};
}

QByteArray hexSha512(const QByteArray& a) {
    const qvcommon::Hash512 h = qvcommon::sha512(viewOf(a));
    return QByteArray(reinterpret_cast<const char*>(h.data()), qsizetype(h.size())).toHex();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

// Every path below `root` (links not followed), relative to it.
QStringList listTree(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isSymLink())
            std::abort(); // a link was extracted
        out << QDir(root).relativeFilePath(it.filePath());
    }
    return out;
}

// A well-formed version-3 backup around `inner`: one chunk per 24 MiB, each a version-3 container,
// which opens with the same call as the version-2 ones that an export writes, without their cost.
QByteArray wrapInner(const QByteArray& inner, const QString& readmeAppName) {
    BackupMetadata metadata{
        BackupVersion::v3, QString::fromLatin1(hexSha512(inner)), {}, QStringLiteral("1")};
    QByteArray dataBin;
    for (qsizetype at = 0; at < inner.size(); at += qsizetype(kChunkSize)) {
        const QByteArray plain = inner.mid(at, qsizetype(kChunkSize));
        const qvcommon::Bytes sealed = qv::qova_backup::encrypt(kPassword, viewOf(plain), true);
        const QByteArray encrypted(reinterpret_cast<const char*>(sealed.data()), qsizetype(sealed.size()));
        dataBin += encrypted;
        metadata.chunks.push_back(
            {{QString::fromLatin1(hexSha512(encrypted)), QString::fromLatin1(hexSha512(plain))},
             {qint64(encrypted.size()), qint64(plain.size())}});
    }
    const QByteArray json = metadata.toJson();
    const QByteArray readme = backupReadme(readmeAppName, QStringLiteral("1"), QDateTime()).toUtf8();

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = out ? zip_open_from_source(out, ZIP_TRUNCATE, &error) : nullptr;
    if (zip == nullptr)
        std::abort();
    zip_source_keep(out);
    const std::pair<const char*, const QByteArray*> entries[] = {
        {"data.bin", &dataBin}, {"metadata.json", &json}, {"README.txt", &readme}};
    for (const auto& [name, bytes] : entries) {
        zip_source_t* s = zip_source_buffer(zip, bytes->constData(), zip_uint64_t(bytes->size()), 0);
        const zip_int64_t index = s ? zip_file_add(zip, name, s, 0) : -1;
        if (index < 0)
            std::abort();
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(zip) != 0 || zip_source_open(out) != 0)
        std::abort();
    zip_stat_t stat;
    zip_source_stat(out, &stat);
    QByteArray file(qsizetype(stat.size), Qt::Uninitialized);
    if (zip_source_read(out, file.data(), stat.size) != zip_int64_t(stat.size))
        std::abort();
    zip_source_close(out);
    zip_source_free(out);
    zip_error_fini(&error);
    return file;
}

// Restores `file` into a fresh staging folder beside it and checks what it left.
void restore(const QString& root, const QByteArray& file, bool checkApp) {
    const QString backupPath = root + QStringLiteral("/backup.zip");
    const QString staging = root + QStringLiteral("/staging");
    writeFile(backupPath, file);
    bool restored = false;
    try {
        importBackupFile(backupPath, kPassword, checkApp, kAppName, staging);
        restored = true;
    } catch (const qv::QovaException&) {
    } catch (const qv::qova_backup::QovaBackupError&) {
    } catch (const qvfile::FileError&) {
    }
    for (const QString& path : listTree(root)) {
        const bool inside = path.startsWith(QLatin1String("staging/")) || path == QLatin1String("staging");
        if (path != QLatin1String("backup.zip") && !(restored && inside))
            std::abort(); // written outside the staging folder, or a failed restore's folder stayed
    }
    if (restored) {
        // The decrypted archive goes whatever the outcome; only the restored files stay.
        for (const QString& path : listTree(staging)) {
            if (!path.startsWith(QLatin1String("files")))
                std::abort();
        }
    }
}

void readDumps(const QString& root, const QByteArray& input, bool versionOne) {
    const QString dir = root + QStringLiteral("/files");
    qvfile::makePrivateDirectory(dir);
    const QList<QByteArray> parts = input.split('\xff');
    const QString names[] = {QStringLiteral("~_preferences_dump"), QStringLiteral("~_keychain_dump"),
                             QStringLiteral("~_transaction_descriptions_dump")};
    for (qsizetype i = 0; i < 3 && i < parts.size(); ++i) {
        QByteArray bytes = parts[i];
        if (i == 1) {
            const QString password = keychainDumpPassword(kPassword);
            if (versionOne) {
                const QByteArray utf8 = password.toUtf8();
                const qvcommon::Hash256 key = qvcommon::sha256(viewOf(utf8));
                const QByteArray nonce = QByteArray::fromBase64("Qm7vXk2pLw9sTz4c");
                const qvcommon::Bytes sealed =
                    qvcommon::chacha20Poly1305Encrypt(key, viewOf(nonce), viewOf(bytes));
                bytes = QByteArray(reinterpret_cast<const char*>(sealed.data()), qsizetype(sealed.size()));
            } else {
                const qvcommon::Bytes sealed = qv::qova_backup::encrypt(password, viewOf(bytes), true);
                bytes = QByteArray(reinterpret_cast<const char*>(sealed.data()), qsizetype(sealed.size()));
            }
        }
        writeFile(dir + '/' + names[i], bytes);
    }
    try {
        BackupService::readDumps(dir, versionOne ? BackupVersion::v1 : BackupVersion::v2, kPassword);
    } catch (const qv::QovaException&) {
    }
    if (!QDir(dir).isEmpty())
        std::abort(); // plaintext of the backup left behind
}

void metadataRoundTrip(const QByteArray& json) {
    BackupMetadata once;
    try {
        once = BackupMetadata::fromJson(json);
    } catch (const InvalidBackupException&) {
        return;
    }
    const QByteArray written = once.toJson();
    if (QJsonDocument::fromJson(written).isNull())
        std::abort();
    const BackupMetadata again = BackupMetadata::fromJson(written);
    if (again.toJson() != written || again.toString() != once.toString())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const QString root = workDirectory().path() + QStringLiteral("/run");
    qvfile::removeTree(root);
    qvfile::makePrivateDirectory(root);
    const QByteArray rest = toArray(data + 1, size - 1);
    switch (data[0] & 3) {
    case 0:
        restore(root, rest, (data[0] & 4) != 0);
        break;
    case 1:
        restore(root, wrapInner(rest, (data[0] & 4) != 0 ? QStringLiteral("Other Wallet") : kAppName),
                (data[0] & 8) != 0);
        break;
    case 2:
        readDumps(root, rest, (data[0] & 4) != 0);
        break;
    case 3:
        metadataRoundTrip(rest);
        break;
    }
    return 0;
}
