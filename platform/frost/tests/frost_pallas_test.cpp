// Re-randomised FROST over Pallas: key generation among n participants, signing by t of them, and the
// result checked as an Orchard spend authorisation signature under the randomised group key.

#include "frost/pallas_suite.h"
#include "zcash_protocol/reddsa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace frost;
using S = frost::PallasBlake2b;
namespace fc = frost::codec;

namespace {

struct Group {
    std::map<Identifier, dkg::Part1<S>> round1;
    std::map<Identifier, dkg::Part2<S>> round2;
    std::map<Identifier, KeyPackage<S>> keys;
    PublicKeyPackage<S> pub;
};

std::map<Identifier, dkg::Round1Package<S>> round1_for(const Group& g, Identifier self) {
    std::map<Identifier, dkg::Round1Package<S>> peers;
    for (const auto& [j, p] : g.round1)
        if (j != self) // each package crosses the wire in its byte form
            peers[j] = fc::round1_package_from_bytes<S>(fc::to_bytes(p.package));
    return peers;
}

std::map<Identifier, dkg::Round2Package<S>> round2_for(const Group& g, Identifier self) {
    std::map<Identifier, dkg::Round2Package<S>> peers;
    for (const auto& [j, p] : g.round2)
        if (j != self)
            peers[j] = fc::round2_package_from_bytes<S>(fc::to_bytes(p.packages.at(self)));
    return peers;
}

Group key_generation(std::uint16_t n, std::uint16_t t) {
    Group g;
    for (Identifier i = 1; i <= n; ++i)
        g.round1.emplace(i, dkg::part1<S>(i, n, t));
    for (Identifier i = 1; i <= n; ++i)
        g.round2.emplace(i, dkg::part2<S>(g.round1.at(i).secret, round1_for(g, i)));
    for (Identifier i = 1; i <= n; ++i) {
        const auto secret = fc::round2_secret_package_from_bytes<S>(fc::to_bytes(g.round2.at(i).secret));
        const auto out = dkg::part3<S>(secret, round1_for(g, i), round2_for(g, i));
        if (i > 1) {
            EXPECT_EQ(fc::to_bytes(out.public_package), fc::to_bytes(g.pub)) << "participant " << i;
        }
        g.pub = out.public_package;
        g.keys[i] = fc::key_package_from_bytes<S>(fc::to_bytes(out.key_package));
    }
    return g;
}

struct SigningRun {
    SigningPackage<S> package;
    std::map<Identifier, S::Scalar> shares;
    S::Scalar randomizer;
};

SigningRun sign_with(const Group& g, const std::vector<Identifier>& signers, const Bytes& message) {
    SigningRun run;
    run.package.message = message;
    std::map<Identifier, SigningNonces<S>> nonces;
    for (const Identifier i : signers) {
        nonces[i] = fc::signing_nonces_from_bytes<S>(fc::to_bytes(commit<S>(g.keys.at(i).signing_share)));
        run.package.commitments[i] = nonces[i].commitments;
    }
    const auto random = S::random_bytes32();
    run.randomizer = randomizer_generate<S>(run.package, random);
    const auto received = fc::signing_package_from_bytes<S>(fc::to_bytes(run.package));
    for (const Identifier i : signers)
        run.shares[i] = sign<S>(received, nonces.at(i), g.keys.at(i), run.randomizer);
    return run;
}

TEST(FrostPallas, ThresholdSignaturesVerifyAsRandomisedRedPallas) {
    struct Case {
        std::uint16_t n, t;
        std::vector<Identifier> signers;
    };
    const Case cases[] = {{3, 2, {1, 2}},    {3, 2, {1, 3}},    {3, 2, {2, 3}},         {3, 2, {1, 2, 3}},
                          {5, 3, {1, 3, 5}}, {5, 3, {2, 4, 5}}, {5, 3, {1, 2, 3, 4, 5}}};
    const Bytes message{'s', 'i', 'g', 'h', 'a', 's', 'h'};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t << " of " << c.n << ", " << c.signers.size() << " signers");
        Group g = key_generation(c.n, c.t);
        // The Orchard key must have an even y; every share follows the group key.
        g.pub = pallas::into_even_y(g.pub);
        for (auto& [i, k] : g.keys)
            k = pallas::into_even_y(k);
        ASSERT_TRUE(pallas::has_even_y(g.pub.group_key));
        for (const auto& [i, k] : g.keys)
            EXPECT_EQ(k.verifying_share, g.pub.verifying_shares.at(i));

