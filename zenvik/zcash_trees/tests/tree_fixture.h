#pragma once
// A small tree kept whole, for tests: any node of a tree of n leaves (empty leaves beyond), and from it the
// edge, the frontier and the current witness of a leaf, built independently of the code under test.

#include "zcash_trees/legacy.h"
#include "zcash_trees/witnesses.h"

#include <map>
#include <utility>
#include <vector>

namespace zcash_trees::ruze::test {

template <Hasher H> class WholeTree {
public:
    WholeTree(const H& hasher, std::vector<Hash> leaves)
        : m_hasher(hasher), m_leaves(std::move(leaves)), m_empty(empty_roots(hasher)) {}

    std::uint64_t size() const { return m_leaves.size(); }

    // The node of height `height` and index `index` (its leaves start at index·2^height).
    Hash node(std::size_t height, std::uint64_t index) {
        if (height < kTreeDepth && (index << height) >= m_leaves.size())
            return m_empty[height];
        if (height == 0)
            return m_leaves[index];
        const auto key = std::pair(height, index);
        if (auto it = m_memo.find(key); it != m_memo.end())
            return it->second;
        const Hash h = m_hasher.combine(std::uint8_t(height - 1), node(height - 1, 2 * index),
                                        node(height - 1, 2 * index + 1));
        m_memo[key] = h;
        return h;
    }
    Hash root() { return node(kTreeDepth, 0); }

    Edge edge() {
        Edge e;
        const std::uint64_t n = size();
        for (std::size_t i = 0; i < kTreeDepth; ++i)
            if ((n >> i) & 1)
                e.entries[i] = node(i, (n >> i) - 1);
        return e;
    }

    legacy::CommitmentTreeFrontier frontier() {
        legacy::CommitmentTreeFrontier f;
        const std::uint64_t n = size();
        if (n == 0)
            return f;
        // The last pair of leaves, complete or not, then the complete subtrees left of it.
        const std::uint64_t pair_start = (n - 1) & ~std::uint64_t(1);
        f.left = m_leaves[pair_start];
        if (pair_start + 1 < n)
            f.right = m_leaves[pair_start + 1];
        const std::uint64_t before = pair_start;
        for (std::size_t k = 0; (before >> (k + 1)) != 0; ++k)
            f.parents.push_back(((before >> (k + 1)) & 1)
                                    ? std::optional(node(k + 1, (before >> (k + 1)) - 1))
                                    : std::nullopt);
        return f;
    }

    // The witness of leaf p as a synchronizer keeps it for the current tree: left siblings, and right
    // siblings only once their subtree is complete.
    Witness witness(std::uint32_t p) {
        Witness w;
        w.value = m_leaves[p];
        w.position = p;
        const auto d = *divergence_height(p, std::uint32_t(size()));
        for (std::size_t i = 0; i < kTreeDepth; ++i) {
            const std::uint64_t sibling = (std::uint64_t(p) >> i) ^ 1;
            if ((p >> i) & 1)
                w.ommers.entries[i] = node(i, sibling);
            else if (i + 1 < d)
                w.ommers.entries[i] = node(i, sibling);
        }
        return w;
    }

    // The full path of leaf p: every sibling, empty ones included.
    std::array<Hash, kTreeDepth> path(std::uint32_t p) {
        std::array<Hash, kTreeDepth> out{};
        for (std::size_t i = 0; i < kTreeDepth; ++i)
            out[i] = node(i, (std::uint64_t(p) >> i) ^ 1);
        return out;
    }

    const std::array<Hash, kTreeDepth>& empty() const { return m_empty; }

private:
    const H& m_hasher;
    std::vector<Hash> m_leaves;
    std::array<Hash, kTreeDepth> m_empty;
    std::map<std::pair<std::size_t, std::uint64_t>, Hash> m_memo;
};

} // namespace zcash_trees::ruze::test
