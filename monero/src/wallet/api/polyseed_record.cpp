#include "polyseed_record.h"

#include "utils.h"

#include <qvcommon/cipher.h>
#include <qvcommon/hash.h>
#include <qvcommon/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace Monero::detail {

namespace {

constexpr std::string_view kMagic = "QVPSEED1";
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kNonceSize = 24;
constexpr std::size_t kHeaderSize = kMagic.size() + kSaltSize + kNonceSize;
constexpr std::uint8_t kHasPolyseed = 1;

qvcommon::SecureBytes recordKey(const std::string& password, std::uint64_t kdfRounds,
                                qvcommon::ByteView salt) {
    LockedKey base;
    base.get() = monero_wallet::library::passwordKey(password, kdfRounds);
    auto key = qvcommon::hmacSha256(qvcommon::ByteView(base.get().data(), base.get().size()), salt);
    qvcommon::SecureBytes out(key.begin(), key.end());
    qvcommon::secureWipe(key.data(), key.size());
    return out;
}

[[noreturn]] void failWith(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

void writeAll(int fd, const std::uint8_t* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failWith("failed to write", path);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void replaceFile(const std::filesystem::path& target, const qvcommon::Bytes& content) {
    const std::filesystem::path directory = target.parent_path();
    std::string temporary = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        failWith("failed to create a file beside", target.string());
    // The temporary file is ours alone; it is removed by its absolute name when anything fails.
    struct Cleanup {
        std::string path;
        bool armed = true;
        ~Cleanup() {
            if (armed && !path.empty() && path.front() == '/')
                ::unlink(path.c_str());
        }
    } cleanup{temporary};
    try {
        writeAll(fd, content.data(), content.size(), temporary);
        if (::fsync(fd) != 0)
            failWith("failed to flush", temporary);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        failWith("failed to close", temporary);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        failWith("failed to replace", target.string());
    cleanup.armed = false;
    const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

std::string polyseedRecordPath(const std::string& cacheFile) {
    return cacheFile + ".polyseed";
}

void writePolyseedRecord(const std::string& cacheFile, const PolyseedRecord& record,
                         const std::string& password, std::uint64_t kdfRounds) {
    if (cacheFile.empty())
        throw std::runtime_error("the wallet has no file for its polyseed");
    qvcommon::Bytes out(kMagic.begin(), kMagic.end());
    const qvcommon::SecureBytes salt = qvcommon::secureRandom(kSaltSize);
    const qvcommon::SecureBytes nonce = qvcommon::secureRandom(kNonceSize);
    out.insert(out.end(), salt.begin(), salt.end());
    out.insert(out.end(), nonce.begin(), nonce.end());
    qvcommon::SecureBytes payload(record.stored.begin(), record.stored.end());
    payload.push_back(kHasPolyseed);
    payload.insert(payload.end(), record.passphrase.begin(), record.passphrase.end());
    const auto key = recordKey(password, kdfRounds, salt);
    const qvcommon::Bytes sealed = qvcommon::xchacha20Poly1305Encrypt(key, nonce, payload, out);
    out.insert(out.end(), sealed.begin(), sealed.end());
    replaceFile(std::filesystem::absolute(polyseedRecordPath(cacheFile)), out);
}

void removePolyseedRecord(const std::string& cacheFile) {
    const std::string path = polyseedRecordPath(cacheFile);
    if (cacheFile.empty() || path.front() != '/')
        throw std::runtime_error("refusing to remove a polyseed record by a relative name: " + path);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        failWith("failed to remove", path);
}

std::optional<PolyseedRecord> readPolyseedRecord(const std::string& cacheFile, const std::string& password,
                                                 std::uint64_t kdfRounds) {
    if (cacheFile.empty())
        return std::nullopt;
    const std::string path = polyseedRecordPath(cacheFile);
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        failWith("failed to open", path);
    const qvcommon::Bytes content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content.size() < kHeaderSize || !std::equal(kMagic.begin(), kMagic.end(), content.begin()))
        throw std::runtime_error("the polyseed record " + path + " is damaged");
    const qvcommon::ByteView all(content);
    const auto salt = all.subspan(kMagic.size(), kSaltSize);
    const auto nonce = all.subspan(kMagic.size() + kSaltSize, kNonceSize);
    qvcommon::SecureBytes payload;
    try {
        payload = qvcommon::xchacha20Poly1305Decrypt(recordKey(password, kdfRounds, salt), nonce,
                                                     all.subspan(kHeaderSize), all.first(kHeaderSize));
    } catch (const qvcommon::CryptoError&) {
        throw std::runtime_error("the polyseed record " + path + " does not open with the wallet password");
    }
    if (payload.size() < polyseed::kStorageSize + 1 || payload[polyseed::kStorageSize] != kHasPolyseed)
        throw std::runtime_error("the polyseed record " + path + " is damaged");
    PolyseedRecord record;
    std::copy_n(payload.begin(), polyseed::kStorageSize, record.stored.begin());
    record.passphrase.assign(payload.begin() + polyseed::kStorageSize + 1, payload.end());
    return record;
}

} // namespace Monero::detail
