#pragma once
// The exclusive lock on a daemon's store: an advisory lock on "store.lock" in the data directory,
// held from creation to close, so that two daemons never share one store.

#include <chrono>
#include <filesystem>

namespace mweb {

class StoreLock {
public:
    // Waits up to `wait` for a lock that another daemon (one stopped just before, or another
    // process) still holds; throws std::runtime_error when it is not released in time.
    StoreLock(const std::filesystem::path& dataDir, std::chrono::milliseconds wait);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    static std::filesystem::path pathIn(const std::filesystem::path& dataDir);

private:
    int m_fd = -1;
};

} // namespace mweb
