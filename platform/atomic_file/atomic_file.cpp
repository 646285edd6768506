#include "atomic_file/atomic_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvfile {
namespace {

FileError failure(const char* step, const QString& path, int err) {
    return FileError(QStringLiteral("%1 %2: %3")
                         .arg(QString::fromLatin1(step), path, QString::fromLocal8Bit(std::strerror(err)))
                         .toStdString());
}

void syncDirectory(const QString& dir) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw failure("open", dir, errno);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        throw failure("fsync", dir, err);
}

// 0 or the errno of the first failed write.
int writeAll(int fd, QByteArrayView data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, std::size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += qsizetype(n);
    }
    return 0;
}

} // namespace

QByteArray readWholeFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw failure("open", path, errno);
    QByteArray out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw failure("read", path, err);
        }
        if (n == 0)
            break;
        out.append(buf, qsizetype(n));
    }
    ::close(fd);
    return out;
}

void writeFileAtomically(const QString& path, QByteArrayView data) {
    const QFileInfo target(path);
    const QString dir = target.absolutePath();
    QByteArray temp =
        QFile::encodeName(dir + QLatin1Char('/') + target.fileName() + QStringLiteral(".tmp-XXXXXX"));
    // mkostemp makes the file 0600 and never reuses an existing name.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        throw failure("create a temporary file for", path, errno);
    // Held through the rename on a descriptor of its own (closing the written one keeps it): the clean-up
    // of a later start takes only temporary files that no writer holds.
    const int held = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
    if (held >= 0)
        ::flock(held, LOCK_EX);
    const auto release = qScopeGuard([held] {
        if (held >= 0)
            ::close(held);
    });
    const char* step = "write";
    int err = writeAll(fd, data);
    if (err == 0 && ::fsync(fd) != 0) {
        err = errno;
        step = "fsync";
    }
    // Some file systems report a failed write-back only here.
    if (::close(fd) != 0 && err == 0) {
        err = errno;
        step = "close";
    }
    if (err == 0 && ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        err = errno;
        step = "rename";
    }
    if (err != 0) {
        ::unlink(temp.constData());
        throw failure(step, path, err);
    }
    try {
        syncDirectory(dir);
    } catch (const FileError& e) {
        throw FileError(QStringLiteral("%1 was replaced, but the change may not survive a crash: %2")
                            .arg(path, QString::fromStdString(e.what()))
                            .toStdString());
    }
}

bool isWriterTemporary(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("\\.tmp-[A-Za-z0-9]{6}$"));
    return pattern.match(fileName).hasMatch();
}

int removeLeftoverTemporaries(const QString& directory) {
    requireDeletablePath(directory);
    int removed = 0;
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!isWriterTemporary(it.fileName()))
            continue;
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A writer that still runs holds its lock: its file stays.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(name.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

void copyFileAtomically(const QString& from, const QString& to) {
    writeFileAtomically(to, readWholeFile(from));
}

void makePrivateDirectory(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString parent = QFileInfo(absolute).absolutePath();
    if (parent != absolute && !QFileInfo(parent).isDir())
        makePrivateDirectory(parent);
    if (::mkdir(QFile::encodeName(absolute).constData(), 0700) != 0 && errno != EEXIST)
        throw failure("create directory", absolute, errno);
    if (!QFileInfo(absolute).isDir())
        throw FileError(QStringLiteral("%1 is not a directory").arg(absolute).toStdString());
    makePrivate(absolute);
}

void makePrivate(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        if (errno == ENOENT)
            return;
        throw failure("stat", path, errno);
    }
    // A link is not followed: what it points to is not ours to change.
    if (S_ISLNK(st.st_mode) || (st.st_mode & 077) == 0)
        return;
    if (::chmod(name.constData(), st.st_mode & 0700) != 0)
        throw failure("chmod", path, errno);
}

void requireDeletablePath(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) == QStringLiteral("/"))
        throw FileError("refusing to delete " + path.toStdString());
}

bool removeTree(const QString& path) {
    requireDeletablePath(path);
    const QFileInfo info(path);
    if (info.isSymLink() || info.isFile())
        return QFile::remove(path);
    if (info.isDir())
        return QDir(path).removeRecursively();
    return true;
}

} // namespace qvfile
