// Edges, witnesses and frontiers: the published Orchard tree, trees of every small size, the stored forms,
// and the errors of malformed input and of positions beyond the tree.

#include "tree_fixture.h"

#include "zcash_trees/orchard.h"
#include "zcash_trees/sapling.h"

#include "vectors.h"

#include <gtest/gtest.h>

using namespace zcash_trees::ruze;
using zcash_protocol::test::hex;
using zcash_protocol::test::load_vectors;
using zcash_protocol::test::unhex;
using zcash_protocol::test::unhex32;
using zcash_trees::ruze::legacy::CommitmentTreeFrontier;
using zcash_trees::ruze::test::WholeTree;

namespace {

const OrchardHasher& orchard() {
    static const OrchardHasher h;
    return h;
}

Hash leaf(std::uint64_t i) {
    // Small canonical values in both fields.
    Hash h{};
    h[0] = std::uint8_t(i * 7 + 3);
    h[1] = std::uint8_t(i >> 5);
    h[2] = 0x40;
    return h;
}

std::vector<Hash> leaves(std::size_t n) {
    std::vector<Hash> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(leaf(i));
    return out;
}

// Folds a path upward from a leaf, as a spender's proof would.
template <Hasher H>
Hash fold(const H& h, Hash cur, std::uint32_t position, const std::array<Hash, kTreeDepth>& path) {
    for (std::size_t i = 0; i < kTreeDepth; ++i)
        cur = (position >> i) & 1 ? h.combine(std::uint8_t(i), path[i], cur)
                                  : h.combine(std::uint8_t(i), cur, path[i]);
    return cur;
}

TEST(Edges, ThePublishedOrchardTreesGiveTheirRootsAndPaths) {
    const auto& h = orchard();
    const auto empty = empty_roots(h);
    for (const auto& row : load_vectors("orchard_merkle_tree")) {
        std::vector<Hash> all;
        for (const auto& l : row.at("leaves"))
            all.push_back(unhex32(l.get<std::string>()));
        // The published trees have depth 4; above it the tree goes on with empty subtrees.
        Hash root4 = unhex32(row.at("root").get<std::string>());
        Hash root = root4;
        for (std::size_t i = 4; i < kTreeDepth; ++i)
            root = h.combine(std::uint8_t(i), root, empty[i]);
        // Appending the filled leaves only: the rest of the 16 are empty leaves anyway.
        std::size_t n = all.size();
        while (n > 0 && all[n - 1] == h.empty())
            --n;
        WholeTree<OrchardHasher> tree(h, std::vector<Hash>(all.begin(), all.begin() + std::ptrdiff_t(n)));
        const auto frontier = tree.frontier();
        EXPECT_EQ(frontier.size(), n);
        const Edge edge = frontier.to_edge(h);
        EXPECT_EQ(edge, tree.edge());
        EXPECT_EQ(edge.size(), n);
        EXPECT_EQ(hex(edge.root(h)), hex(root));
        const AuthPath edge_path = edge.to_auth_path(h);
        EXPECT_EQ(edge_path.size, n);
        if (n < 16) {
            EXPECT_EQ(edge_path.path[4], root4);
        }
        for (std::uint32_t p = 0; p < n; ++p) {
            const Witness w = tree.witness(p);
            const auto path = w.build_auth_path(edge_path, empty);
            ASSERT_TRUE(path.has_value()) << path.error();
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_EQ(hex((*path)[i]), row.at("paths")[p][i].get<std::string>()) << p << " " << i;
            for (std::size_t i = 4; i < kTreeDepth; ++i)
                EXPECT_EQ((*path)[i], empty[i]) << p << " " << i;
            EXPECT_EQ(fold(h, w.value, p, *path), root);
            EXPECT_EQ(*zcash_trees::ruze::root(w, edge_path.path, h), root);
        }
    }
}

TEST(Edges, EveryLeafOfEverySmallTreeHasItsPathAndRoot) {
    const SaplingHasher h;
    const auto empty = empty_roots(h);
    for (std::size_t n = 0; n <= 19; ++n) {
        WholeTree<SaplingHasher> tree(h, leaves(n));
        const Edge edge = tree.frontier().to_edge(h);
        EXPECT_EQ(edge, tree.edge()) << n;
        const Hash root = tree.root();
        EXPECT_EQ(edge.root(h), root) << n;
        const AuthPath ap = edge.to_auth_path(h);
        EXPECT_EQ(ap.size, n);
        EXPECT_EQ(ap.path[0], h.empty());
        for (std::uint32_t p = 0; p < n; ++p) {
            const Witness w = tree.witness(p);
            const auto path = w.build_auth_path(ap, empty);
            ASSERT_TRUE(path.has_value()) << n << " " << p << " " << path.error();
            EXPECT_EQ(*path, tree.path(p)) << n << " " << p;
            EXPECT_EQ(*zcash_trees::ruze::root(w, ap.path, h), root) << n << " " << p;
        }
    }
}

TEST(Edges, AnEmptyTreeHasTheEmptyRootAndEmptyPath) {
    const SaplingHasher h;
    const auto empty = empty_roots(h);
    const Edge e;
    EXPECT_EQ(e.size(), 0u);
    EXPECT_EQ(e.root(h), h.combine(31, empty[31], empty[31]));
    const auto ap = e.to_auth_path(h);
    EXPECT_EQ(ap.size, 0u);
    EXPECT_EQ(ap.path, empty);
}

TEST(Edges, DivergenceHeightIsTheBitLengthOfTheDifference) {
    const struct {
        std::uint32_t a, b, d;
    } cases[] = {{5, 5, 0}, {4, 5, 1}, {3, 4, 3}, {0, 1, 1}, {0, 0xffffffff, 32}, {8, 15, 3}, {7, 8, 4}};
    for (const auto& c : cases) {
        const auto d = divergence_height(c.a, c.b);
        ASSERT_TRUE(d.has_value()) << c.a << " " << c.b;
        EXPECT_EQ(*d, c.d) << c.a << " " << c.b;
    }
    EXPECT_FALSE(divergence_height(6, 5).has_value());
    EXPECT_NE(divergence_height(6, 5).error().find("beyond the tree size"), std::string::npos);
}

TEST(Witnesses, TheLastLeafTakesTheEdgePathAtItsLowestZeroBitAndEmptyRootsAbove) {
    const SaplingHasher h;
    const auto empty = empty_roots(h);
    WholeTree<SaplingHasher> tree(h, leaves(6)); // last leaf at 5 = 0b101
    const Witness w = tree.witness(5);
    for (std::size_t i = 0; i < kTreeDepth; ++i)
        if (((5u >> i) & 1) == 0) {
            EXPECT_FALSE(w.ommers.entries[i].has_value()) << i;
        }
    const auto ap = tree.edge().to_auth_path(h);
    const auto path = w.build_auth_path(ap, empty);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ((*path)[1], ap.path[1]);
    for (std::size_t i = 3; i < kTreeDepth; ++i)
        EXPECT_EQ((*path)[i], empty[i]) << i;
}

TEST(Witnesses, BrokenWitnessesAndPositionsBeyondTheTreeAreErrors) {
    const SaplingHasher h;
    const auto empty = empty_roots(h);
    WholeTree<SaplingHasher> tree(h, leaves(12));
    const auto ap = tree.edge().to_auth_path(h);
    const struct {
        const char* name;
        std::uint32_t position;
        int drop_level;  // an ommer removed, or -1
        int extra_level; // an ommer added where none may be, or -1
        std::string error;
    } cases[] = {
        {"odd position without its level-0 ommer", 3, 0, -1, "ommer at level 0 must be Some for right node"},
        {"complete right sibling missing", 4, 0, -1, "ommer at level 0 must be Some for left node"},
        {"right sibling not yet complete", 9, -1, 2, "Condition failed: `self.ommers.0[i].is_none()`"},
        {"leaf not in the tree", 12, -1, -1, "position 12 is beyond the tree size 12"},
    };
    for (const auto& c : cases) {
        Witness w = c.position < 12 ? tree.witness(c.position) : Witness{leaf(0), c.position, {}, {}};
        if (c.drop_level >= 0)
            w.ommers.entries[std::size_t(c.drop_level)].reset();
        if (c.extra_level >= 0)
            w.ommers.entries[std::size_t(c.extra_level)] = leaf(99);
        const auto path = w.build_auth_path(ap, empty);
        ASSERT_FALSE(path.has_value()) << c.name;
        EXPECT_EQ(path.error(), c.error) << c.name;
    }
    // Seen from a witness, a missing left sibling cannot give a root.
    Witness broken = tree.witness(3);
    broken.ommers.entries[1].reset();
    EXPECT_EQ(zcash_trees::ruze::root(broken, ap.path, h).error(),
              "ommer at level 1 must be Some for right node");
}

TEST(Witnesses, RewindGivesTheWitnessOfTheEarlierTree) {
    const SaplingHasher h;
    const auto empty = empty_roots(h);
    WholeTree<SaplingHasher> big(h, leaves(23));
    for (const std::uint32_t end : {5u, 8u, 9u, 16u, 22u, 23u}) {
        WholeTree<SaplingHasher> small(h, leaves(end));
        for (std::uint32_t p = 0; p < end; ++p) {
            const auto w = big.witness(p).rewind(end);
            ASSERT_TRUE(w.has_value());
            EXPECT_EQ(*w, small.witness(p)) << end << " " << p;
            const auto path = w->build_auth_path(small.edge().to_auth_path(h), empty);
            ASSERT_TRUE(path.has_value());
            EXPECT_EQ(*path, small.path(p));
        }
    }
    const auto refused = big.witness(10).rewind(9);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "position 10 is beyond the tree size 9");
}

