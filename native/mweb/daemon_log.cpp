#include "daemon_log.h"

#include "qvcommon/mweb_store_files.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace mweb {
namespace fs = std::filesystem;

namespace {

std::string timestamp(bool forFileName) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, forFileName ? "%Y%m%dT%H%M%S" : "%Y-%m-%d %H:%M:%S", &tm);
    char out[80];
    std::snprintf(out, sizeof out, forFileName ? "%s%03lld" : "%s.%03lldZ", buf, static_cast<long long>(ms));
    return out;
}

// Compresses src into dst with gzip; the source is removed only once the copy is complete.
bool gzipFile(const fs::path& src, const fs::path& dst) {
    std::FILE* in = std::fopen(src.c_str(), "rb");
    if (in == nullptr)
        return false;
    gzFile out = gzopen(dst.c_str(), "wb");
    bool ok = out != nullptr;
    char buf[1 << 16];
    while (ok) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, in);
        if (n > 0 && gzwrite(out, buf, static_cast<unsigned>(n)) != static_cast<int>(n))
            ok = false;
        if (n < sizeof buf)
            break;
    }
    ok = ok && std::ferror(in) == 0;
    std::fclose(in);
    if (out != nullptr && gzclose(out) != Z_OK)
        ok = false;
    std::error_code ec;
    if (ok)
        fs::remove(src, ec);
    else
        fs::remove(dst, ec);
    return ok;
}

} // namespace

fs::path DaemonLog::pathIn(const fs::path& dataDir) {
    return dataDir / qvcommon::mweb::kDebugLog;
}

DaemonLog::DaemonLog(const fs::path& dataDir, std::uint64_t rotateBytes, int keepRotated)
    : m_path(pathIn(dataDir)), m_rotateBytes(rotateBytes), m_keepRotated(keepRotated) {
    std::error_code ec;
    fs::create_directories(m_path.parent_path(), ec);
    if (ec)
        throw std::runtime_error("cannot create log folder " + m_path.parent_path().string() + ": " +
                                 ec.message());
    m_file = std::fopen(m_path.c_str(), "ae");
    if (m_file == nullptr)
        throw std::runtime_error("cannot open " + m_path.string() + ": " + std::strerror(errno));
    m_size = static_cast<std::uint64_t>(fs::file_size(m_path, ec));
}

DaemonLog::~DaemonLog() {
    if (m_file != nullptr)
        std::fclose(m_file);
}

void DaemonLog::write(std::string_view level, std::string_view message) {
    const std::string line =
        timestamp(false) + " [" + std::string(level) + "] " + std::string(message) + "\n";
    std::lock_guard lock(m_mutex);
    if (m_file == nullptr)
        return;
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fflush(m_file);
    m_size += line.size();
    if (m_size >= m_rotateBytes)
        rotate();
}

void DaemonLog::rotate() {
    std::fclose(m_file);
    m_file = nullptr;
    const fs::path dir = m_path.parent_path();
    const std::string stamp = timestamp(true);
    fs::path rotated;
    std::error_code ec;
    for (int n = 0;; ++n) {
        rotated = dir / ("debug-" + stamp + (n == 0 ? std::string() : "-" + std::to_string(n)) + ".log");
        if (!fs::exists(rotated, ec) && !fs::exists(fs::path(rotated.string() + ".gz"), ec))
            break;
    }
    fs::rename(m_path, rotated, ec);
    if (!ec)
        gzipFile(rotated, fs::path(rotated.string() + ".gz"));

    // Names sort by time, so the oldest come first.
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("debug-") && name.ends_with(".log.gz"))
            kept.push_back(entry.path());
    }
    std::sort(kept.begin(), kept.end());
    for (std::size_t i = 0; i + static_cast<std::size_t>(m_keepRotated) < kept.size(); ++i)
        fs::remove(kept[i], ec);

    m_file = std::fopen(m_path.c_str(), "ae");
    m_size = 0;
}

} // namespace mweb
