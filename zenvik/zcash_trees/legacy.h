#pragma once
// The tree state a lightwalletd or Zebra server returns for a block: the last incomplete pair of leaves and
// the complete subtrees to their left, in the compact serialised form; turned into an Edge once read.

#include "hasher.h"
#include "result.h"
#include "witnesses.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zcash_trees::ruze::legacy {

// Reads from the front of a byte string; every read checks what is left first.
struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;

    std::size_t remaining() const { return bytes.size() - at; }
};

struct CommitmentTreeFrontier {
    std::optional<Hash> left;
    std::optional<Hash> right; // only with `left`
    // parents[k]: a complete subtree of height k + 1 to the left.
    std::vector<std::optional<Hash>> parents;

    // Tag bytes other than 0 and 1 fail with "non-canonical Option", missing bytes with "unexpected end of
    // input"; a right leaf without a left one, or a parent higher than the tree, with "malformed frontier".
    static Result<CommitmentTreeFrontier> read(std::span<const std::uint8_t> bytes);
    // The next 32 bytes.
    static Result<Hash> hash_read(Reader& reader);

    std::uint64_t size() const;

    template <Hasher H> Edge to_edge(const H& hasher) const {
        Edge e;
        std::optional<Hash> a = left, carry = right;
        for (std::size_t i = 0; i < kTreeDepth; ++i) {
            if (!carry) {
                if (a)
                    e.entries[i].emplace(*a);
            } else if (a) {
                carry.emplace(hasher.combine(std::uint8_t(i), *a, *carry));
            } else {
                e.entries[i].emplace(*carry);
                carry.reset();
            }
            a.reset();
            if (i < parents.size() && parents[i])
                a.emplace(*parents[i]);
        }
        return e;
    }

    bool operator==(const CommitmentTreeFrontier&) const = default;
};

} // namespace zcash_trees::ruze::legacy
