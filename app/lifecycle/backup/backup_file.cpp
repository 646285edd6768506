#include "lifecycle/backup/backup_file.h"

#include "core_services/qova_backup.h"

#include <atomic_file/atomic_file.h>
#include <qvcommon/cipher.h>
#include <qvcommon/hash.h>
#include <qvcommon/thread_state.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QThread>

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace qv::backup {
namespace {

const QString kTmpDirName = QStringLiteral("~_BACKUP_TMP");
const QString kDecryptedName = QStringLiteral("backup.decrypted.zip");
const QString kFilesDirName = QStringLiteral("files");
constexpr qint64 kMaxEncryptedChunk = kChunkSize + qint64(qova_backup::kHeaderLength);
// Bounds on what is read whole from a backup's outer archive.
constexpr qint64 kMaxMetadataSize = 16 * 1024 * 1024;
constexpr qint64 kMaxReadmeSize = 1024 * 1024;
// A legacy backup is one container, decrypted in memory.
constexpr qint64 kMaxLegacyBackupSize = 1024LL * 1024 * 1024;
// Kept free on the disk beyond what a restore writes.
constexpr qint64 kFreeSpaceMargin = 64 * 1024 * 1024;

using Bytes = qvcommon::Bytes;

QByteArray hexOf(const qvcommon::Hash512& h) {
    return QByteArray(reinterpret_cast<const char*>(h.data()), qsizetype(h.size())).toHex();
}

qvcommon::ByteView viewOf(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), std::size_t(a.size())};
}

class ScopeExit {
public:
    explicit ScopeExit(std::function<void()> f) : m_f(std::move(f)) {}
    ~ScopeExit() {
        if (m_f)
            m_f();
    }
    void release() { m_f = nullptr; }

private:
    std::function<void()> m_f;
};

void removeOwnFile(const QString& path) {
    qvfile::requireDeletablePath(path);
    QFile::remove(path);
}

[[noreturn]] void zipFail(const QString& what, zip_error_t* error) {
    throw InvalidBackupException(what + ": " + QString::fromUtf8(zip_error_strerror(error)));
}

