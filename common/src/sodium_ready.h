#pragma once
// Private to qvcommon: libsodium wants sodium_init() before first use (it picks the fastest
// implementations and sets up its generator); it is cheap and idempotent after the first call.

#include "qvcommon/bytes.h"

#include <sodium.h>

namespace qvcommon::detail {

inline void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw CryptoError("libsodium could not be initialised");
}

} // namespace qvcommon::detail
