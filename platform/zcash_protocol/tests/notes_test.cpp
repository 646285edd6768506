// Note commitments, nullifiers and value commitments against the published cases, and the forms no
// published case covers (recoverable notes, issued assets) by the properties they must have.

#include "vectors.h"
#include "zcash_protocol/notes.h"

#include <gtest/gtest.h>

#include <set>

using namespace zcash_protocol;
using zcash_protocol::test::hex;
using zcash_protocol::test::load_vectors;
using zcash_protocol::test::Row;
using zcash_protocol::test::unhex;
using zcash_protocol::test::unhex32;

namespace {

Diversifier diversifier(const std::string& h) {
    const auto v = unhex(h);
    Diversifier d{};
    EXPECT_EQ(v.size(), d.size()) << h;
    std::copy_n(v.begin(), std::min(v.size(), d.size()), d.begin());
    return d;
}

PallasBase pallas_base(const std::string& h) {
    const auto v = PallasBase::from_bytes(unhex32(h));
    EXPECT_TRUE(v.has_value()) << h;
    return v.value_or(PallasBase::zero());
}

OrchardNote orchard_note(const Row& row, const char* d, const char* pk_d, const char* v, const char* rho,
                         const char* rseed) {
    OrchardNote n;
    n.d = diversifier(row.at(d).get<std::string>());
    n.pk_d = unhex32(row.at(pk_d).get<std::string>());
    n.value = row.at(v).get<std::uint64_t>();
    n.rho = pallas_base(row.at(rho).get<std::string>());
    n.rseed = unhex32(row.at(rseed).get<std::string>());
    return n;
}

TEST(SaplingNotes, CommitmentsAndNullifiersMatchThePublishedNotes) {
    for (const auto& row : load_vectors("sapling_key_components")) {
        SaplingNote n;
        n.d = diversifier(row.at("default_d").get<std::string>());
        n.pk_d = unhex32(row.at("default_pk_d").get<std::string>());
        n.value = row.at("note_v").get<std::uint64_t>();
        n.lead_byte = 1;
        n.rseed = unhex32(row.at("note_r").get<std::string>());
        const auto cm = sapling_note_commitment(n);
        ASSERT_TRUE(cm.has_value());
        EXPECT_EQ(hex(*sapling_cmu(n)), row.at("note_cmu").get<std::string>());
        const auto nk = unhex32(row.at("nk").get<std::string>());
        EXPECT_EQ(hex(sapling_nullifier(nk, *cm, row.at("note_pos").get<std::uint64_t>())),
                  row.at("note_nf").get<std::string>());
        // The position enters the nullifier: the same note elsewhere in the tree is another nullifier.
        EXPECT_NE(hex(sapling_nullifier(nk, *cm, row.at("note_pos").get<std::uint64_t>() + 1)),
                  row.at("note_nf").get<std::string>());
    }
    for (const auto& row : load_vectors("sapling_note_encryption")) {
        SaplingNote n;
        n.d = diversifier(row.at("default_d").get<std::string>());
        n.pk_d = unhex32(row.at("default_pk_d").get<std::string>());
        n.value = row.at("v").get<std::uint64_t>();
        n.lead_byte = 1;
        n.rseed = unhex32(row.at("rcm").get<std::string>());
        EXPECT_EQ(hex(sapling_cmu(n).value_or(Bytes32{})), row.at("cmu").get<std::string>());
    }
}

TEST(SaplingNotes, InvalidTrapdoorsAndDiversifiersGiveNoCommitment) {
    SaplingNote n;
    n.d = diversifier("f19d9b797e39f337445839");
    ASSERT_TRUE(sapling_diversify_hash(n.d).has_value());
    n.lead_byte = 1;
    n.rseed.fill(0xff); // not below the subgroup order
    EXPECT_FALSE(sapling_cmu(n).has_value());
    n.lead_byte = 2; // any seed derives a trapdoor
    EXPECT_TRUE(sapling_cmu(n).has_value());
    for (std::uint8_t lead : {0, 3, 255}) {
        n.lead_byte = lead;
        EXPECT_FALSE(sapling_cmu(n).has_value()) << int(lead);
    }
    // About half of all diversifiers have no base; none of those gives a commitment.
    int without = 0;
    n.lead_byte = 2;
    for (int i = 0; i < 16; ++i) {
        n.d = Diversifier{};
        n.d[0] = std::uint8_t(i);
        if (!sapling_diversify_hash(n.d)) {
            ++without;
            EXPECT_FALSE(sapling_cmu(n).has_value()) << i;
        }
    }
    EXPECT_GT(without, 0);
}

TEST(SaplingNotes, SeedDerivedTrapdoorAndEphemeralKeyAreDistinctAndDeterministic) {
    Bytes32 seed{};
    seed[0] = 7;
    const auto rcm = sapling_rcm(2, seed);
    ASSERT_TRUE(rcm.has_value());
    EXPECT_EQ(*rcm, *sapling_rcm(2, seed));
    EXPECT_FALSE(*rcm == sapling_esk(seed));
    seed[31] = 1;
    EXPECT_FALSE(*rcm == *sapling_rcm(2, seed));
}

TEST(OrchardNotes, CommitmentsAndNullifiersMatchThePublishedNotes) {
    for (const auto& row : load_vectors("orchard_key_components")) {
        const auto n = orchard_note(row, "default_d", "default_pk_d", "note_v", "note_rho", "note_rseed");
        EXPECT_EQ(hex(orchard_cmx(n).value_or(Bytes32{})), row.at("note_cmx").get<std::string>());
        const auto nf = orchard_note_nullifier(n, pallas_base(row.at("nk").get<std::string>()));
        EXPECT_EQ(hex(nf.value_or(Bytes32{})), row.at("note_nf").get<std::string>());
    }
    for (const auto& row : load_vectors("orchard_note_encryption")) {
        const auto n = orchard_note(row, "default_d", "default_pk_d", "v", "rho", "rseed");
        EXPECT_EQ(hex(orchard_cmx(n).value_or(Bytes32{})), row.at("cmx").get<std::string>());
        EXPECT_EQ(hex(orchard_esk(n.rseed, n.rho).to_bytes()), row.at("esk").get<std::string>());
    }
}

TEST(OrchardNotes, TheRecoverableTrapdoorBindsEveryNoteField) {
    const auto row = load_vectors("orchard_key_components").at(0);
    OrchardNote n = orchard_note(row, "default_d", "default_pk_d", "note_v", "note_rho", "note_rseed");
    const Bytes32 g_d = orchard_diversify_hash(n.d).to_bytes();
    const PallasBase psi = orchard_psi(n.rseed, n.rho);
    n.lead_byte = 3;
    std::set<std::string> seen;
    auto rcm_of = [&](const OrchardNote& m, const Bytes32& g, const PallasBase& p) {
        return hex(orchard_rcm(m, g, p).value().to_bytes());
    };
    seen.insert(rcm_of(n, g_d, psi));
    {
        OrchardNote m = n;
        m.lead_byte = 2;
        seen.insert(rcm_of(m, g_d, psi));
    }
    {
        Bytes32 g = g_d;
        g[5] ^= 1;
        seen.insert(rcm_of(n, g, psi));
    }
    {
        OrchardNote m = n;
        m.pk_d[0] ^= 1;
        seen.insert(rcm_of(m, g_d, psi));
    }
    {
        OrchardNote m = n;
        m.value += 1;
        seen.insert(rcm_of(m, g_d, psi));
    }
    {
        OrchardNote m = n;
        m.rho = m.rho + PallasBase::one();
        seen.insert(rcm_of(m, g_d, psi));
    }
    seen.insert(rcm_of(n, g_d, psi + PallasBase::one()));
    EXPECT_EQ(seen.size(), 7u);
    // Lead byte 2 keeps the published commitment; 3 gives another one; other lead bytes none.
    EXPECT_EQ(hex(orchard_cmx(OrchardNote{n.d, n.pk_d, n.value, n.rho, n.rseed, 2, {}}).value()),
              row.at("note_cmx").get<std::string>());
    EXPECT_NE(hex(orchard_cmx(n).value()), row.at("note_cmx").get<std::string>());
    for (std::uint8_t lead : {0, 1, 4}) {
        n.lead_byte = lead;
        EXPECT_FALSE(orchard_cmx(n).has_value()) << int(lead);
    }
}

TEST(OrchardNotes, IssuedAssetNotesCommitToTheirAssetBase) {
    const auto row = load_vectors("orchard_key_components").at(1);
    OrchardNote n = orchard_note(row, "default_d", "default_pk_d", "note_v", "note_rho", "note_rseed");
    n.lead_byte = 3;
    const auto native = orchard_cmx(n);
    ASSERT_TRUE(native.has_value());
    const Bytes32 asset_a = group_hash_pallas("z.cash:test-asset", std::array<std::uint8_t, 1>{'a'}).to_bytes();
    const Bytes32 asset_b = group_hash_pallas("z.cash:test-asset", std::array<std::uint8_t, 1>{'b'}).to_bytes();
    n.asset_base = asset_a;
    const auto a = orchard_cmx(n);
    n.asset_base = asset_b;
    const auto b = orchard_cmx(n);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *native);
    EXPECT_NE(*a, *b);
    // The native base is written as no asset; bytes that are no point, and the identity, are refused.
    n.asset_base = orchard_native_asset_base().to_bytes();
    EXPECT_FALSE(orchard_cmx(n).has_value());
    n.asset_base = Bytes32{};
    EXPECT_FALSE(orchard_cmx(n).has_value());
    Bytes32 bad{};
    bad.fill(0xff);
    n.asset_base = bad;
    EXPECT_FALSE(orchard_cmx(n).has_value());
    EXPECT_FALSE(orchard_note_nullifier(n, PallasBase::one()).has_value());
}