struct ZipCloser {
    void operator()(zip_t* z) const noexcept { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
struct ZipFileCloser {
    void operator()(zip_file_t* f) const noexcept { zip_fclose(f); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

ZipPtr openZip(const QString& path, int flags) {
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), flags, &code);
    if (z == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw InvalidBackupException("Invalid backup file: " + text);
    }
    return ZipPtr(z);
}

// Writes the archive out; the pointer is consumed either way.
void closeZip(ZipPtr& zip, const QString& what) {
    if (zip_close(zip.get()) != 0)
        zipFail(what, zip_get_error(zip.get()));
    zip.release();
}

// libzip gives a new archive the umask's mode; what the export leaves behind is the owner's alone.
void closePrivateZip(ZipPtr& zip, const QString& what, const QString& path) {
    closeZip(zip, what);
    qvfile::makePrivate(path);
}

// Adds an entry, deflated at level 9 unless `deflate` is false, from a source that the archive then owns.
void addSource(zip_t* zip, const QString& entryName, zip_source_t* source, bool deflate = true) {
    if (source == nullptr)
        zipFail("cannot read " + entryName, zip_get_error(zip));
    const zip_int64_t index = zip_file_add(zip, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        zipFail("cannot add " + entryName, zip_get_error(zip));
    }
    if (deflate)
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    else
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
}

void addFile(zip_t* zip, const QString& entryName, const QString& path, bool deflate = true) {
    addSource(zip, entryName, zip_source_file(zip, QFile::encodeName(path).constData(), 0, -1), deflate);
}

// The buffer must stay alive until the archive is closed.
void addBuffer(zip_t* zip, const QString& entryName, const QByteArray& data) {
    addSource(zip, entryName, zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0));
}

void addDirectory(zip_t* zip, const QString& entryName) {
    if (zip_dir_add(zip, entryName.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0)
        zipFail("cannot add " + entryName, zip_get_error(zip));
}

// Reads into `out` the next bytes of an open entry, as many as `out` holds; fewer only at its end.
qint64 readInto(zip_file_t* file, QByteArray& out) {
    qint64 got = 0;
    while (got < out.size()) {
        const zip_int64_t n = zip_fread(file, out.data() + got, zip_uint64_t(out.size() - got));
        if (n < 0)
            throw InvalidBackupException("Invalid backup file: " +
                                         QString::fromUtf8(zip_error_strerror(zip_file_get_error(file))));
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// Reads the next `size` bytes of an open entry; fewer only at its end.
QByteArray readSome(zip_file_t* file, qint64 size) {
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    out.truncate(qsizetype(readInto(file, out)));
    return out;
}

// A whole small entry, refused when it is longer than `limit` (whatever its header claims).
std::optional<QByteArray> readSmallEntry(zip_t* zip, const char* name, qint64 limit) {
    const zip_int64_t index = zip_name_locate(zip, name, 0);
    if (index < 0)
        return std::nullopt;
    ZipFilePtr file(zip_fopen_index(zip, zip_uint64_t(index), 0));
    if (!file)
        zipFail(QStringLiteral("Invalid backup file"), zip_get_error(zip));
    QByteArray data = readSome(file.get(), limit + 1);
    if (data.size() > limit)
        throw InvalidBackupException(QStringLiteral("Invalid backup file: %1 is too large").arg(name));
    return data;
}

QString jsonString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString timeStamp(const QDateTime& now) {
    return now.toString(Qt::ISODateWithMs);
}

void addTree(zip_t* zip, const QString& entryName, const QString& dirPath) {
    addDirectory(zip, entryName + '/');
    const QDir base(dirPath);
    QDirIterator it(dirPath, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = entryName + '/' + base.relativeFilePath(info.filePath());
        if (info.isDir())
            addDirectory(zip, name + '/');
        else if (info.isFile())
            addFile(zip, name, info.filePath());
    }
}

struct PlannedEntry {
    zip_uint64_t index;
    QString target;
    bool directory;
    qint64 size;
};

bool isLinkEntry(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes) != 0)
        return false;
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Checks every entry first, then writes them: an unsafe entry leaves nothing extracted.
void extractArchive(const QString& archivePath, const QString& root, bool applyExclusions) {
    ZipPtr zip = openZip(archivePath, ZIP_RDONLY);
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    std::vector<PlannedEntry> plan;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = zip_uint64_t(i);
        const char* rawName = zip_get_name(zip.get(), index, ZIP_FL_ENC_GUESS);
        const QString name = rawName == nullptr ? QString() : QString::fromUtf8(rawName);
        if (applyExclusions && isExcludedBackupEntry(name))
            continue;
        const bool directory = name.endsWith('/');
        const std::optional<QString> target =
            rawName == nullptr || std::strlen(rawName) == 0
                ? std::nullopt
                : safeExtractPath(root, name, isLinkEntry(zip.get(), index));
        if (!target)
            throw InvalidBackupException("unsafe backup entry: " + name + ", please contact support");
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            zipFail("Invalid backup file", zip_get_error(zip.get()));
        const auto size = qint64(stat.size);
        if (size < 0 || stat.size > zip_uint64_t(kMaxLegacyBackupSize) * 64)
            throw InvalidBackupException("unsafe backup entry: " + name + ", please contact support");
        total += size;
        plan.push_back({index, *target, directory, size});
    }
    const qint64 available = QStorageInfo(root).bytesAvailable();
    if (available >= 0 && total + kFreeSpaceMargin > available)
        throw InvalidBackupException(
            QStringLiteral("Not enough free space to restore this backup: %1 bytes needed").arg(total));

    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (const PlannedEntry& entry : plan) {
        if (entry.directory) {
            qvfile::makePrivateDirectory(entry.target);
            continue;
        }
        qvfile::makePrivateDirectory(QFileInfo(entry.target).absolutePath());
        ZipFilePtr in(zip_fopen_index(zip.get(), entry.index, 0));
        if (!in)
            zipFail("Invalid backup file", zip_get_error(zip.get()));
        QFile out(entry.target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            throw qvfile::FileError("cannot write " + entry.target.toStdString());
        qint64 written = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(in.get(), buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0)
                throw InvalidBackupException("Invalid backup file: " + QString::fromUtf8(zip_error_strerror(
                                                                           zip_file_get_error(in.get()))));
            if (n == 0)
                break;
            written += n;
            // An entry may not grow past the size that the free-space check counted.
            if (written > entry.size)
                throw InvalidBackupException("Invalid backup file: an entry is larger than it declares");
            if (out.write(buffer.constData(), n) != n)
                throw qvfile::FileError("cannot write " + entry.target.toStdString());
        }
        if (!out.flush())
            throw qvfile::FileError("cannot write " + entry.target.toStdString());
    }
}

QString chunkMismatch(qint64 length, std::size_t number, const QString& expected, const QString& got) {
    return QStringLiteral(
               "Invalid v3 backup: chunk (%1 bytes) checksum mismatch at index %2\nexpected: %3\ngot: %4")
        .arg(length)
        .arg(number)
        .arg(expected, got);
}

// The version and salt at the start of every chunk, read through a second handle that seeks to the
// offsets metadata.json's lengths give. Empty where that fails (a deflated "data.bin" cannot seek, a
// short one ends early): that chunk's key is then derived when it is opened, as before. Nothing here
// is trusted: the sequential pass checks each chunk against its digest and compares the salt it opens
// with the one its key came from.
std::vector<QByteArray> readChunkHeaders(zip_t* outer, zip_uint64_t dataIndex,
                                         const BackupMetadata& metadata) {
    std::vector<QByteArray> headers(metadata.chunks.size());
    ZipFilePtr data(zip_fopen_index(outer, dataIndex, 0));
    if (!data)
        return headers;
    qint64 offset = 0;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (zip_fseek(data.get(), offset, SEEK_SET) != 0)
            break;
        QByteArray header(qsizetype(qova_backup::kKeyHeaderLength), Qt::Uninitialized);
        if (readInto(data.get(), header) != header.size())
            break;
        headers[i] = header;
        offset += metadata.chunks[i].length.encrypted;
    }
    return headers;
}

// Derives the chunks' keys on a few worker threads, in chunk order and at most one window ahead of the
// chunk being opened: a version-2 key is 120,000 rounds of PBKDF2, and one per chunk made most of an
// import's time when derived one after another. The destructor stops the workers and waits for them.
class ChunkKeys {
public:
    ChunkKeys(const QString& password, std::vector<QByteArray> headers)
        : m_password(password), m_headers(std::move(headers)), m_keys(m_headers.size()),
          m_done(m_headers.size(), false) {
        const std::size_t threads =
            std::min<std::size_t>(m_headers.size(), std::size_t(std::max(1, QThread::idealThreadCount())));
        m_window = threads;
        for (std::size_t i = 0; i < threads; ++i)
            m_workers.emplace_back([this] { work(); });
    }
    ChunkKeys(const ChunkKeys&) = delete;
    ChunkKeys& operator=(const ChunkKeys&) = delete;
    ~ChunkKeys() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (std::thread& t : m_workers)
            t.join();
    }

