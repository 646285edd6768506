#include "prf.h"

#include "blake2.h"

#include "qvcommon/bytes.h"

#include <algorithm>

namespace zcash_protocol {

Bytes64 prf_expand(std::span<const std::uint8_t, 32> key,
                   std::initializer_list<std::span<const std::uint8_t>> t) {
    static constexpr std::array<std::uint8_t, 16> personal = {'Z', 'c', 'a', 's', 'h', '_', 'E', 'x',
                                                              'p', 'a', 'n', 'd', 'S', 'e', 'e', 'd'};
    // blake2b takes its parts as one list: the key, then each part of t.
    qvcommon::SecureBytes input(key.begin(), key.end());
    for (const auto& part : t)
        input.insert(input.end(), part.begin(), part.end());
    auto digest = blake2b(64, personal, {std::span<const std::uint8_t>(input)});
    Bytes64 out{};
    std::copy(digest.begin(), digest.end(), out.begin());
    qvcommon::secureWipe(digest.data(), digest.size());
    return out;
}

Bytes32 first_half(const Bytes64& x) {
    Bytes32 out{};
    std::copy_n(x.begin(), 32, out.begin());
    return out;
}

Bytes32 second_half(const Bytes64& x) {
    Bytes32 out{};
    std::copy_n(x.begin() + 32, 32, out.begin());
    return out;
}

} // namespace zcash_protocol
