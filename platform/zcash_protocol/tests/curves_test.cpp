// Fields and curves: arithmetic laws, encodings, and the published generator and hash-to-curve vectors.

#include "vectors.h"
#include "zcash_protocol/jubjub.h"
#include "zcash_protocol/pallas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace zcash_protocol;
using zcash_protocol::test::hex;
using zcash_protocol::test::load_vectors;
using zcash_protocol::test::random_element;
using zcash_protocol::test::unhex;
using zcash_protocol::test::unhex32;

namespace {

template <class F> class FieldLaws : public ::testing::Test {};
using AllFields = ::testing::Types<BlsScalar, JubjubScalar, PallasBase, PallasScalar>;
TYPED_TEST_SUITE(FieldLaws, AllFields);

TYPED_TEST(FieldLaws, RingLawsInversesAndRootsHoldOnRandomElements) {
    using F = TypeParam;
    std::mt19937_64 rng(7);
    F non_residue = F::from_u64(2);
    while (non_residue.legendre() != -1)
        non_residue = non_residue + F::one();
    for (int i = 0; i < 200; ++i) {
        const F a = random_element<F>(rng), b = random_element<F>(rng), c = random_element<F>(rng);
        EXPECT_EQ((a + b) * c, a * c + b * c);
        EXPECT_EQ(a - a, F::zero());
        EXPECT_EQ(a + (-a), F::zero());
        if (!a.is_zero()) {
            EXPECT_EQ(a * a.invert(), F::one());
        }
        const auto r = a.square().sqrt();
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(*r == a || *r == -a);
        // A non-square has no root, and every element is one or the other.
        if (!a.is_zero()) {
            EXPECT_FALSE((a.square() * non_residue).sqrt().has_value());
        }
        EXPECT_EQ(a.sqrt().has_value(), a.legendre() != -1);
        // Encodings round-trip and are canonical.
        EXPECT_EQ(F::from_bytes(a.to_bytes()), a);
    }
    EXPECT_EQ(F::zero().invert(), F::zero());
}

TYPED_TEST(FieldLaws, EncodingsAtOrAboveTheModulusAreRefused) {
    using F = TypeParam;
    Bytes32 m{};
    for (int i = 0; i < 32; ++i)
        m[i] = std::uint8_t(F::kModulus[i / 8] >> (8 * (i % 8)));
    EXPECT_FALSE(F::from_bytes(m).has_value());
    Bytes32 below = m;
    below[0] -= 1; // every modulus here is odd
    ASSERT_TRUE(F::from_bytes(below).has_value());
    EXPECT_EQ(*F::from_bytes(below) + F::one(), F::zero());
    Bytes32 all_ones;
    all_ones.fill(0xff);
    EXPECT_FALSE(F::from_bytes(all_ones).has_value());
    // 2^256 - 1 reduced equals its value modulo the prime: -1 + 2^256 mod m.
    const F two256 = F::from_u64(2).pow_vartime(Limbs{256, 0, 0, 0});
    EXPECT_EQ(F::from_bytes_reduced(all_ones), two256 - F::one());
}

TYPED_TEST(FieldLaws, BatchInversionMatchesSingleInversionsAndKeepsZeros) {
    using F = TypeParam;
    std::mt19937_64 rng(11);
    std::vector<F> values;
    for (int i = 0; i < 9; ++i)
        values.push_back(i % 4 == 1 ? F::zero() : random_element<F>(rng));
    std::vector<F> batch = values;
    batch_invert<F>(batch);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(batch[i], values[i].invert()) << i;
}

TEST(Jubjub, GeneratorsAreTheFindGroupHashesOfTheirDomains) {
    const auto row = load_vectors("sapling_generators").at(0);
    auto idx = [](std::uint32_t i) {
        return std::vector<std::uint8_t>{std::uint8_t(i), std::uint8_t(i >> 8), std::uint8_t(i >> 16),
                                         std::uint8_t(i >> 24)};
    };
    const std::vector<std::uint8_t> none, r{'r'}, v{'v'};
    const struct {
        const char* field;
        const char* domain;
        std::vector<std::uint8_t> message;
    } cases[] = {
        {"skb", "Zcash_G_", none},   {"pkb", "Zcash_H_", none},   {"npb", "Zcash_J_", none},
        {"wprb", "Zcash_PH", r},     {"vcvb", "Zcash_cv", v},     {"vcrb", "Zcash_cv", r},
        {"pb0", "Zcash_PH", idx(0)}, {"pb1", "Zcash_PH", idx(1)}, {"pb2", "Zcash_PH", idx(2)},
        {"pb3", "Zcash_PH", idx(3)},
    };
    for (const auto& c : cases) {
        const auto p = find_group_hash_jubjub(c.domain, c.message);
        ASSERT_TRUE(p.has_value()) << c.field;
        EXPECT_EQ(hex(p->to_bytes()), row.at(c.field).get<std::string>()) << c.field;
        EXPECT_TRUE(p->is_torsion_free()) << c.field;
        // The encoding decodes to the same point.
        const auto back = JubjubPoint::from_bytes(p->to_bytes());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, *p);
    }
}