TEST(Witnesses, TheStoredFormIsOneHundredBytesAndThirtyTwoPerOmmer) {
    const SaplingHasher h;
    WholeTree<SaplingHasher> tree(h, leaves(11));
    Witness w = tree.witness(7); // 0b111: three left siblings
    w.root = leaf(42);
    ASSERT_EQ(w.ommers.size(), 7u);
    const auto bytes = w.encode();
    EXPECT_EQ(bytes.size(), 196u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 32, bytes.begin() + 36),
              (std::vector<std::uint8_t>{7, 0, 0, 0}));
    auto back = Witness::decode(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, w);
    // Bytes after the root are not examined.
    auto longer = bytes;
    longer.push_back(0xee);
    EXPECT_EQ(*Witness::decode(longer), w);
    EXPECT_EQ(Witness().encode().size(), 100u);

    auto bad_tag = bytes;
    bad_tag[36] = 2;
    EXPECT_EQ(Witness::decode(bad_tag).error(), "non-canonical Option");
    for (const std::size_t cut : {0u, 31u, 35u, 36u, 100u, 195u})
        EXPECT_EQ(Witness::decode(std::span(bytes).first(cut)).error(), "unexpected end of input") << cut;
}

std::vector<std::uint8_t> frontier_bytes(const std::vector<std::string>& parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) {
        const auto b = unhex(p);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

TEST(Frontiers, ReadGivesTheSameTreeAsItsLeaves) {
    const SaplingHasher h;
    const std::string l = hex(leaf(1)), r = hex(leaf(2)), p1 = hex(leaf(3));
    // Only a left leaf: one leaf.
    auto f = CommitmentTreeFrontier::read(frontier_bytes({"01", l, "00", "00"}));
    ASSERT_TRUE(f.has_value()) << f.error();
    EXPECT_EQ(f->size(), 1u);
    Edge e = f->to_edge(h);
    EXPECT_EQ(e.entries[0], leaf(1));
    EXPECT_EQ(e.size(), 1u);
    // Both leaves: entry 1 is their parent.
    f = CommitmentTreeFrontier::read(frontier_bytes({"01", l, "01", r, "00"}));
    ASSERT_TRUE(f.has_value());
    e = f->to_edge(h);
    EXPECT_FALSE(e.entries[0].has_value());
    EXPECT_EQ(e.entries[1], h.combine(0, leaf(1), leaf(2)));
    EXPECT_EQ(e.size(), 2u);
    // A parent of height 1 and a left leaf: three leaves; trailing bytes are ignored.
    f = CommitmentTreeFrontier::read(frontier_bytes({"01", l, "00", "01", "01", p1, "ffff"}));
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->size(), 3u);
    EXPECT_EQ(f->parents.size(), 1u);
    EXPECT_EQ(f->to_edge(h).size(), 3u);
    // An empty frontier.
    f = CommitmentTreeFrontier::read(frontier_bytes({"00", "00", "00"}));
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->size(), 0u);
    EXPECT_EQ(f->to_edge(h), Edge());
}

