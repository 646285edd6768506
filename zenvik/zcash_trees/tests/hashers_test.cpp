// The commitment-tree hashers: empty leaves and roots, agreement with the plain Pedersen and Sinsemilla
// hashes, the generator table, and whole layers in parallel.

#include "zcash_trees/orchard.h"
#include "zcash_trees/sapling.h"

#include "vectors.h"
#include "zcash_protocol/pedersen.h"
#include "zcash_protocol/sinsemilla.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <random>

using namespace zcash_trees::ruze;
using zcash_protocol::test::hex;
using zcash_protocol::test::load_vectors;
using zcash_protocol::test::unhex32;

namespace {

// A random canonical element of the hasher's field.
template <class F> Hash random_hash(std::mt19937_64& rng) {
    return zcash_protocol::test::random_element<F>(rng).to_bytes();
}

zcash_protocol::Bits merkle_bits(std::size_t level_bits, std::uint8_t level, const Hash& l, const Hash& r) {
    auto m = zcash_protocol::bits_le(level, level_bits);
    zcash_protocol::append(m, zcash_protocol::bits_le(l, 255));
    zcash_protocol::append(m, zcash_protocol::bits_le(r, 255));
    return m;
}

TEST(TreeHashers, EmptyLeavesAndEmptyRootsAreThePublishedOnes) {
    Hash sapling_empty{}, orchard_empty{};
    sapling_empty[0] = 1;
    orchard_empty[0] = 2;
    EXPECT_EQ(SaplingHasher().empty(), sapling_empty);
    EXPECT_EQ(OrchardHasher().empty(), orchard_empty);

    const OrchardHasher orchard;
    const auto roots = empty_roots(orchard);
    const auto published = load_vectors("orchard_empty_roots").at(0).at("empty_roots");
    ASSERT_EQ(published.size(), 33u);
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_EQ(hex(roots[i]), published[i].get<std::string>()) << i;
    EXPECT_EQ(hex(orchard.combine(31, roots[31], roots[31])), published[32].get<std::string>());
    EXPECT_EQ(roots[1], orchard.combine(0, orchard.empty(), orchard.empty()));

    // The root of the empty Sapling tree that block headers commit to before the first Sapling output.
    const SaplingHasher sapling;
    const auto sroots = empty_roots(sapling);
    EXPECT_EQ(sroots[0], sapling.empty());
    EXPECT_EQ(sroots[1], sapling.combine(0, sapling.empty(), sapling.empty()));
    EXPECT_EQ(hex(sapling.combine(31, sroots[31], sroots[31])),
              "fbc2f4300c01f0b7820d00e3347c8da4ee614674376cbc45359daa54f9b5493e");
}

TEST(TreeHashers, CombineIsThePlainMerkleHashOfTheLevelAndBothChildren) {
    std::mt19937_64 rng(21);
    const SaplingHasher sapling;
    const OrchardHasher orchard;
    for (const std::uint8_t level : {0, 1, 7, 25, 31}) {
        const Hash sl = random_hash<zcash_protocol::JubjubBase>(rng),
                   sr = random_hash<zcash_protocol::JubjubBase>(rng);
        EXPECT_EQ(sapling.combine(level, sl, sr),
                  zcash_protocol::pedersen_hash("Zcash_PH", merkle_bits(6, level, sl, sr)))
            << int(level);
        EXPECT_EQ(sapling::hash_combine(level, sl, sr), sapling.combine(level, sl, sr));
        const Hash ol = random_hash<zcash_protocol::PallasBase>(rng),
                   orr = random_hash<zcash_protocol::PallasBase>(rng);
        EXPECT_EQ(
            orchard.combine(level, ol, orr),
            zcash_protocol::sinsemilla_hash("z.cash:Orchard-MerkleCRH", merkle_bits(10, level, ol, orr)))
            << int(level);
    }
    // Bit 255 of a child is not part of the message.
    Hash high = sapling.empty();
    high[31] |= 0x80;
    EXPECT_EQ(sapling.combine(3, high, sapling.empty()),
              sapling.combine(3, sapling.empty(), sapling.empty()));
    EXPECT_THROW(sapling.combine(32, high, high), std::invalid_argument);
    EXPECT_THROW(orchard.combine(32, high, high), std::invalid_argument);
}

TEST(TreeHashers, TheGeneratorTableHoldsTheByteMultiplesOfEachWindow) {
    const auto& table = sapling::GENERATORS_EXP();
    ASSERT_EQ(table.size(), sapling::kGeneratorsExpSize);
    const struct {
        std::size_t j, i, b;
    } cases[] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 255}, {1, 5, 17}, {2, 31, 200}, {2, 31, 0}, {1, 30, 128}};
    for (const auto& c : cases) {
        // [b·256^i]·G_j as a little-endian scalar.
        zcash_protocol::Bytes32 k{};
        k[c.i] = std::uint8_t(c.b);
        const auto expected = zcash_protocol::pedersen_generator_ph(c.j + 1).mul(k);
        const auto entry = zcash_protocol::JubjubPoint() + table[c.j * 8192 + c.i * 256 + c.b];
        EXPECT_EQ(entry, expected) << c.j << " " << c.i << " " << c.b;
    }
}