TEST(Jubjub, GroupLawsHoldAndTheSubgroupOrderAnnihilates) {
    const auto g = *find_group_hash_jubjub("Zcash_G_", {});
    const auto h = *find_group_hash_jubjub("Zcash_H_", {});
    std::mt19937_64 rng(3);
    for (int i = 0; i < 20; ++i) {
        const auto a = random_element<JubjubScalar>(rng), b = random_element<JubjubScalar>(rng);
        EXPECT_EQ(g.mul(a) + g.mul(b), g.mul(a + b));
        EXPECT_EQ(g.mul(a).mul(b), g.mul(a * b));
        EXPECT_EQ(g.mul(a) + h, h + g.mul(a));
        EXPECT_EQ(g.mul(a).dbl(), g.mul(a) + g.mul(a));
        EXPECT_EQ(g.mul(a) + g.mul(a).to_niels(), g.mul(a).dbl());
    }
    EXPECT_TRUE((g - g).is_identity());
    EXPECT_TRUE(g.mul(JubjubScalar::zero()).is_identity());
    // The points of order 2 and 4 are small-order and not in the subgroup.
    const auto two_torsion = JubjubPoint(JubjubAffine{JubjubBase::zero(), -JubjubBase::one()});
    EXPECT_TRUE(two_torsion.is_small_order());
    EXPECT_FALSE(two_torsion.is_torsion_free());
    EXPECT_TRUE((two_torsion + two_torsion).is_identity());
}

TEST(Jubjub, DecodingRefusesOffCurveAndOutOfRangeEncodings) {
    // The identity decodes; of small v values some have no point, and every one that decodes is on the curve.
    Bytes32 one{};
    one[0] = 1;
    ASSERT_TRUE(JubjubPoint::from_bytes(one).has_value());
    EXPECT_TRUE(JubjubPoint::from_bytes(one)->is_identity());
    Bytes32 modulus_v{};
    for (int i = 0; i < 32; ++i)
        modulus_v[i] = std::uint8_t(JubjubBase::kModulus[i / 8] >> (8 * (i % 8)));
    EXPECT_FALSE(JubjubAffine::from_bytes(modulus_v).has_value());
    int refused = 0;
    for (std::uint8_t v = 2; v < 40; ++v) {
        Bytes32 enc{};
        enc[0] = v;
        const auto p = JubjubAffine::from_bytes(enc);
        if (!p) {
            ++refused;
            continue;
        }
        const auto u2 = p->u.square(), v2 = p->v.square();
        EXPECT_EQ(-u2 + v2, JubjubBase::one() + JubjubPoint::d() * u2 * v2);
    }
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 38);
}

TEST(Jubjub, BatchNormalisationMatchesOneByOne) {
    const auto g = *find_group_hash_jubjub("Zcash_G_", {});
    std::vector<JubjubPoint> points;
    for (std::uint64_t k = 0; k < 6; ++k)
        points.push_back(g.mul(JubjubScalar::from_u64(k * 1000 + 1)) + g.mul(JubjubScalar::from_u64(k)));
    const auto affine = batch_normalize(points);
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(affine[i], points[i].to_affine());
}

