#include "qvcommon/thread_state.h"

#include <openssl/crypto.h>

namespace qvcommon {

bool startCryptoWithoutExitCleanup() noexcept {
    return OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
}

void releaseThreadCryptoState() noexcept {
    OPENSSL_thread_stop();
}

} // namespace qvcommon