    // Chunk `i`'s key, once derived; nothing when its header was not read ahead or named no known
    // version (the container then says what is wrong when the chunk is opened). Called in chunk order.
    std::optional<qova_backup::PreparedKey> take(std::size_t i) {
        std::unique_lock lock(m_mutex);
        m_taken = i + 1;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_done[i]; });
        return std::exchange(m_keys[i], std::nullopt);
    }

private:
    void work() {
        const qvcommon::ThreadCryptoStateRelease release;
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] {
                    return m_stop || m_next >= m_headers.size() || m_next < m_taken + m_window;
                });
                if (m_stop || m_next >= m_headers.size())
                    return;
                i = m_next++;
            }
            std::optional<qova_backup::PreparedKey> key;
            if (!m_headers[i].isEmpty()) {
                try {
                    key = qova_backup::prepareKey(m_password, viewOf(m_headers[i]));
                } catch (const std::exception&) {
                    // Left to the chunk's own opening, which reports it in its place.
                }
            }
            {
                const std::lock_guard lock(m_mutex);
                m_keys[i] = std::move(key);
                m_done[i] = true;
            }
            m_changed.notify_all();
        }
    }

    const QString m_password;
    const std::vector<QByteArray> m_headers;
    std::vector<std::optional<qova_backup::PreparedKey>> m_keys;
    std::vector<bool> m_done;
    std::size_t m_window = 1;
    std::size_t m_next = 0;
    std::size_t m_taken = 0;
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::thread> m_workers;
};

