#pragma once
// Private helpers shared by the OpenSSL-backed primitives.

#include "qvcommon/bytes.h"

#include <openssl/err.h>

#include <string>

namespace qvcommon::detail {

[[noreturn]] inline void opensslFail(const std::string& what) {
    // Leave no stale entries in OpenSSL's per-thread error queue for an unrelated later call.
    ERR_clear_error();
    throw CryptoError(what);
}

// OpenSSL treats a null buffer as "not given" in places, even with length zero; empty inputs
// (an empty password, salt or key) are legitimate, so they always get a valid address.
inline const std::uint8_t* ptrOf(ByteView b) {
    static const std::uint8_t empty = 0;
    return b.empty() ? &empty : b.data();
}

} // namespace qvcommon::detail
