#include "qvcommon/random.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qvcommon {

bool secureRandomFill(void* buffer, std::size_t size) noexcept {
    if (size == 0)
        return true;
    if (buffer == nullptr)
        return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t filled = 0;
    while (filled < size) {
        // The kernel hands out at most 32 MiB per call and may return less when a signal arrives.
        const std::size_t want = std::min<std::size_t>(size - filled, std::size_t{1} << 25);
        const ssize_t got = getrandom(out + filled, want, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Half-filled output must not pass for random bytes.
            std::memset(out, 0, size);
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

SecureBytes secureRandom(std::size_t n) {
    SecureBytes out(n);
    if (!secureRandomFill(out.data(), out.size()))
        throw CryptoError("the system's secure random source failed");
    return out;
}

} // namespace qvcommon
