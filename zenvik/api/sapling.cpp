#include "api/sapling.h"

#include "bridge/error_chain.h"
#include "bridge_ops.h"
#include "coin/settings.h"
#include "init/log.h"
#include "net/https_client.h"

#include "qvcommon/hash.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

#include <fcntl.h>
#include <unistd.h>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zenvik::api::sapling {
namespace fs = std::filesystem;

// The published sizes and digests of the Sapling Groth16 parameters.
const ParamFile kSpendParams{"sapling-spend.params", 47958396,
                             "8270785a1a0d0bc77196f000ee6d221c9c9894f55307bd9357c3f0105d31ca63"
                             "991ab91324160d8f53e2bbd3c2633a6eb8bdf5205d822e7f3f73edac51b2b70c"};
const ParamFile kOutputParams{"sapling-output.params", 3592860,
                              "657e3d38dbb5cb5e7dd2970e8b03d69b4787dd907285b5a7f0790dcc8072f60b"
                              "f593b32cc2d1c030e00ff5ae64bf84c5c3beb84ddc841d48264b4a171744d028"};

namespace {

constexpr std::string_view kTarget = "zenvik::api::sapling";
// A body may run this far past the expected size before the download gives up; the rest is cut off.
constexpr std::uint64_t kSlack = 1u << 20;

std::mutex g_mutex;
DownloadSettings g_settings;

std::string quoted(const std::string& path) {
    std::string out = "\"";
    for (char ch : path) {
        if (ch == '"' || ch == '\\')
            out += '\\';
        out += ch;
    }
    return out + "\"";
}

std::string blake2b_hex(std::string_view data) {
    const auto digest =
        qvcommon::blake2b(qvcommon::ByteView(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), 64);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::string lower(std::string s) {
    for (char& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// Writes `data` to a file of its own beside `path`, flushes it and renames it over `path`: a crash leaves
// either no file or the whole one.
void write_replacing(const fs::path& path, std::string_view data) {
    std::random_device rd;
    const fs::path temp = path.parent_path() / ("." + path.filename().string() + "." + std::to_string(rd()) + ".tmp");
    const auto fail = [&](const std::string& step) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        throw bridge::ChainedError("Failed to write parameter file " + quoted(path.string()),
                                   std::vector<std::string>{step + ": " + reason});
    };
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("cannot create " + temp.string());
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        ::close(fd);
        fail("cannot flush");
    }
    if (::close(fd) != 0)
        fail("cannot close");
    if (::rename(temp.c_str(), path.c_str()) != 0)
        fail("cannot rename");
    const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

boost::asio::awaitable<std::string> fetch(const std::string& url, std::uint64_t limit, const std::string& roots) {
    net::HttpsSettings settings;
    settings.max_body_bytes = static_cast<std::size_t>(limit);
    net::HttpsClient client(settings, roots);
    try {
        auto response = co_await client.async_get(url);
        co_return std::move(response.body);
    } catch (const net::HttpsError& e) {
        const bool body = e.failure() == net::HttpsFailure::body_too_large ||
                          e.failure() == net::HttpsFailure::transfer || e.failure() == net::HttpsFailure::timeout;
        throw bridge::ChainedError((body ? "Failed to read response body from " : "Failed to download ") + url,
                                   std::vector<std::string>{e.what()});
    }
}

} // namespace

void set_download_settings(DownloadSettings settings) {
    std::lock_guard lock(g_mutex);
    g_settings = std::move(settings);
}

void set_sapling_params_dir(const std::string& directory) {
    zenvik::coin::set_sapling_params_dir(directory);
}

std::optional<std::string> resolve_params_dir() {
    if (auto dir = zenvik::coin::sapling_params_dir())
        return dir;
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && *data_home && data_home[0] == '/')
        return std::string(data_home) + "/ZcashParams";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/ZcashParams";
    return std::nullopt;
}

boost::asio::awaitable<void> download_and_verify(std::string directory, std::string name, std::string expected,
                                                 std::uint64_t size) {
    // A wrong file found there is deleted: only ever inside a directory named absolutely.
    if (directory.empty() || !fs::path(directory).is_absolute())
        throw bridge::EngineError("Sapling parameters directory is not an absolute path: " + sapling::quoted(directory));
    const fs::path path = fs::path(directory) / name;
    expected = lower(expected);
    std::error_code ec;
    if (fs::exists(path, ec)) {
        if (fs::file_size(path, ec) == size && !ec) {
            std::ifstream in(path, std::ios::binary);
            std::string data(static_cast<std::size_t>(size), '\0');
            if (in.read(data.data(), static_cast<std::streamsize>(size)) && in.gcount() == static_cast<std::streamsize>(size)) {
                if (blake2b_hex(data) == expected) {
                    log::emit(log::Level::info, kTarget, "Sapling parameter " + name + " already on disk, verified OK");
                    co_return;
                }
            } else {
                log::emit(log::Level::warn, kTarget,
                          "Could not read existing param file " + quoted(path.string()) + ": " +
                              std::strerror(errno) + " \u2014 will re-download");
            }
        }
        log::emit(log::Level::warn, kTarget,
                  "Sapling parameter file " + quoted(path.string()) + " is corrupt or wrong size \u2014 re-downloading");
        fs::remove(path, ec);
    }
    log::emit(log::Level::info, kTarget, "Downloading Sapling parameter " + name + " \u2026");
    DownloadSettings settings;
    {
        std::lock_guard lock(g_mutex);
        settings = g_settings;
    }
    const std::string base = settings.base_url + "/" + name;
    std::string data = co_await fetch(base + ".part.1", size + kSlack, settings.extra_roots_pem);
    if (data.size() < size) {
        const std::string second = base + ".part.2";
        log::emit(log::Level::info, kTarget,
                  "Part 1 only had " + std::to_string(data.size()) + " bytes \u2014 downloading " + second);
        data += co_await fetch(second, size - data.size() + kSlack, settings.extra_roots_pem);
    }
    if (data.size() < size)
        throw bridge::EngineError(name + " size mismatch: expected " + std::to_string(size) + " bytes, got " +
                                  std::to_string(data.size()) + " bytes");
    data.resize(static_cast<std::size_t>(size));
    const std::string got = blake2b_hex(data);
    if (got != expected)
        throw bridge::EngineError(name + " hash mismatch:\n  expected: " + expected + "\n  got:      " + got);
    write_replacing(path, data);
    log::emit(log::Level::info, kTarget, "Successfully downloaded and verified " + name);
}

} // namespace zenvik::api::sapling

namespace zenvik::api::sapling {

SaplingParamsStatus check_sapling_params() {
    SaplingParamsStatus status;
    const auto dir = resolve_params_dir();
    std::error_code ec;
    status.paramsPresent = dir && fs::exists(fs::path(*dir) / kSpendParams.name, ec) &&
                           fs::exists(fs::path(*dir) / kOutputParams.name, ec);
    return status;
}

boost::asio::awaitable<void> download_sapling_params() {
    const auto dir = resolve_params_dir();
    if (!dir)
        throw bridge::EngineError("Could not resolve Sapling parameters directory");
    std::error_code ec;
    fs::create_directories(*dir, ec);
    if (ec)
        throw bridge::ChainedError("Failed to create params directory: " + quoted(*dir),
                                   std::vector<std::string>{ec.message()});
    for (const ParamFile* file : {&kSpendParams, &kOutputParams}) {
        try {
            co_await download_and_verify(*dir, file->name, file->blake2b, file->size);
        } catch (const std::exception& e) {
            throw bridge::ChainedError(std::string("Failed to download/verify ") + file->name, e);
        }
    }
}

} // namespace zenvik::api::sapling