// Decrypts "data.bin" chunk by chunk into the file at `decryptedPath`; returns the digest of what it wrote.
QString decryptChunks(zip_t* outer, const BackupMetadata& metadata, const QString& password,
                      const QString& decryptedPath) {
    const zip_int64_t dataIndex = zip_name_locate(outer, "data.bin", 0);
    if (dataIndex < 0)
        throw InvalidBackupException(QStringLiteral("Invalid v3 backup: missing data.bin"));
    qint64 plainTotal = 0;
    for (const ChunkDetails& chunk : metadata.chunks) {
        if (chunk.length.encrypted < qint64(qova_backup::kHeaderLength) ||
            chunk.length.encrypted > kMaxEncryptedChunk)
            throw InvalidBackupException(QStringLiteral("Invalid v3 backup: chunk length %1 is out of range")
                                             .arg(chunk.length.encrypted));
        plainTotal += chunk.length.encrypted - qint64(qova_backup::kHeaderLength);
    }
    const qint64 available = QStorageInfo(QFileInfo(decryptedPath).absolutePath()).bytesAvailable();
    if (available >= 0 && plainTotal + kFreeSpaceMargin > available)
        throw InvalidBackupException(
            QStringLiteral("Not enough free space to restore this backup: %1 bytes needed").arg(plainTotal));

    ChunkKeys keys(password, readChunkHeaders(outer, zip_uint64_t(dataIndex), metadata));
    ZipFilePtr data(zip_fopen_index(outer, zip_uint64_t(dataIndex), 0));
    if (!data)
        zipFail("Invalid backup file", zip_get_error(outer));
    QFile out(decryptedPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        throw qvfile::FileError("cannot write " + decryptedPath.toStdString());
    qvcommon::Sha512Stream whole;
    // One buffer for every sealed chunk (they hold ciphertext only).
    QByteArray encrypted;
    for (std::size_t i = 0; i < metadata.chunks.size(); ++i) {
        const ChunkDetails& chunk = metadata.chunks[i];
        const std::size_t number = i + 1;
        encrypted.resize(qsizetype(chunk.length.encrypted));
        encrypted.truncate(qsizetype(readInto(data.get(), encrypted)));
        const QString digest = QString::fromLatin1(hexOf(qvcommon::sha512(viewOf(encrypted))));
        if (encrypted.size() != chunk.length.encrypted || digest != chunk.sha512sum.encrypted)
            throw InvalidBackupException(
                chunkMismatch(chunk.length.encrypted, number, chunk.sha512sum.encrypted, digest));
        const std::optional<qova_backup::PreparedKey> key = keys.take(i);
        qvcommon::SecureBytes plain;
        if (!key) {
            plain = qova_backup::decrypt(password, viewOf(encrypted));
        } else {
            try {
                plain = qova_backup::decryptWithKey(*key, viewOf(encrypted));
            } catch (const qova_backup::KeyMismatch&) {
                throw InvalidBackupException(
                    QStringLiteral("Invalid v3 backup: chunk %1 changed while it was read").arg(number));
            }
        }
        whole.update(plain);
        if (out.write(reinterpret_cast<const char*>(plain.data()), qint64(plain.size())) !=
            qint64(plain.size()))
            throw qvfile::FileError("cannot write " + decryptedPath.toStdString());
    }
    if (!out.flush())
        throw qvfile::FileError("cannot write " + decryptedPath.toStdString());
    return QString::fromLatin1(hexOf(whole.finish()));
}

void checkBackupApp(zip_t* outer, const QString& currentAppName) {
    const std::optional<QByteArray> readme = readSmallEntry(outer, "README.txt", kMaxReadmeSize);
    if (!readme)
        return;
    const std::optional<QString> name = extractBackupAppName(QString::fromUtf8(*readme));
    if (name && *name != currentAppName)
        throw IncompatibleBackupAppException(*name, currentAppName);
}

// Runs `restore` with a fresh staging folder; on failure the folder goes, on success only the
// decrypted archive does.
template <class F> void withStaging(const QString& stagingDir, F restore) {
    if (stagingDir.isEmpty() || !QDir::isAbsolutePath(stagingDir))
        throw qvfile::FileError("the staging folder must be an absolute path");
    // Never emptied here: a wrong path must not cost the user a folder.
    if (QFileInfo::exists(stagingDir))
        throw qvfile::FileError("the staging folder exists already: " + stagingDir.toStdString());
    qvfile::makePrivateDirectory(stagedFilesDir(stagingDir));
    ScopeExit dropAll([&] { qvfile::removeTree(stagingDir); });
    {
        const QString decrypted = stagingDir + '/' + kDecryptedName;
        const ScopeExit dropDecrypted([&] { removeOwnFile(decrypted); });
        restore(decrypted);
    }
    dropAll.release();
}

QByteArray readWholeBounded(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw qvfile::FileError("cannot read " + path.toStdString());
    if (file.size() > limit)
        throw InvalidBackupException(QStringLiteral("Invalid backup file: too large"));
    return file.readAll();
}

void writePlain(const QString& path, qvcommon::ByteView plain) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        out.write(reinterpret_cast<const char*>(plain.data()), qint64(plain.size())) !=
            qint64(plain.size()) ||
        !out.flush())
        throw qvfile::FileError("cannot write " + path.toStdString());
}

} // namespace