        const SigningRun run = sign_with(g, c.signers, message);
        const auto sig = aggregate<S>(run.package, run.shares, g.pub, run.randomizer);
        const auto rk = randomize_key<S>(g.pub.group_key, run.randomizer);
        EXPECT_TRUE(verify<S>(sig, rk, message));
        EXPECT_FALSE(verify<S>(sig, g.pub.group_key, message));
        const auto bytes = pallas::to_redpallas(sig);
        const auto rk_bytes = rk.to_bytes();
        EXPECT_TRUE(
            zcash_protocol::redpallas::verify(zcash_protocol::SigKind::SpendAuth, rk_bytes, message, bytes));
        // The randomised key is the one RedPallas itself derives from the group key and the randomizer.
        EXPECT_EQ(zcash_protocol::redpallas::randomize_verification_key(
                      zcash_protocol::SigKind::SpendAuth, g.pub.group_key.to_bytes(), run.randomizer),
                  rk_bytes);
        EXPECT_FALSE(zcash_protocol::redpallas::verify(zcash_protocol::SigKind::SpendAuth,
                                                       g.pub.group_key.to_bytes(), message, bytes));
    }
}

TEST(FrostPallas, TooFewSignersAreRefused) {
    const Group g = key_generation(3, 2);
    SigningPackage<S> package;
    package.message = {1};
    const auto nonces = commit<S>(g.keys.at(1).signing_share);
    package.commitments[1] = nonces.commitments;
    EXPECT_THROW(sign<S>(package, nonces, g.keys.at(1)), Error);
}

TEST(FrostPallas, ABadSignatureShareIsNamed) {
    const Group g = key_generation(5, 3);
    const Bytes message{7, 7, 7};
    SigningRun run = sign_with(g, {1, 2, 4}, message);
    run.shares[2] = run.shares[2] + S::Scalar::one();
    try {
        aggregate<S>(run.package, run.shares, g.pub, run.randomizer);
        FAIL() << "a wrong share was aggregated";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Invalid signature share");
        EXPECT_EQ(e.culprit, Identifier(2));
    }
    // A share made for another randomizer is as wrong as a tampered one.
    SigningRun other = sign_with(g, {1, 2, 4}, message);
    SigningRun mixed = other;
    mixed.shares[4] = run.shares[4];
    EXPECT_THROW(aggregate<S>(mixed.package, mixed.shares, g.pub, mixed.randomizer), Error);
}

TEST(FrostPallas, KeyGenerationRefusesForgedPackages) {
    Group g;
    for (Identifier i = 1; i <= 3; ++i)
        g.round1.emplace(i, dkg::part1<S>(i, 3, 2));
    const auto expect_culprit = [](auto&& call, Identifier culprit, const char* text) {
        try {
            call();
            ADD_FAILURE() << "accepted: " << text;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), text);
            EXPECT_EQ(e.culprit, culprit);
        }
    };
    {
        // A commitment to another secret under participant 2's proof.
        auto peers = round1_for(g, 1);
        peers[2].commitment[0] = peers[2].commitment[0] + S::generator();
        expect_culprit([&] { dkg::part2<S>(g.round1.at(1).secret, peers); }, 2,
                       "The proof of knowledge is not valid");
    }
    {
        // Participant 3 replays participant 2's package as its own: the proof is bound to the sender.
        auto peers = round1_for(g, 1);
        peers[3] = peers[2];
        expect_culprit([&] { dkg::part2<S>(g.round1.at(1).secret, peers); }, 3,
                       "The proof of knowledge is not valid");
    }
    {
        auto peers = round1_for(g, 1);
        peers[2].commitment.push_back(S::generator());
        expect_culprit([&] { dkg::part2<S>(g.round1.at(1).secret, peers); }, 2,
                       "Incorrect number of commitments");
    }
    for (Identifier i = 1; i <= 3; ++i)
        g.round2.emplace(i, dkg::part2<S>(g.round1.at(i).secret, round1_for(g, i)));
    {
        // A share that does not lie on the sender's committed polynomial.
        auto shares = round2_for(g, 1);
        shares[3].signing_share = shares[3].signing_share + S::Scalar::one();
        expect_culprit([&] { dkg::part3<S>(g.round2.at(1).secret, round1_for(g, 1), shares); }, 3,
                       "Invalid secret share");
    }
    EXPECT_THROW(dkg::part1<S>(4, 3, 2), Error);
    EXPECT_THROW(dkg::part1<S>(1, 3, 1), Error);
    EXPECT_THROW(dkg::part1<S>(1, 3, 4), Error);
}

