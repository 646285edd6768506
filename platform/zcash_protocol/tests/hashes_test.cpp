// Pedersen, Sinsemilla and Poseidon against the published cases, and the commitments built on them.

#include "vectors.h"
#include "zcash_protocol/pedersen.h"
#include "zcash_protocol/poseidon.h"
#include "zcash_protocol/sinsemilla.h"

#include <gtest/gtest.h>

using namespace zcash_protocol;
using zcash_protocol::test::hex;
using zcash_protocol::test::load_vectors;
using zcash_protocol::test::unhex;
using zcash_protocol::test::unhex32;

namespace {

PallasBase pallas(const std::string& h) {
    const auto v = PallasBase::from_bytes(unhex32(h));
    EXPECT_TRUE(v.has_value()) << h;
    return v.value_or(PallasBase::zero());
}

TEST(Poseidon, PermutationMatchesThePublishedStates) {
    for (const auto& row : load_vectors("orchard_poseidon")) {
        PoseidonState s{};
        for (int i = 0; i < 3; ++i)
            s[i] = pallas(row.at("initial_state")[i].get<std::string>());
        poseidon_permute(s);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(hex(s[i].to_bytes()), row.at("final_state")[i].get<std::string>()) << i;
    }
}

TEST(Poseidon, HashOfTwoElementsMatchesThePublishedCases) {
    for (const auto& row : load_vectors("orchard_poseidon_hash")) {
        const auto x = pallas(row.at("input")[0].get<std::string>());
        const auto y = pallas(row.at("input")[1].get<std::string>());
        EXPECT_EQ(hex(poseidon_hash(x, y).to_bytes()), row.at("output").get<std::string>());
    }
}

TEST(Sinsemilla, HashToPointAndHashMatchThePublishedCases) {
    for (const auto& row : load_vectors("orchard_sinsemilla")) {
        const auto d = unhex(row.at("domain").get<std::string>());
        const std::string domain(d.begin(), d.end());
        // The bits come as a list of numbers or as hex with one byte per bit.
        Bits msg;
        if (row.at("msg").is_string())
            msg = unhex(row.at("msg").get<std::string>());
        else
            for (const auto& b : row.at("msg"))
                msg.push_back(std::uint8_t(b.get<int>()));
        EXPECT_EQ(hex(sinsemilla_hash_to_point(domain, msg).to_bytes()), row.at("point").get<std::string>());
        EXPECT_EQ(hex(sinsemilla_hash(domain, msg)), row.at("hash").get<std::string>());
    }
}

// Every generator index read by the masked scan, against the same steps over the generators in their plain
// form: 1024 chunks in five messages.
TEST(Sinsemilla, EveryChunkReadsItsOwnGenerator) {
    const auto& s = sinsemilla_generators();
    ASSERT_EQ(s.size(), 1024u);
    const auto q = sinsemilla_q("test");
    for (std::size_t first = 0; first < 1024; first += kSinsemillaMaxChunks) {
        const std::size_t last = std::min<std::size_t>(1024, first + kSinsemillaMaxChunks);
        Bits message;
        PallasPoint want = q;
        for (std::size_t j = first; j < last; ++j) {
            for (std::size_t b = 0; b < kSinsemillaChunkBits; ++b)
                message.push_back(std::uint8_t((j >> b) & 1));
            want = (want + PallasPoint(s[j])) + want;
        }
        EXPECT_EQ(sinsemilla_hash_to_point_from(q, message), want) << first;
    }
}

TEST(Sinsemilla, MessagesLongerThanTheChunkLimitAreRefused) {
    EXPECT_NO_THROW(sinsemilla_hash("z.cash:test", Bits(2530, 1)));
    EXPECT_THROW(sinsemilla_hash("z.cash:test", Bits(2531, 1)), std::invalid_argument);
}

TEST(Sinsemilla, ShortCommitGivesTheIncomingViewingKeysOfThePublishedKeys) {
    for (const auto& row : load_vectors("orchard_key_components")) {
        const auto ak = unhex32(row.at("ak").get<std::string>());
        const auto nk = unhex32(row.at("nk").get<std::string>());
        Bits m = bits_le(ak, 255);
        append(m, bits_le(nk, 255));
        for (const auto& [rivk_field, ivk_field] :
             {std::pair{"rivk", "ivk"}, {"internal_rivk", "internal_ivk"}}) {
            const auto rivk = PallasScalar::from_bytes(unhex32(row.at(rivk_field).get<std::string>()));
            ASSERT_TRUE(rivk.has_value());
            EXPECT_EQ(hex(sinsemilla_short_commit("z.cash:Orchard-CommitIvk", *rivk, m).to_bytes()),
                      row.at(ivk_field).get<std::string>());
        }
    }
}

TEST(Pedersen, WindowedCommitmentGivesTheNoteCommitmentsOfThePublishedKeys) {
    for (const auto& row : load_vectors("sapling_key_components")) {
        const auto d = unhex(row.at("default_d").get<std::string>());
        const auto gd =
            group_hash_jubjub(std::array<std::uint8_t, 8>{'Z', 'c', 'a', 's', 'h', '_', 'g', 'd'}, d);
        ASSERT_TRUE(gd.has_value());
        const auto pkd = unhex32(row.at("default_pk_d").get<std::string>());
        const auto rcm = JubjubScalar::from_bytes(unhex32(row.at("note_r").get<std::string>()));
        ASSERT_TRUE(rcm.has_value());
        Bits s = bits_le(row.at("note_v").get<std::uint64_t>(), 64);
        append(s, bits_le(gd->to_bytes()));
        append(s, bits_le(pkd));
        const auto cm = windowed_pedersen_commit(*rcm, s);
        EXPECT_EQ(hex(cm.to_affine().u.to_bytes()), row.at("note_cmu").get<std::string>());
    }
}

TEST(Pedersen, SegmentsOf63ChunksUseSuccessiveGenerators) {
    // One chunk [1,0,0] encodes 2; a message of one full segment then that chunk is [<M1>]G1 + [2]G2.
    Bits m(189, 0);
    const JubjubScalar first = pedersen_segment_scalar(m, 0, 189);
    Bits m2 = m;
    append(m2, Bits{1, 0, 0});
    const auto expected =
        pedersen_generator_ph(1).mul(first) + pedersen_generator_ph(2).mul(JubjubScalar::from_u64(2));
    EXPECT_EQ(pedersen_hash_to_point("Zcash_PH", m2), expected);
    // The chunk [1,1,1] encodes -(1 + 1 + 2) = -4; padding completes the last chunk with zeros.
    EXPECT_EQ(pedersen_segment_scalar(Bits{1, 1, 1}, 0, 3), -JubjubScalar::from_u64(4));
    EXPECT_EQ(pedersen_hash_to_point("Zcash_PH", Bits{1}), pedersen_hash_to_point("Zcash_PH", Bits{1, 0, 0}));
    // Chunk k weighs 2^(4k): [0,0,0][0,0,0] -> 1 + 16.
    EXPECT_EQ(pedersen_segment_scalar(Bits(6, 0), 0, 6), JubjubScalar::from_u64(17));
    EXPECT_EQ(pedersen_generator_ph(3), pedersen_generator("Zcash_PH", 3));
}

TEST(Pedersen, ValueCommitmentsAreHomomorphic) {
    const auto a = homomorphic_pedersen_commit(JubjubScalar::from_u64(5), JubjubScalar::from_u64(11));
    const auto b = homomorphic_pedersen_commit(JubjubScalar::from_u64(7), JubjubScalar::from_u64(13));
    EXPECT_EQ(a + b, homomorphic_pedersen_commit(JubjubScalar::from_u64(12), JubjubScalar::from_u64(24)));
    EXPECT_FALSE(a == b);
}

} // namespace