TEST(Pallas, GeneratorsAreTheGroupHashesOfTheirDomains) {
    const auto row = load_vectors("orchard_generators").at(0);
    auto q = [](const char* d) {
        return group_hash_pallas("z.cash:SinsemillaQ",
                                 std::span(reinterpret_cast<const std::uint8_t*>(d), std::strlen(d)));
    };
    const std::uint8_t g[] = {'G'}, k[] = {'K'}, v[] = {'v'}, r[] = {'r'};
    const struct {
        const char* field;
        PallasPoint point;
    } cases[] = {
        {"skb", group_hash_pallas("z.cash:Orchard", g)},
        {"nkb", group_hash_pallas("z.cash:Orchard", k)},
        {"vcvb", group_hash_pallas("z.cash:Orchard-cv", v)},
        {"vcrb", group_hash_pallas("z.cash:Orchard-cv", r)},
        {"cmb", group_hash_pallas("z.cash:Orchard-NoteCommit-r", {})},
        {"cmq", q("z.cash:Orchard-NoteCommit-M")},
        {"ivkb", group_hash_pallas("z.cash:Orchard-CommitIvk-r", {})},
        {"ivkq", q("z.cash:Orchard-CommitIvk-M")},
        {"mcq", q("z.cash:Orchard-MerkleCRH")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(c.point.to_bytes()), row.at(c.field).get<std::string>()) << c.field;
        const auto back = PallasPoint::from_bytes(c.point.to_bytes());
        ASSERT_TRUE(back.has_value()) << c.field;
        EXPECT_EQ(*back, c.point);
    }
}

TEST(Pallas, GroupHashMatchesThePublishedCases) {
    for (const auto& row : load_vectors("orchard_group_hash")) {
        const auto domain = unhex(row.at("domain").get<std::string>());
        const auto msg = unhex(row.at("msg").get<std::string>());
        const auto p = group_hash_pallas(std::string(domain.begin(), domain.end()), msg);
        EXPECT_EQ(hex(p.to_bytes()), row.at("point").get<std::string>());
    }
}

TEST(Pallas, TheSwuMapOntoTheIsogenousCurveMatchesThePublishedCases) {
    for (const auto& row : load_vectors("orchard_map_to_curve")) {
        const auto u = PallasBase::from_bytes(unhex32(row.at("u").get<std::string>()));
        ASSERT_TRUE(u.has_value());
        const auto iso = map_to_iso_curve<PallasCurve>(*u);
        EXPECT_EQ(hex(iso.to_bytes()), row.at("point").get<std::string>());
        // On y^2 = x^3 + a'x + 1265, and the isogeny lands on Pallas.
        const auto a = PallasBase::from_hex(PallasCurve::iso_a);
        EXPECT_EQ(iso.y.square(), (iso.x.square() + a) * iso.x + PallasBase::from_u64(1265));
        const auto p = map_to_curve_pallas(*u).to_affine();
        EXPECT_EQ(p.y.square(), p.x.square() * p.x + PallasBase::from_u64(5));
    }
}

template <class P> void check_group_laws(const P& g) {
    using S = typename P::Scalar;
    std::mt19937_64 rng(5);
    for (int i = 0; i < 20; ++i) {
        const S a = random_element<S>(rng), b = random_element<S>(rng);
        EXPECT_EQ(g.mul(a) + g.mul(b), g.mul(a + b));
        EXPECT_EQ(g.mul(a).mul(b), g.mul(a * b));
        EXPECT_EQ(g.mul(a) + P(), g.mul(a));
        EXPECT_TRUE((g.mul(a) - g.mul(a)).is_identity());
        // Mixed addition agrees with full addition, also for doubling and for the identity on the left.
        const auto q = g.mul(b).to_affine();
        EXPECT_EQ(g.mul(a) + q, g.mul(a) + P(q));
        EXPECT_EQ(P(q) + q, P(q).dbl());
        EXPECT_EQ(P() + q, P(q));
        EXPECT_TRUE((-P(q) + q).is_identity());
        EXPECT_EQ(g.mul(a) + typename P::Affine{}, g.mul(a));
    }
    // The group order annihilates: [order - 1]G = -G.
    EXPECT_EQ(g.mul(-S::one()), -g);
    EXPECT_TRUE(P().dbl().is_identity());
    EXPECT_EQ(P::from_bytes(P().to_bytes()), P());
}