TEST(Frontiers, MalformedInputIsRefusedWithItsReason) {
    const std::string l = hex(leaf(1));
    std::string many_absent = "fd0001"; // 256 parents, all absent
    for (int i = 0; i < 256; ++i)
        many_absent += "00";
    std::string present_at_31 = "20";
    for (int i = 0; i < 31; ++i)
        present_at_31 += "00";
    present_at_31 += "01" + l;
    const struct {
        const char* name;
        std::vector<std::string> parts;
        std::string error;
    } cases[] = {
        {"first tag 2", {"02"}, "non-canonical Option"},
        {"parent tag 7", {"01", l, "00", "01", "07"}, "non-canonical Option"},
        {"nothing", {}, "unexpected end of input"},
        {"short left leaf", {"01", l.substr(0, 40)}, "unexpected end of input"},
        {"no count", {"01", l, "00"}, "unexpected end of input"},
        {"missing parents", {"00", "00", "03", "00"}, "unexpected end of input"},
        {"right without left", {"00", "01", l, "00"}, "malformed frontier"},
        {"count not in its shortest form", {"00", "00", "fd0100"}, "non-canonical CompactSize"},
        {"count of 2^25 + 1", {"00", "00", "fe01000002"}, "CompactSize too large"},
        {"parent of height 32", {"00", "00", present_at_31}, "malformed frontier"},
    };
    for (const auto& c : cases) {
        const auto f = CommitmentTreeFrontier::read(frontier_bytes(c.parts));
        ASSERT_FALSE(f.has_value()) << c.name;
        EXPECT_EQ(f.error(), c.error) << c.name;
    }
    // Absent parents above the tree are harmless.
    const auto f = CommitmentTreeFrontier::read(frontier_bytes({"00", "00", many_absent}));
    ASSERT_TRUE(f.has_value()) << f.error();
    EXPECT_EQ(f->size(), 0u);
}

TEST(Frontiers, HashReadTakesExactlyThirtyTwoBytes) {
    const auto bytes = frontier_bytes({hex(leaf(5)), "aa"});
    legacy::Reader r{bytes};
    const auto h = CommitmentTreeFrontier::hash_read(r);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(*h, leaf(5));
    EXPECT_EQ(r.remaining(), 1u);
    EXPECT_EQ(CommitmentTreeFrontier::hash_read(r).error(), "unexpected end of input");
    EXPECT_EQ(r.remaining(), 1u);
}

} // namespace
