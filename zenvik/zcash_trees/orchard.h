#pragma once
// The Orchard Merkle hash, also the Ironwood pool's: the Sinsemilla hash of the 10-bit level and the low 255
// bits of both children with the domain "z.cash:Orchard-MerkleCRH", the x coordinate of the result (0 for the
// identity).

#include "hasher.h"

#include "zcash_protocol/pallas.h"

#include <optional>
#include <span>
#include <vector>

namespace zcash_trees::ruze {

class OrchardHasher {
public:
    // Q is the Sinsemilla starting point of the domain; immutable, shared freely between threads.
    OrchardHasher();
    static OrchardHasher make_default() { return OrchardHasher(); }

    // The empty leaf: 2.
    Hash empty() const;
    Hash combine(std::uint8_t level, const Hash& left, const Hash& right) const;
    std::vector<Hash> parallel_combine(std::uint8_t level, std::span<const Hash> layer,
                                       std::size_t pairs) const;
    std::vector<std::optional<Hash>> parallel_combine_opt(std::uint8_t level,
                                                          std::span<const std::optional<Hash>> layer,
                                                          std::size_t pairs) const;

    // The hash as a projective point, before the conversion to affine coordinates.
    zcash_protocol::PallasPoint hash_point(std::uint8_t level, const Hash& left, const Hash& right) const;

private:
    zcash_protocol::PallasPoint m_q;
};

static_assert(Hasher<OrchardHasher>);

} // namespace zcash_trees::ruze
