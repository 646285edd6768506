#pragma once
// Stands in for the Zcash protocol libraries (keys and addresses); creates no proofs.
//
// PRF^expand, the keyed expansion every key derivation is built from, and the conversions of its 64-byte
// output to scalars and field elements.

#include "field.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace zcash_protocol {

using Bytes64 = std::array<std::uint8_t, 64>;

// BLAKE2b-512 personalised "Zcash_ExpandSeed" over the key followed by the parts of t.
Bytes64 prf_expand(std::span<const std::uint8_t, 32> key,
                   std::initializer_list<std::span<const std::uint8_t>> t);

// The 512-bit little-endian integer reduced into the field.
inline JubjubScalar to_scalar_sapling(const Bytes64& x) {
    return JubjubScalar::from_bytes_wide(x);
}
inline PallasScalar to_scalar_orchard(const Bytes64& x) {
    return PallasScalar::from_bytes_wide(x);
}
inline PallasBase to_base_orchard(const Bytes64& x) {
    return PallasBase::from_bytes_wide(x);
}

// The first or last 32 bytes.
Bytes32 first_half(const Bytes64& x);
Bytes32 second_half(const Bytes64& x);

} // namespace zcash_protocol
