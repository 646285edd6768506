#include "qvcommon/thread_state.h"

#include <openssl/crypto.h>

namespace qvcommon {

void releaseThreadCryptoState() noexcept {
    OPENSSL_thread_stop();
}

} // namespace qvcommon