TEST(ValueCommitments, AreHomomorphicInSignedValuesOnBothCurves) {
    struct Case {
        std::uint64_t magnitude;
        bool negative;
        std::uint64_t rcv;
    };
    // Values of either sign whose sum is 1,000 - 250 + 2^64 - 1 - (2^64 - 1) = 750.
    const std::vector<Case> cases = {
        {1000, false, 11}, {250, true, 22}, {~std::uint64_t(0), false, 33}, {~std::uint64_t(0), true, 44}};
    JubjubPoint sapling_sum;
    PallasPoint orchard_sum, asset_sum;
    const PallasPoint asset = group_hash_pallas("z.cash:test-asset", std::array<std::uint8_t, 1>{'a'});
    for (const auto& c : cases) {
        sapling_sum = sapling_sum + sapling_value_commitment(signed_value<JubjubScalar>(c.magnitude, c.negative),
                                                             JubjubScalar::from_u64(c.rcv));
        orchard_sum = orchard_sum + orchard_value_commitment(signed_value<PallasScalar>(c.magnitude, c.negative),
                                                             PallasScalar::from_u64(c.rcv));
        asset_sum = asset_sum + orchard_value_commitment(asset, signed_value<PallasScalar>(c.magnitude, c.negative),
                                                         PallasScalar::from_u64(c.rcv));
    }
    EXPECT_EQ(sapling_sum, sapling_value_commitment(JubjubScalar::from_u64(750), JubjubScalar::from_u64(110)));
    EXPECT_EQ(orchard_sum, orchard_value_commitment(PallasScalar::from_u64(750), PallasScalar::from_u64(110)));
    EXPECT_EQ(asset_sum, orchard_value_commitment(asset, PallasScalar::from_u64(750), PallasScalar::from_u64(110)));
    // Balanced values leave only the randomness: what binding signatures prove knowledge of.
    EXPECT_EQ(sapling_value_commitment(JubjubScalar::from_u64(5), JubjubScalar::from_u64(3)) +
                  sapling_value_commitment(signed_value<JubjubScalar>(5, true), JubjubScalar::from_u64(4)),
              sapling_value_commitment_randomness_base().mul(JubjubScalar::from_u64(7)));
    EXPECT_FALSE(orchard_sum == asset_sum);
    EXPECT_FALSE(sapling_value_commitment(JubjubScalar::from_u64(1), JubjubScalar::zero()) ==
                 sapling_value_commitment(JubjubScalar::from_u64(2), JubjubScalar::zero()));
}

} // namespace
