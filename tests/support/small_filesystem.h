#pragma once
// A directory where writes run out of space, for tests of what a full disk does.
//
// Where the process may make a private mount namespace (root, or CAP_SYS_ADMIN), the directory is a
// tmpfs of a few pages that only this process sees, and fill() takes its last free byte: writes then
// fail with ENOSPC exactly as on a full disk. Elsewhere fill() limits the size of any file this
// process writes (RLIMIT_FSIZE), so a write past the limit fails with EFBIG instead.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace qv::test {

class SmallFilesystem {
public:
    // The directory must exist and be empty.
    explicit SmallFilesystem(const QString& directory) : m_directory(directory) {
        const QByteArray dir = QFile::encodeName(directory);
        m_mounted =
            ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", dir.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") == 0;
    }
    ~SmallFilesystem() {
        if (m_limited) {
            ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
            std::signal(SIGXFSZ, m_oldHandler);
        }
        if (m_mounted)
            ::umount2(QFile::encodeName(m_directory).constData(), MNT_DETACH);
    }
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool isRealFilesystem() const { return m_mounted; }
    const char* kind() const { return m_mounted ? "a full tmpfs" : "a file size limit"; }

    // From here on no write of more than `spare` bytes succeeds.
    void fill(std::size_t spare = 0) {
        if (!m_mounted) {
            ::getrlimit(RLIMIT_FSIZE, &m_oldLimit);
            m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = m_oldLimit;
            limit.rlim_cur = rlim_t(spare);
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            m_limited = true;
            return;
        }
        ASSERT_EQ(spare, 0u) << "a tmpfs fills by whole pages";
        const QByteArray filler = QFile::encodeName(m_directory + QStringLiteral("/filler"));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(512, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        // Single bytes take what a partly used last page still has.
        while (::write(fd, "x", 1) > 0) {
        }
        ::close(fd);
    }

private:
    QString m_directory;
    bool m_mounted = false;
    bool m_limited = false;
    rlimit m_oldLimit{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

} // namespace qv::test