TEST(Pallas, GroupLawsHoldOnBothCurvesOfTheCycle) {
    const std::uint8_t m[] = {'x'};
    check_group_laws(group_hash_pallas("test", m));
    check_group_laws(group_hash<VestaCurve>("test", m));
}

TEST(Pallas, DecodingRefusesNonCanonicalEncodings) {
    Bytes32 sign_only{};
    sign_only[31] = 0x80; // x = 0 with the sign bit: no such point, the identity is all zeros
    EXPECT_FALSE(PallasPoint::from_bytes(sign_only).has_value());
    Bytes32 modulus{};
    for (int i = 0; i < 32; ++i)
        modulus[i] = std::uint8_t(PallasBase::kModulus[i / 8] >> (8 * (i % 8)));
    EXPECT_FALSE(PallasPoint::from_bytes(modulus).has_value());
    int refused = 0;
    for (std::uint8_t x = 1; x < 40; ++x) {
        Bytes32 enc{};
        enc[0] = x;
        const auto p = PallasAffine::from_bytes(enc);
        if (!p) {
            ++refused;
            continue;
        }
        EXPECT_EQ(p->y.square(), p->x.square() * p->x + PallasBase::from_u64(5));
    }
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 39);
}

TEST(Pallas, BatchNormalisationKeepsIdentities) {
    const std::uint8_t m[] = {'y'};
    const auto g = group_hash_pallas("test", m);
    const std::vector<PallasPoint> points{g, PallasPoint(), g.dbl(), g + g.dbl(), PallasPoint()};
    const auto affine = batch_normalize<PallasCurve>(points);
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(affine[i], points[i].to_affine()) << i;
    EXPECT_TRUE(affine[1].infinity);
}

// [k]P by plain double-and-add over all 256 bits, with full sums only: what the faster methods must match.
template <class P> P reference_mul(const P& p, const Bytes32& k) {
    P acc;
    for (int i = 255; i >= 0; --i) {
        acc = acc + acc;
        if ((k[i / 8] >> (i % 8)) & 1)
            acc = acc + p;
    }
    return acc;
}

template <class C> void check_multiplications_agree() {
    using P = SwPoint<C>;
    using S = typename C::Scalar;
    const std::uint8_t m[] = {'w'};
    const P g = group_hash<C>("test", m);
    const SwFixedBase<C> table(g);
    std::mt19937_64 rng(11);
    // Scalars whose windows are all zero, all fifteen, one nibble set at either end, beyond the group order
    // (every bit set), and random ones.
    std::vector<Bytes32> scalars;
    scalars.push_back(Bytes32{});
    Bytes32 ones;
    ones.fill(0xff);
    scalars.push_back(ones);
    Bytes32 low{}, high{}, alternate{};
    low[0] = 0x0f;
    high[31] = 0xf0;
    alternate.fill(0x5a);
    scalars.push_back(low);
    scalars.push_back(high);
    scalars.push_back(alternate);
    scalars.push_back((-S::one()).to_bytes());
    scalars.push_back(S::from_u64(16).to_bytes());
    for (int i = 0; i < 12; ++i)
        scalars.push_back(random_element<S>(rng).to_bytes());
    const P other = g.mul(random_element<S>(rng));
    for (const auto& k : scalars) {
        const P want = reference_mul(g, k);
        EXPECT_EQ(g.mul(k), want);
        EXPECT_EQ(table.mul(k).to_bytes(), want.to_bytes());
        EXPECT_EQ(other.mul(k), reference_mul(other, k));
        EXPECT_EQ(P().mul(k), P());
    }
    // The doubling formula against the sum of a point with itself, the identity included.
    P q = other;
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(q.dbl(), q + q);
        EXPECT_EQ(q.dbl().to_bytes(), (q + q).to_bytes());
        q = q + g;
    }
    EXPECT_TRUE(P().dbl().is_identity());
    EXPECT_EQ(table.point(), g);
}

TEST(Pallas, WindowedAndTableMultiplicationsAgreeWithDoubleAndAdd) {
    check_multiplications_agree<PallasCurve>();
    check_multiplications_agree<VestaCurve>();
}

} // namespace
