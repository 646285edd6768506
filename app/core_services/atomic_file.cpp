#include "core_services/atomic_file.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

FileSystemError failure(const char* what, const QString& path, int err) {
    return FileSystemError(
        QStringLiteral("%1 %2: %3")
            .arg(QString::fromLatin1(what), path, QString::fromLocal8Bit(std::strerror(err))));
}

void syncDirectoryOf(const QString& path) {
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw failure("open", QFileInfo(path).absolutePath(), errno);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        throw failure("fsync", QFileInfo(path).absolutePath(), err);
}

} // namespace

QByteArray readWholeFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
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

void writeFileAtomically(const QString& path, qvcommon::ByteView data) {
    const QString temp = path + QStringLiteral(".tmp");
    const QByteArray tempName = QFile::encodeName(temp);
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw failure("open", temp, errno);
    std::size_t done = 0;
    int err = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = errno;
            break;
        }
        done += std::size_t(n);
    }
    const char* step = "write";
    if (err == 0 && ::fsync(fd) != 0) {
        err = errno;
        step = "fsync";
    }
    ::close(fd);
    if (err == 0 && ::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0) {
        err = errno;
        step = "rename";
    }
    if (err != 0) {
        ::unlink(tempName.constData());
        throw failure(step, path, err);
    }
    syncDirectoryOf(path);
}

void copyFileAtomically(const QString& from, const QString& to) {
    const QByteArray content = readWholeFile(from);
    writeFileAtomically(
        to, {reinterpret_cast<const std::uint8_t*>(content.constData()), std::size_t(content.size())});
}

} // namespace qv