template <class H, class F> void check_parallel_matches_sequential(const H& hasher) {
    std::mt19937_64 rng(99);
    std::vector<Hash> layer;
    for (int i = 0; i < 41; ++i) // odd: the last one is left over
        layer.push_back(random_hash<F>(rng));
    const std::size_t pairs = layer.size() / 2;
    std::vector<Hash> sequential;
    for (std::size_t k = 0; k < pairs; ++k)
        sequential.push_back(hasher.combine(9, layer[2 * k], layer[2 * k + 1]));
    std::vector<std::optional<Hash>> holes(layer.begin(), layer.end());
    holes[4].reset();
    holes[13].reset();
    holes[14].reset();
    for (const int threads : {1, 2, 5, 16}) {
        tbb::task_arena arena(threads);
        arena.execute([&] {
            EXPECT_EQ(hasher.parallel_combine(9, layer, pairs), sequential) << threads;
            const auto opt = hasher.parallel_combine_opt(9, holes, pairs);
            ASSERT_EQ(opt.size(), pairs);
            for (std::size_t k = 0; k < pairs; ++k) {
                if (k == 2 || k == 6 || k == 7)
                    EXPECT_FALSE(opt[k].has_value()) << k;
                else
                    EXPECT_EQ(opt[k], sequential[k]) << k;
            }
        });
    }
    // [A, B, C, absent] with two pairs gives [combine(A, B), absent].
    const std::vector<std::optional<Hash>> abc{layer[0], layer[1], layer[2], std::nullopt};
    const auto two = hasher.parallel_combine_opt(4, abc, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], hasher.combine(4, layer[0], layer[1]));
    EXPECT_FALSE(two[1].has_value());
    EXPECT_TRUE(hasher.parallel_combine(0, layer, 0).empty());
    // More pairs than the layer holds, or a level above the tree, are refused before anything is read.
    EXPECT_THROW(hasher.parallel_combine(0, layer, pairs + 1), std::invalid_argument);
    EXPECT_THROW(hasher.parallel_combine_opt(0, holes, pairs + 1), std::invalid_argument);
    EXPECT_THROW(hasher.parallel_combine(32, layer, 1), std::invalid_argument);
}

TEST(TreeHashers, ParallelLayersEqualSequentialCombinesForAnyThreadCount) {
    check_parallel_matches_sequential<SaplingHasher, zcash_protocol::JubjubBase>(SaplingHasher());
    check_parallel_matches_sequential<OrchardHasher, zcash_protocol::PallasBase>(OrchardHasher());
}

} // namespace
