#pragma once
// Edges (the left siblings on the path of a tree's next free leaf), authentication paths, and the witnesses
// of the wallet's notes with their stored form.

#include "hasher.h"
#include "result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zcash_trees::ruze {

struct AuthPath {
    // path[i]: the node of height i that holds the next free position, completed with empty leaves.
    std::array<Hash, kTreeDepth> path{};
    // The tree's leaf count modulo 2^32: bit i set where the edge has entry i.
    std::uint32_t size = 0;
};

struct Edge {
    // Entry i is present exactly when bit i of the leaf count is 1: the complete subtree of height i to the
    // left of the next free position's path.
    std::array<std::optional<Hash>, kTreeDepth> entries{};

    // Copies are compiled in the library only: g++ 12.2 at -O2 reads a stale entry when it inlines the
    // copy of this array of optionals into a caller that assigns one Edge over a live one (a returned
    // CommitmentTreeFrontier::to_edge, say). Out of line, the callers stay correct at any flags.
    Edge() = default;
    Edge(const Edge& o);
    Edge& operator=(const Edge& o);

    std::uint64_t size() const;

    template <Hasher H> Hash root(const H& hasher) const { return to_auth_path_and_root(hasher).second; }
    template <Hasher H> AuthPath to_auth_path(const H& hasher) const {
        return to_auth_path_and_root(hasher).first;
    }

    bool operator==(const Edge&) const = default;

    // Both in one pass over the levels, for a caller that needs both.
    template <Hasher H> std::pair<AuthPath, Hash> to_auth_path_and_root(const H& hasher) const {
        AuthPath a;
        Hash cur = hasher.empty(), e = cur;
        for (std::size_t i = 0; i < kTreeDepth; ++i) {
            const auto level = std::uint8_t(i);
            a.path[i] = cur;
            if (entries[i]) {
                a.size |= std::uint32_t(1) << i;
                cur = hasher.combine(level, *entries[i], cur);
            } else {
                cur = hasher.combine(level, cur, e);
            }
            e = hasher.combine(level, e, e);
        }
        return {a, cur};
    }
};

// The bit length of a XOR b, for a <= b; an error when a > b.
Result<std::uint32_t> divergence_height(std::uint32_t a, std::uint32_t b);

struct Witness {
    Hash value{};               // the note's commitment
    std::uint32_t position = 0; // the note's leaf position
    // ommers.entries[i]: the sibling at level i of the note's path; a left sibling where bit i of the
    // position is 1, a right sibling (once complete) where it is 0.
    Edge ommers;
    // The root last computed from this witness; all zero until a consistency check fills it.
    Hash root{};

    // The 32 siblings of the note's path, level 0 first, in the tree that `edge` (the current edge's path and
    // size) describes; `empty` are the empty roots of each height.
    Result<std::array<Hash, kTreeDepth>> build_auth_path(const AuthPath& edge,
                                                         const std::array<Hash, kTreeDepth>& empty) const;
    // A copy for the tree of `end` leaves: right-side ommers at and above the divergence level removed.
    Result<Witness> rewind(std::uint32_t end) const;

    // 32 value, 4 position (little-endian), 32 tagged ommers (0 absent; 1 then 32 bytes), 32 root.
    std::vector<std::uint8_t> encode() const;
    // Bytes after the root are not examined.
    static Result<Witness> decode(std::span<const std::uint8_t> bytes);

    bool operator==(const Witness&) const = default;
};

// The tree root seen from a witness, given the 32 path values of the current edge's AuthPath. A witness whose
// left sibling is missing breaks the invariant the synchronizer keeps: that is an error.
template <Hasher H>
Result<Hash> root(const Witness& w, const std::array<Hash, kTreeDepth>& path, const H& hasher) {
    Hash cur = w.value, e = hasher.empty();
    bool absent_seen = false;
    for (std::size_t i = 0; i < kTreeDepth; ++i) {
        const auto level = std::uint8_t(i);
        const bool right_node = (w.position >> i) & 1;
        if (const auto& o = w.ommers.entries[i]) {
            cur = right_node ? hasher.combine(level, *o, cur) : hasher.combine(level, cur, *o);
        } else {
            if (right_node)
                return Result<Hash>::failure("ommer at level " + std::to_string(i) +
                                             " must be Some for right node");
            cur = hasher.combine(level, cur, absent_seen ? e : path[i]);
            absent_seen = true;
        }
        e = hasher.combine(level, e, e);
    }
    return cur;
}

} // namespace zcash_trees::ruze
