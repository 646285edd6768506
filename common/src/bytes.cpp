#include "qvcommon/bytes.h"

#include <sodium.h>

namespace qvcommon {

void secureWipe(void* data, std::size_t size) noexcept {
    if (data != nullptr && size != 0)
        sodium_memzero(data, size);
}

} // namespace qvcommon