Bytes unhex(const std::string& h) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(std::uint8_t(std::stoul(h.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(FrostPallas, ByteForm) {
    EXPECT_EQ(S::suite_id, 0xffbdabd2u);
    const Group g = key_generation(3, 2);
    const Bytes r2 = fc::to_bytes(g.round2.at(1).packages.at(2));
    ASSERT_EQ(r2.size(), 37u);
    EXPECT_EQ(Bytes(r2.begin(), r2.begin() + 5), unhex("00ffbdabd2"));
    // Identifier, signing share, verifying share, group key, then the minimum as one LEB128 byte.
    const Bytes key = fc::to_bytes(g.keys.at(3));
    EXPECT_EQ(key.size(), 5u + 4 * 32 + 1);
    EXPECT_EQ(Bytes(key.begin() + 5, key.begin() + 7), unhex("0300"));
    EXPECT_EQ(key.back(), 2);
    // Count, then per entry identifier and share, then the group key.
    EXPECT_EQ(fc::to_bytes(g.pub).size(), 5u + 1 + 3 * 64 + 32);
    // Two commitments, then the proof as a byte string of 64.
    const Bytes r1 = fc::to_bytes(g.round1.at(1).package);
    ASSERT_EQ(r1.size(), 5u + 1 + 2 * 32 + 1 + 64);
    EXPECT_EQ(r1[5], 2);
    EXPECT_EQ(r1[5 + 1 + 64], 64);

    const auto refused = [](auto&& decode, const Bytes& bytes, const char* what) {
        try {
            decode(bytes);
            ADD_FAILURE() << "decoded: " << what;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Error deserializing value.") << what;
        }
    };
    const auto r1_decode = [](const Bytes& b) { return fc::round1_package_from_bytes<S>(b); };
    const auto r2_decode = [](const Bytes& b) { return fc::round2_package_from_bytes<S>(b); };
    const auto key_decode = [](const Bytes& b) { return fc::key_package_from_bytes<S>(b); };
    const auto pub_decode = [](const Bytes& b) { return fc::public_key_package_from_bytes<S>(b); };
    Bytes trailing = r2;
    trailing.push_back(0);
    refused(r2_decode, trailing, "trailing byte");
    refused(r2_decode, Bytes(r2.begin(), r2.end() - 1), "truncated");
    Bytes other_suite = r2;
    other_suite[4] ^= 1;
    refused(r2_decode, other_suite, "another ciphersuite");
    Bytes version = r2;
    version[0] = 1;
    refused(r2_decode, version, "another version");
    Bytes big = r2;
    std::fill(big.begin() + 5, big.end(), 0xff);
    refused(r2_decode, big, "share not below the order");
    Bytes huge_count = r1;
    huge_count.erase(huge_count.begin() + 5);
    huge_count.insert(huge_count.begin() + 5, {0xff, 0xff, 0xff, 0xff, 0x0f});
    refused(r1_decode, huge_count, "a count beyond the bytes left");
    Bytes identity = r1;
    std::fill(identity.begin() + 6, identity.begin() + 38, 0);
    refused(r1_decode, identity, "the identity as a commitment");
    Bytes zero_id = key;
    zero_id[5] = 0;
    refused(key_decode, zero_id, "identifier zero");
    Bytes wrong_share = key;
    wrong_share[7] ^= 1;
    refused(key_decode, wrong_share, "a signing share not matching its verifying share");
    Bytes repeated = fc::to_bytes(g.pub);
    std::copy(repeated.begin() + 6, repeated.begin() + 6 + 64, repeated.begin() + 6 + 64);
    refused(pub_decode, repeated, "a repeated identifier");
}

} // namespace
