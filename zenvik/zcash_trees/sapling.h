#pragma once
// The Sapling Merkle hash: the Pedersen hash of the 6-bit level and the low 255 bits of both children over
// Jubjub, read from a table of 8-bit windows of the first three "Zcash_PH" generators so that no scalar
// multiplication is done.

#include "hasher.h"

#include "zcash_protocol/jubjub.h"

#include <optional>
#include <span>
#include <vector>

namespace zcash_trees::ruze::sapling {

inline constexpr std::size_t kGeneratorsExpSize = 3 * 32 * 256;

// Entry j·8192 + i·256 + b is [b·256^i]·G_j, ready for mixed addition. Built on first use, once per process
// (concurrent first users wait for the one build), then read-only.
const std::vector<zcash_protocol::JubjubNiels>& GENERATORS_EXP();

// The hash as a projective point, before the conversion to affine coordinates.
zcash_protocol::JubjubPoint hash_point(std::uint8_t level, const Hash& left, const Hash& right);
// The u coordinate of the hash; the same value as SaplingHasher::combine.
Hash hash_combine(std::uint8_t level, const Hash& left, const Hash& right);
std::vector<Hash> parallel_hash(std::uint8_t level, std::span<const Hash> layer, std::size_t pairs);
std::vector<std::optional<Hash>>
parallel_hash_opt(std::uint8_t level, std::span<const std::optional<Hash>> layer, std::size_t pairs);

} // namespace zcash_trees::ruze::sapling

namespace zcash_trees::ruze {

class SaplingHasher {
public:
    // The empty leaf: 1.
    Hash empty() const;
    Hash combine(std::uint8_t level, const Hash& left, const Hash& right) const;
    std::vector<Hash> parallel_combine(std::uint8_t level, std::span<const Hash> layer,
                                       std::size_t pairs) const;
    std::vector<std::optional<Hash>> parallel_combine_opt(std::uint8_t level,
                                                          std::span<const std::optional<Hash>> layer,
                                                          std::size_t pairs) const;
};

static_assert(Hasher<SaplingHasher>);

} // namespace zcash_trees::ruze