QString toString(BackupVersion version) {
    static const char* const names[] = {"unknown", "v1", "v2", "v3"};
    return QStringLiteral("BackupVersion.") + QLatin1String(names[int(version)]);
}

qvcommon::SecureBytes decryptV1(const QByteArray& body, const QString& password) {
    if (body.size() < qsizetype(qvcommon::kAeadTagSize))
        throw InvalidBackupException(QStringLiteral("Invalid backup file: too short"));
    const QByteArray utf8 = password.toUtf8();
    const qvcommon::Hash256 key = qvcommon::sha256(viewOf(utf8));
    const QByteArray nonce = QByteArray::fromBase64("Qm7vXk2pLw9sTz4c");
    try {
        return qvcommon::chacha20Poly1305Decrypt(key, viewOf(nonce), viewOf(body));
    } catch (const qvcommon::CryptoError&) {
        throw InvalidBackupException(QStringLiteral(
            "Wrong password or damaged backup: the message authentication code (MAC) does not match"));
    }
}

IncompatibleBackupAppException::IncompatibleBackupAppException(QString backupAppName, QString currentAppName)
    : InvalidBackupException("This backup was created in " + backupAppName + " and cannot be restored in " +
                             currentAppName + "."),
      m_backupAppName(std::move(backupAppName)), m_currentAppName(std::move(currentAppName)) {}

QString ChunkChecksum::toString() const {
    return QStringLiteral("ChunkChecksum(encrypted: %1, plain: %2)").arg(encrypted, plain);
}

QString ChunkLength::toString() const {
    return QStringLiteral("ChunkLength(encrypted: %1, plain: %2)").arg(encrypted).arg(plain);
}

QString ChunkDetails::toString() const {
    return QStringLiteral("ChunkDetails(sha512sum: %1, length: %2)")
        .arg(sha512sum.toString(), length.toString());
}

QString BackupMetadata::toString() const {
    QStringList chunkTexts;
    for (const ChunkDetails& c : chunks)
        chunkTexts << c.toString();
    return QStringLiteral("BackupMetadata(version: %1, sha512sum: %2, chunks: [%3], qovaVersion: %4)")
        .arg(backup::toString(version), sha512sum, chunkTexts.join(QStringLiteral(", ")), qovaVersion);
}

QByteArray BackupMetadata::toJson() const {
    QString out = QStringLiteral("{\n    \"version\": %1,\n    \"sha512sum\": %2,\n    \"chunks\": ")
                      .arg(int(version))
                      .arg(jsonString(sha512sum));
    if (chunks.empty()) {
        out += QStringLiteral("[]");
    } else {
        out += QStringLiteral("[\n");
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const ChunkDetails& c = chunks[i];
            out +=
                QStringLiteral("        {\n            \"sha512sum\": {\n                \"encrypted\": %1,\n"
                               "                \"plain\": %2\n            },\n            \"length\": {\n"
                               "                \"encrypted\": %3,\n                \"plain\": %4\n"
                               "            }\n        }")
                    .arg(jsonString(c.sha512sum.encrypted), jsonString(c.sha512sum.plain))
                    .arg(c.length.encrypted)
                    .arg(c.length.plain);
            out += i + 1 < chunks.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
        }
        out += QStringLiteral("    ]");
    }
    out += QStringLiteral(",\n    \"qovaVersion\": %1\n}").arg(jsonString(qovaVersion));
    return out.toUtf8();
}

