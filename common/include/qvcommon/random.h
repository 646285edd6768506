#pragma once
// Bytes from the operating system's secure random source (getrandom(2), which blocks only until the
// kernel's generator has been seeded once at boot).

#include "qvcommon/bytes.h"

namespace qvcommon {

// Exactly n random bytes; a failing source is a CryptoError, never a short or empty result.
SecureBytes secureRandom(std::size_t n);

// Fills size bytes at buffer. Returns false, and leaves the buffer zeroed, when the source fails (or
// buffer is null while size is not zero), for callers that must answer "no bytes" instead of throwing.
bool secureRandomFill(void* buffer, std::size_t size) noexcept;

} // namespace qvcommon
