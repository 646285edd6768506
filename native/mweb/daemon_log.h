#pragma once
// The daemon's debug log, "logs/debug.log" in its data directory: every level down to debug, rotated
// when it reaches a size limit into gzip-compressed files of which a fixed number is kept.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace mweb {

class DaemonLog {
public:
    static constexpr std::uint64_t kRotateBytes = 10 * 1024 * 1024;
    static constexpr int kKeepRotated = 10;

    // Creates the logs folder and opens the file for appending; throws std::runtime_error.
    DaemonLog(const std::filesystem::path& dataDir, std::uint64_t rotateBytes = kRotateBytes,
              int keepRotated = kKeepRotated);
    ~DaemonLog();
    DaemonLog(const DaemonLog&) = delete;
    DaemonLog& operator=(const DaemonLog&) = delete;

    void debug(std::string_view message) { write("DBG", message); }
    void info(std::string_view message) { write("INF", message); }
    void warn(std::string_view message) { write("WRN", message); }

    static std::filesystem::path pathIn(const std::filesystem::path& dataDir);

private:
    void write(std::string_view level, std::string_view message);
    void rotate();

    std::mutex m_mutex;
    std::filesystem::path m_path;
    std::FILE* m_file = nullptr;
    std::uint64_t m_size = 0;
    std::uint64_t m_rotateBytes;
    int m_keepRotated;
};

} // namespace mweb