BackupMetadata BackupMetadata::fromJson(const QByteArray& json) {
    const auto bad = [](const QString& what) {
        return InvalidBackupException("Invalid v3 backup: malformed metadata.json (" + what + ")");
    };
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw bad(QStringLiteral("not a JSON object"));
    const QJsonObject root = doc.object();
    const auto text = [&](const QJsonObject& o, const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString())
            throw bad(QLatin1String(key));
        return v.toString();
    };
    const auto integer = [&](const QJsonObject& o, const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        const double d = v.toDouble(-1);
        if (!v.isDouble() || d < 0 || d > 9e15 || d != double(qint64(d)))
            throw bad(QLatin1String(key));
        return qint64(d);
    };
    const auto object = [&](const QJsonObject& o, const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isObject())
            throw bad(QLatin1String(key));
        return v.toObject();
    };
    BackupMetadata m;
    const qint64 version = integer(root, "version");
    if (version > 3)
        throw bad(QStringLiteral("version"));
    m.version = BackupVersion(version);
    m.sha512sum = text(root, "sha512sum");
    m.qovaVersion = text(root, "qovaVersion");
    const QJsonValue chunks = root.value(QLatin1String("chunks"));
    if (!chunks.isArray())
        throw bad(QStringLiteral("chunks"));
    for (const QJsonValue& c : chunks.toArray()) {
        if (!c.isObject())
            throw bad(QStringLiteral("chunks"));
        const QJsonObject sums = object(c.toObject(), "sha512sum");
        const QJsonObject lengths = object(c.toObject(), "length");
        m.chunks.push_back({{text(sums, "encrypted"), text(sums, "plain")},
                            {integer(lengths, "encrypted"), integer(lengths, "plain")}});
    }
    return m;
}

bool isExcludedBackupEntry(const QString& path) {
    static const QString endings[] = {QStringLiteral("preferences.json"), QStringLiteral("-journal"),
                                      QStringLiteral("-wal"), QStringLiteral("README.txt"),
                                      QStringLiteral(".lock")};
    if (path.contains(QStringLiteral("wallets/")))
        return false;
    for (const QString& ending : endings) {
        if (path.endsWith(ending))
            return true;
    }
    return false;
}

std::optional<QString> safeExtractPath(const QString& root, const QString& entryName, bool isSymlink) {
    if (isSymlink || entryName.isEmpty() || QDir::isAbsolutePath(entryName) || entryName.contains(QChar(0)))
        return std::nullopt;
    const QString base = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    const QString target = QDir::cleanPath(base + '/' + entryName);
    const QString prefix = base.endsWith('/') ? base : base + '/';
    if (!target.startsWith(prefix) || target.size() <= prefix.size())
        return std::nullopt;
    return target;
}

std::optional<QString> extractBackupAppName(const QString& readme) {
    static const QRegularExpression pattern(QStringLiteral("^This is a (.+) backup\\."),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(readme);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).trimmed();
}

QString backupReadme(const QString& appName, const QString& appVersion, const QDateTime& createdAt) {
    return "This is a " + appName + " backup. Do not modify this archive.\n\nApp version: " + appVersion +
           "\n\nIf you have any issues with this backup, please contact our in-app support.\n"
           "This backup was created on " +
           timeStamp(createdAt) + "\n";
}

QString stagedFilesDir(const QString& stagingDir) {
    return stagingDir + '/' + kFilesDirName;
}

