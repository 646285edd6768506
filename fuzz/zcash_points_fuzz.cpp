// Point encodings from outside (keys, addresses, transactions): decoding never reads past its 32 bytes, and
// what decodes encodes back to the same bytes, except Jubjub's u = 0 with the sign bit, which decodes to the
// same point as without it.

#include "zcash_protocol/jubjub.h"
#include "zcash_protocol/pallas.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zcash_protocol;
    if (size < 32)
        return 0;
    Bytes32 b;
    std::memcpy(b.data(), data, 32);
    if (const auto j = JubjubAffine::from_bytes(b)) {
        Bytes32 expected = b;
        if (j->u.is_zero())
            expected[31] &= 0x7f;
        if (j->to_bytes() != expected)
            std::abort();
    }
    if (const auto p = PallasAffine::from_bytes(b); p && p->to_bytes() != b)
        std::abort();
    if (const auto v = VestaAffine::from_bytes(b); v && v->to_bytes() != b)
        std::abort();
    return 0;
}
