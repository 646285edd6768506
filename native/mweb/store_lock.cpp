#include "store_lock.h"

#include "qvcommon/mweb_store_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace mweb {

std::filesystem::path StoreLock::pathIn(const std::filesystem::path& dataDir) {
    return dataDir / qvcommon::mweb::kStoreFiles[0];
}

StoreLock::StoreLock(const std::filesystem::path& dataDir, std::chrono::milliseconds wait) {
    const auto path = pathIn(dataDir);
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        throw std::runtime_error("cannot open store lock " + path.string() + ": " + std::strerror(errno));
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if ((err != EWOULDBLOCK && err != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            ::close(m_fd);
            m_fd = -1;
            if (err != EWOULDBLOCK && err != EINTR)
                throw std::runtime_error("cannot lock store " + path.string() + ": " + std::strerror(err));
            throw std::runtime_error("store " + path.string() + " is locked by another daemon (waited " +
                                     std::to_string(wait.count()) + " ms)");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

StoreLock::~StoreLock() {
    if (m_fd >= 0)
        ::close(m_fd); // closing the descriptor releases the lock
}

} // namespace mweb