QString exportBackupFileV3(const QString& appDir, const QString& password, const BackupDumps& dumps,
                           const QString& appName, const QString& appVersion, const QDateTime& now,
                           const QMap<QString, QString>& substitutes) {
    if (appDir.isEmpty() || !QDir::isAbsolutePath(appDir))
        throw qvfile::FileError("the application folder must be an absolute path");
    BackupMetadata metadata{BackupVersion::v3, QStringLiteral("tbd"), {}, QStringLiteral("tbd")};
    const QString stamp = timeStamp(now).replace(':', '-');
    const QString tmpDir = QDir::cleanPath(appDir) + '/' + kTmpDirName;
    const QFileInfoList listed = QDir(appDir).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);

    qvfile::removeTree(tmpDir);
    qvfile::makePrivateDirectory(tmpDir);
    const QString innerPath = tmpDir + "/backup_" + stamp + ".tmp.zip";
    const QString dataPath = tmpDir + "/data.bin";
    const QString metadataPath = tmpDir + "/metadata.json";
    const QString readmePath = tmpDir + "/README.txt";
    const QString resultPath = tmpDir + "/backup_" + stamp + ".zip";
    // Plaintext never outlives the export; on failure nothing but the folder itself stays.
    ScopeExit cleanUp([&] {
        for (const QString& p : {innerPath, dataPath, metadataPath, readmePath, resultPath})
            removeOwnFile(p);
    });
    {
        const ScopeExit dropInner([&] { removeOwnFile(innerPath); });
        {
            ZipPtr inner = openZip(innerPath, ZIP_CREATE | ZIP_TRUNCATE);
            for (const QFileInfo& info : listed) {
                // The export's and a restore's own folders, and dumps an earlier restore left.
                if (info.fileName().startsWith(QLatin1String("~_")))
                    continue;
                if (isExcludedBackupEntry(info.absoluteFilePath()))
                    continue;
                if (const auto substitute = substitutes.constFind(info.fileName());
                    substitute != substitutes.constEnd())
                    addFile(inner.get(), info.fileName(), *substitute);
                else if (info.isDir())
                    addTree(inner.get(), info.fileName(), info.absoluteFilePath());
                else if (info.isFile())
                    addFile(inner.get(), info.fileName(), info.absoluteFilePath());
            }
            addBuffer(inner.get(), QStringLiteral("~_preferences_dump"), dumps.preferences);
            addBuffer(inner.get(), QStringLiteral("~_keychain_dump"), dumps.keychain);
            addBuffer(inner.get(), QStringLiteral("~_transaction_descriptions_dump"),
                      dumps.transactionDescriptions);
            closePrivateZip(inner, QStringLiteral("cannot write the backup"), innerPath);
        }

        metadata = encryptInChunks(innerPath, dataPath, password);
    }
    metadata.qovaVersion = appVersion;
    qvfile::writeFileAtomically(metadataPath, metadata.toJson());
    qvfile::writeFileAtomically(readmePath, backupReadme(appName, appVersion, now).toUtf8());

    ZipPtr outer = openZip(resultPath, ZIP_CREATE | ZIP_TRUNCATE);
    // Ciphertext does not compress: deflating it again would only double the export's time.
    addFile(outer.get(), QStringLiteral("data.bin"), dataPath, false);
    addFile(outer.get(), QStringLiteral("metadata.json"), metadataPath);
    addFile(outer.get(), QStringLiteral("README.txt"), readmePath);
    closePrivateZip(outer, QStringLiteral("cannot write the backup"), resultPath);
    cleanUp.release();
    for (const QString& p : {dataPath, metadataPath, readmePath})
        removeOwnFile(p);
    return resultPath;
}

