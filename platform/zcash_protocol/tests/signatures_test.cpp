// RedJubjub on the published signatures and keys, RedPallas by the same laws (no published cases), and
// binding signatures over value commitments that balance.

#include "vectors.h"
#include "zcash_protocol/notes.h"
#include "zcash_protocol/reddsa.h"

#include <gtest/gtest.h>

#include <random>

using namespace zcash_protocol;
using zcash_protocol::test::hex;
using zcash_protocol::test::load_vectors;
using zcash_protocol::test::unhex;
using zcash_protocol::test::unhex32;

namespace {

std::string str(const zcash_protocol::test::Row& row, const char* field) {
    return row.at(field).get<std::string>();
}

TEST(RedJubjub, PublishedKeysAndSignaturesVerifyAndRandomise) {
    for (const auto& row : load_vectors("sapling_signatures")) {
        const auto sk = *JubjubScalar::from_bytes(unhex32(str(row, "sk")));
        const auto alpha = *JubjubScalar::from_bytes(unhex32(str(row, "alpha")));
        const auto vk = unhex32(str(row, "vk"));
        const auto m = unhex(str(row, "m"));
        EXPECT_EQ(hex(redjubjub::verification_key(SigKind::SpendAuth, sk)), str(row, "vk"));
        EXPECT_EQ(hex(redjubjub::randomize_signing_key(sk, alpha).to_bytes()), str(row, "rsk"));
        EXPECT_EQ(hex(redjubjub::randomize_verification_key(SigKind::SpendAuth, vk, alpha).value()), str(row, "rvk"));
        const auto rvk = unhex(str(row, "rvk"));
        const auto sig = unhex(str(row, "sig"));
        const auto rsig = unhex(str(row, "rsig"));
        EXPECT_TRUE(redjubjub::verify(SigKind::SpendAuth, vk, m, sig));
        EXPECT_TRUE(redjubjub::verify(SigKind::SpendAuth, rvk, m, rsig));
        // Each signature belongs to its own key, message and kind.
        EXPECT_FALSE(redjubjub::verify(SigKind::SpendAuth, rvk, m, sig));
        EXPECT_FALSE(redjubjub::verify(SigKind::SpendAuth, vk, m, rsig));
        EXPECT_FALSE(redjubjub::verify(SigKind::Binding, vk, m, sig));
        auto m2 = m;
        m2[0] ^= 1;
        EXPECT_FALSE(redjubjub::verify(SigKind::SpendAuth, vk, m2, sig));
        // A fresh signature under the randomised key verifies under the randomised verification key.
        const auto fresh = redjubjub::sign(SigKind::SpendAuth, redjubjub::randomize_signing_key(sk, alpha), m);
        EXPECT_TRUE(redjubjub::verify(SigKind::SpendAuth, rvk, m, fresh));
        EXPECT_FALSE(redjubjub::verify(SigKind::SpendAuth, vk, m, fresh));
    }
}

// One suite of laws for both curves: what must hold of any RedDSA instance.
template <class Scalar, class Api> void check_laws(std::mt19937_64& rng, std::uint64_t seed) {
    for (const auto kind : {SigKind::SpendAuth, SigKind::Binding}) {
        const Scalar sk = zcash_protocol::test::random_element<Scalar>(rng);
        const Scalar alpha = zcash_protocol::test::random_element<Scalar>(rng);
        std::vector<std::uint8_t> m(rng() % 100);
        for (auto& b : m)
            b = std::uint8_t(rng());
        const Bytes32 vk = Api::verification_key(kind, sk);
        const auto sig = Api::sign(kind, sk, m);
        ASSERT_TRUE(Api::verify(kind, vk, m, sig)) << "seed " << seed;
        // Signing twice gives two signatures (fresh randomness), both valid.
        const auto again = Api::sign(kind, sk, m);
        EXPECT_NE(sig, again);
        EXPECT_TRUE(Api::verify(kind, vk, m, again));
        const auto rvk = Api::randomize_verification_key(kind, vk, alpha);
        ASSERT_TRUE(rvk.has_value());
        EXPECT_EQ(*rvk, Api::verification_key(kind, Api::randomize_signing_key(sk, alpha)));
        EXPECT_TRUE(Api::verify(kind, *rvk, m, Api::sign(kind, Api::randomize_signing_key(sk, alpha), m)));
        EXPECT_FALSE(Api::verify(kind, *rvk, m, sig)) << "seed " << seed;
        // Any flipped bit of the signature or the key, any cut or extended input, is invalid.
        for (std::size_t i = 0; i < 64; i += 3) {
            auto f = sig;
            f[i] ^= std::uint8_t(1u << (i % 8));
            EXPECT_FALSE(Api::verify(kind, vk, m, f)) << i << " seed " << seed;
        }
        auto bad_vk = vk;
        bad_vk[1] ^= 4;
        EXPECT_FALSE(Api::verify(kind, bad_vk, m, sig));
        EXPECT_FALSE(Api::verify(kind, std::span(vk).first(31), m, sig));
        EXPECT_FALSE(Api::verify(kind, vk, m, std::span(sig).first(63)));
        std::vector<std::uint8_t> longer(sig.begin(), sig.end());
        longer.push_back(0);
        EXPECT_FALSE(Api::verify(kind, vk, m, longer));
        // S at or above the group order is refused even when R and the key are right.
        auto high = sig;
        std::fill(high.begin() + 32, high.end(), 0xff);
        EXPECT_FALSE(Api::verify(kind, vk, m, high));
    }
}

struct JubjubApi {
    static Bytes32 verification_key(SigKind k, const JubjubScalar& s) { return redjubjub::verification_key(k, s); }
    static JubjubScalar randomize_signing_key(const JubjubScalar& s, const JubjubScalar& a) {
        return redjubjub::randomize_signing_key(s, a);
    }
    static std::optional<Bytes32> randomize_verification_key(SigKind k, const Bytes32& vk, const JubjubScalar& a) {
        return redjubjub::randomize_verification_key(k, vk, a);
    }
    static Signature sign(SigKind k, const JubjubScalar& s, std::span<const std::uint8_t> m) {
        return redjubjub::sign(k, s, m);
    }
    static bool verify(SigKind k, std::span<const std::uint8_t> vk, std::span<const std::uint8_t> m,
                       std::span<const std::uint8_t> sig) {
        return redjubjub::verify(k, vk, m, sig);
    }
};

struct PallasApi {
    static Bytes32 verification_key(SigKind k, const PallasScalar& s) { return redpallas::verification_key(k, s); }
    static PallasScalar randomize_signing_key(const PallasScalar& s, const PallasScalar& a) {
        return redpallas::randomize_signing_key(s, a);
    }
    static std::optional<Bytes32> randomize_verification_key(SigKind k, const Bytes32& vk, const PallasScalar& a) {
        return redpallas::randomize_verification_key(k, vk, a);
    }
    static Signature sign(SigKind k, const PallasScalar& s, std::span<const std::uint8_t> m) {
        return redpallas::sign(k, s, m);
    }
    static bool verify(SigKind k, std::span<const std::uint8_t> vk, std::span<const std::uint8_t> m,
                       std::span<const std::uint8_t> sig) {
        return redpallas::verify(k, vk, m, sig);
    }
};

TEST(RedDsa, SignaturesOnBothCurvesObeyTheLaws) {
    std::mt19937_64 rng(std::random_device{}());
    const auto seed = rng();
    rng.seed(seed);
    for (int i = 0; i < 4; ++i) {
        check_laws<JubjubScalar, JubjubApi>(rng, seed);
        check_laws<PallasScalar, PallasApi>(rng, seed);
    }
}

TEST(RedDsa, ANonCanonicalEncodingOfRIsRefused) {
    // The Jubjub point (0, -1) also decodes from the encoding with the sign bit set, which is not its own.
    const JubjubScalar sk = JubjubScalar::from_u64(99);
    const std::vector<std::uint8_t> m = {1, 2, 3};
    const Bytes32 vk = redjubjub::verification_key(SigKind::SpendAuth, sk);
    auto sig = redjubjub::sign(SigKind::SpendAuth, sk, m);
    ASSERT_TRUE(redjubjub::verify(SigKind::SpendAuth, vk, m, sig));
    Bytes32 minus_one = (JubjubBase::zero() - JubjubBase::one()).to_bytes();
    minus_one[31] |= 0x80;
    ASSERT_TRUE(JubjubPoint::from_bytes(minus_one).has_value());
    std::copy(minus_one.begin(), minus_one.end(), sig.begin());
    EXPECT_FALSE(redjubjub::verify(SigKind::SpendAuth, vk, m, sig));
    EXPECT_FALSE(redjubjub::verify(SigKind::SpendAuth, minus_one, m, sig));
}

TEST(BindingSignatures, SignWithTheTrapdoorSumAndVerifyAgainstTheCommitments) {
    // Sapling: spends of 700 and 300, outputs of 650 and 250, a balance of 100 leaving the pool.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> spends = {{700, 5}, {300, 6}};
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> outputs = {{650, 7}, {250, 8}};
    std::vector<Bytes32> spend_cvs, output_cvs;
    JubjubScalar bsk = JubjubScalar::zero();
    for (const auto& [v, r] : spends) {
        spend_cvs.push_back(sapling_value_commitment(JubjubScalar::from_u64(v), JubjubScalar::from_u64(r)).to_bytes());
        bsk = bsk + JubjubScalar::from_u64(r);
    }
    for (const auto& [v, r] : outputs) {
        output_cvs.push_back(sapling_value_commitment(JubjubScalar::from_u64(v), JubjubScalar::from_u64(r)).to_bytes());
        bsk = bsk - JubjubScalar::from_u64(r);
    }
    const std::vector<std::uint8_t> sighash(32, 0xab);
    const auto bvk = sapling_binding_verification_key(spend_cvs, output_cvs, 100, false);
    ASSERT_TRUE(bvk.has_value());
    EXPECT_EQ(*bvk, redjubjub::verification_key(SigKind::Binding, bsk));
    EXPECT_TRUE(redjubjub::verify(SigKind::Binding, *bvk, sighash, redjubjub::sign(SigKind::Binding, bsk, sighash)));
    // A balance that does not match the commitments gives another key, under which nothing verifies.
    const auto wrong = sapling_binding_verification_key(spend_cvs, output_cvs, 101, false);
    EXPECT_FALSE(redjubjub::verify(SigKind::Binding, *wrong, sighash, redjubjub::sign(SigKind::Binding, bsk, sighash)));
    EXPECT_NE(*sapling_binding_verification_key(spend_cvs, output_cvs, 100, true), *bvk);
    Bytes32 junk{};
    junk.fill(0xff);
    EXPECT_FALSE(sapling_binding_verification_key(std::vector<Bytes32>{junk}, output_cvs, 0, false).has_value());

    // Orchard: net values of +400 and -450 with a balance of 50 flowing into the pool.
    std::vector<Bytes32> action_cvs;
    action_cvs.push_back(orchard_value_commitment(signed_value<PallasScalar>(400, false), PallasScalar::from_u64(9)).to_bytes());
    action_cvs.push_back(orchard_value_commitment(signed_value<PallasScalar>(450, true), PallasScalar::from_u64(10)).to_bytes());
    const PallasScalar obsk = PallasScalar::from_u64(19);
    const auto obvk = orchard_binding_verification_key(action_cvs, 50, true);
    ASSERT_TRUE(obvk.has_value());
    EXPECT_EQ(*obvk, redpallas::verification_key(SigKind::Binding, obsk));
    EXPECT_TRUE(redpallas::verify(SigKind::Binding, *obvk, sighash, redpallas::sign(SigKind::Binding, obsk, sighash)));
    EXPECT_NE(*orchard_binding_verification_key(action_cvs, 50, false), *obvk);
}

} // namespace
