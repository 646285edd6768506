#pragma once
// Stands in for the Zcash protocol libraries (keys and addresses); creates no proofs.
//
// FF1 format-preserving encryption with AES-256 (NIST SP 800-38G), on numeral strings of any radix from 2 to
// 65536. Shielded diversifiers are the 88-bit case with radix 2 and an empty tweak.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zcash_protocol {

using Numerals = std::vector<std::uint32_t>;

// Throw std::invalid_argument for a radix outside 2..65536, a numeral not below the radix, fewer than two
// numerals, or a domain radix^n below one million.
Numerals ff1_aes256_encrypt(std::span<const std::uint8_t, 32> key, std::uint32_t radix,
                            std::span<const std::uint8_t> tweak, const Numerals& x);
Numerals ff1_aes256_decrypt(std::span<const std::uint8_t, 32> key, std::uint32_t radix,
                            std::span<const std::uint8_t> tweak, const Numerals& x);

using Diversifier = std::array<std::uint8_t, 11>;
using DiversifierIndex = std::array<std::uint8_t, 11>; // little-endian, 0 .. 2^88 - 1

// d_j = FF1-AES256(dk, "", I2LEBSP88(j)), the bits read and written least significant first.
Diversifier diversifier_of_index(std::span<const std::uint8_t, 32> dk, const DiversifierIndex& j);
// The inverse: the index j of a diversifier under dk.
DiversifierIndex index_of_diversifier(std::span<const std::uint8_t, 32> dk, const Diversifier& d);

DiversifierIndex diversifier_index(std::uint64_t j);
// Nullopt when the index does not fit in 64 bits.
std::optional<std::uint64_t> diversifier_index_value(const DiversifierIndex& j);

} // namespace zcash_protocol