BackupMetadata encryptInChunks(const QString& plainPath, const QString& dataPath, const QString& password) {
    BackupMetadata metadata{BackupVersion::v3, QString(), {}, QStringLiteral("tbd")};
    QFile in(plainPath);
    QFile data(dataPath);
    if (!in.open(QIODevice::ReadOnly))
        throw qvfile::FileError("cannot read " + plainPath.toStdString());
    if (!data.open(QIODevice::WriteOnly | QIODevice::Truncate,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw qvfile::FileError("cannot write " + dataPath.toStdString());
    qvcommon::Sha512Stream whole;
    for (;;) {
        const QByteArray chunk = in.read(kChunkSize);
        if (chunk.isEmpty())
            break;
        whole.update(viewOf(chunk));
        const Bytes encrypted = qova_backup::encrypt(password, viewOf(chunk));
        if (data.write(reinterpret_cast<const char*>(encrypted.data()), qint64(encrypted.size())) !=
                qint64(encrypted.size()) ||
            !data.flush())
            throw qvfile::FileError("cannot write " + dataPath.toStdString());
        metadata.chunks.push_back({{QString::fromLatin1(hexOf(qvcommon::sha512(encrypted))),
                                    QString::fromLatin1(hexOf(qvcommon::sha512(viewOf(chunk))))},
                                   {qint64(encrypted.size()), qint64(chunk.size())}});
    }
    if (in.error() != QFileDevice::NoError)
        throw qvfile::FileError("cannot read " + plainPath.toStdString());
    metadata.sha512sum = QString::fromLatin1(hexOf(whole.finish()));
    return metadata;
}

BackupVersion getVersionFile(const QString& path) {
    QByteArray first;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw qvfile::FileError("cannot read " + path.toStdString());
        first = file.read(1);
    }
    if (first.isEmpty())
        throw InvalidBackupException(QStringLiteral("Invalid backup file: empty file"));
    switch (std::uint8_t(first[0])) {
    case 1:
        return BackupVersion::v1;
    case 2:
        return BackupVersion::v2;
    case 80: {
        int code = 0;
        zip_t* raw = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        if (raw == nullptr)
            return BackupVersion::unknown;
        ZipPtr zip(raw);
        const std::optional<QByteArray> json = readSmallEntry(zip.get(), "metadata.json", kMaxMetadataSize);
        if (json && BackupMetadata::fromJson(*json).version == BackupVersion::v3)
            return BackupVersion::v3;
        return BackupVersion::unknown;
    }
    default:
        return BackupVersion::unknown;
    }
}

void importBackupFileV3(const QString& file, const QString& password, bool checkApp,
                        const QString& currentAppName, const QString& stagingDir) {
    ZipPtr outer = openZip(file, ZIP_RDONLY);
    if (checkApp)
        checkBackupApp(outer.get(), currentAppName);
    const std::optional<QByteArray> json = readSmallEntry(outer.get(), "metadata.json", kMaxMetadataSize);
    if (!json)
        throw InvalidBackupException(QStringLiteral("Invalid v3 backup: missing metadata.json"));
    const BackupMetadata metadata = BackupMetadata::fromJson(*json);
    if (zip_name_locate(outer.get(), "data.bin", 0) < 0)
        throw InvalidBackupException(QStringLiteral("Invalid v3 backup: missing data.bin"));
    withStaging(stagingDir, [&](const QString& decrypted) {
        const QString digest = decryptChunks(outer.get(), metadata, password, decrypted);
        if (digest != metadata.sha512sum)
            throw InvalidBackupException("Invalid v3 backup: SHA512 checksum mismatch\nexpected: " +
                                         metadata.sha512sum + "\ngot: " + digest);
        extractArchive(decrypted, stagedFilesDir(stagingDir), true);
    });
}

BackupVersion importBackupFile(const QString& file, const QString& password, bool checkApp,
                               const QString& currentAppName, const QString& stagingDir) {
    const BackupVersion version = getVersionFile(file);
    switch (version) {
    case BackupVersion::v3:
        importBackupFileV3(file, password, checkApp, currentAppName, stagingDir);
        return version;
    case BackupVersion::v2: {
        const QByteArray all = readWholeBounded(file, kMaxLegacyBackupSize);
        withStaging(stagingDir, [&](const QString& decrypted) {
            writePlain(decrypted, qova_backup::decrypt(password, viewOf(all)));
            extractArchive(decrypted, stagedFilesDir(stagingDir), true);
        });
        return version;
    }
    case BackupVersion::v1: {
        const QByteArray all = readWholeBounded(file, kMaxLegacyBackupSize);
        withStaging(stagingDir, [&](const QString& decrypted) {
            writePlain(decrypted, decryptV1(all.mid(1), password));
            extractArchive(decrypted, stagedFilesDir(stagingDir), false);
        });
        return version;
    }
    case BackupVersion::unknown:
        break;
    }
    throw UnknownBackupVersionException();
}

} // namespace qv::backup
