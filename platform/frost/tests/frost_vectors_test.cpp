// The generic core under FROST(secp256k1, SHA-256) against the published RFC 9591 vectors (2 of 3,
// participants 1 and 3, message "test").

#include "secp256k1_suite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace frost;
using frost::test::Secp256k1Sha256;
using S = Secp256k1Sha256;

namespace {

Bytes unhex(const std::string& h) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(std::uint8_t(std::stoul(h.substr(i, 2), nullptr, 16)));
    return out;
}

std::string hex(std::span<const std::uint8_t> b) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (const auto x : b) {
        out += d[x >> 4];
        out += d[x & 15];
    }
    return out;
}

S::Scalar scalar(const std::string& h) {
    return S::deserialize_scalar(unhex(h)).value();
}

struct Signer {
    Identifier id;
    const char* share;
    const char* hiding_randomness;
    const char* binding_randomness;
    const char* hiding_nonce;
    const char* binding_nonce;
    const char* hiding_commitment;
    const char* binding_commitment;
    const char* binding_factor_input;
    const char* binding_factor;
    const char* sig_share;
};

const char* kGroupSecret = "0d004150d27c3bf2a42f312683d35fac7394b1e9e318249c1bfe7f0795a83114";
const char* kGroupPublic = "02f37c34b66ced1fb51c34a90bdae006901f10625cc06c4f64663b0eae87d87b4f";
const char* kCoefficient = "fbf85eadae3058ea14f19148bb72b45e4399c0b16028acaf0395c9b03c823579";
const char* kShares[] = {"08f89ffe80ac94dcb920c26f3f46140bfc7f95b493f8310f5fc1ea2b01f4254c",
                         "04f0feac2edcedc6ce1253b7fab8c86b856a797f44d83d82a385554e6e401984",
                         "00e95d59dd0d46b0e303e500b62b7ccb0e555d49f5b849f5e748c071da8c0dbc"};
const char* kSignature =
    "0205b6d04d3774c8929413e3c76024d54149c372d57aae62574ed74319b5ea14d0c65dde8492a7471437e6c2fe3da49b"
    "90d23f642b5c6dbe7e36089f096dd97324";

const Signer kSigners[] = {
    {1, "08f89ffe80ac94dcb920c26f3f46140bfc7f95b493f8310f5fc1ea2b01f4254c",
     "7ea5ed09af19f6ff21040c07ec2d2adbd35b759da5a401d4c99dd26b82391cb2",
     "47acab018f116020c10cb9b9abdc7ac10aae1b48ca6e36dc15acb6ec9be5cdc5",
     "841d3a6450d7580b4da83c8e618414d0f024391f2aeb511d7579224420aa81f0",
     "8d2624f532af631377f33cf44b5ac5f849067cae2eacb88680a31e77c79b5a80",
     "03c699af97d26bb4d3f05232ec5e1938c12f1e6ae97643c8f8f11c9820303f1904",
     "02fa2aaccd51b948c9dc1a325d77226e98a5a3fe65fe9ba213761a60123040a45e",
     "02f37c34b66ced1fb51c34a90bdae006901f10625cc06c4f64663b0eae87d87b4fff9b5210ffbb3c07a73a7c8935be4a8c62cf0"
     "15f6cf7"
     "ade6efac09a6513540fc3f5a816aaebc2114a811a415d7a55db7c5cbc1cf27183e79dd9def941b5d48010000000000000000000"
     "000000000"
     "000000000000000000000000000000000001",
     "3e08fe561e075c653cbfd46908a10e7637c70c74f0a77d5fd45d1a750c739ec6",
     "c4fce1775a1e141fb579944166eab0d65eefe7b98d480a569bbbfcb14f91c197"},
    {3, "00e95d59dd0d46b0e303e500b62b7ccb0e555d49f5b849f5e748c071da8c0dbc",
     "e6cc56ccbd0502b3f6f831d91e2ebd01c4de0479e0191b66895a4ffd9b68d544",
     "7203d55eb82a5ca0d7d83674541ab55f6e76f1b85391d2c13706a89a064fd5b9",
     "2b19b13f193f4ce83a399362a90cdc1e0ddcd83e57089a7af0bdca71d47869b2",
     "7a443bde83dc63ef52dda354005225ba0e553243402a4705ce28ffaafe0f5b98",
     "03077507ba327fc074d2793955ef3410ee3f03b82b4cdc2370f71d865beb926ef6",
     "02ad53031ddfbbacfc5fbda3d3b0c2445c8e3e99cbc4ca2db2aa283fa68525b135",
     "02f37c34b66ced1fb51c34a90bdae006901f10625cc06c4f64663b0eae87d87b4fff9b5210ffbb3c07a73a7c8935be4a8c62cf0"
     "15f6cf7"
     "ade6efac09a6513540fc3f5a816aaebc2114a811a415d7a55db7c5cbc1cf27183e79dd9def941b5d48010000000000000000000"
     "000000000"
     "000000000000000000000000000000000003",
     "93f79041bb3fd266105be251adaeb5fd7f8b104fb554a4ba9a0becea48ddbfd7",
     "0160fd0d388932f4826d2ebcd6b9eaba734f7c71cf25b4279a4ca2581e47b18d"},
};

TEST(FrostVectors, DealerSharesAndGroupKey) {
    const std::vector<S::Scalar> others{scalar(kCoefficient)};
    const auto out = trusted_dealer_keygen<S>(scalar(kGroupSecret), others, 3, 2);
    EXPECT_EQ(hex(S::serialize_element(out.public_package.group_key)), kGroupPublic);
    ASSERT_EQ(out.key_packages.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out.key_packages[i].identifier, Identifier(i + 1));
        EXPECT_EQ(hex(S::serialize_scalar(out.key_packages[i].signing_share)), kShares[i]);
        EXPECT_TRUE(
            vss_verify<S>(Identifier(i + 1), out.key_packages[i].signing_share,
                          vss_commit<S>(std::vector<S::Scalar>{scalar(kGroupSecret), scalar(kCoefficient)})));
    }
}

TEST(FrostVectors, NoncesBindingFactorsSharesAndSignature) {
    const Bytes message = unhex("74657374");
    const auto group_key = S::deserialize_element(unhex(kGroupPublic)).value();
    SigningPackage<S> package;
    package.message = message;
    std::map<Identifier, SigningNonces<S>> nonces;
    for (const auto& signer : kSigners) {
        const auto share = scalar(signer.share);
        const Bytes hr = unhex(signer.hiding_randomness), br = unhex(signer.binding_randomness);
        const auto hiding = nonce_generate<S>(std::span<const std::uint8_t, 32>(hr.data(), 32), share);
        const auto binding = nonce_generate<S>(std::span<const std::uint8_t, 32>(br.data(), 32), share);
        EXPECT_EQ(hex(S::serialize_scalar(hiding)), signer.hiding_nonce) << signer.id;
        EXPECT_EQ(hex(S::serialize_scalar(binding)), signer.binding_nonce) << signer.id;
        SigningCommitments<S> c{S::mul(S::generator(), hiding), S::mul(S::generator(), binding)};
        EXPECT_EQ(hex(S::serialize_element(c.hiding)), signer.hiding_commitment);
        EXPECT_EQ(hex(S::serialize_element(c.binding)), signer.binding_commitment);
        package.commitments[signer.id] = c;
        nonces[signer.id] = {hiding, binding, c};
    }
    const auto factors = compute_binding_factors<S>(group_key, package);
    Bytes prefix = binding_factor_prefix<S>(group_key, package);
    std::map<Identifier, S::Scalar> shares;
    PublicKeyPackage<S> pub{{}, group_key};
    for (const auto& signer : kSigners) {
        Bytes input = prefix;
        const Bytes id = S::serialize_scalar(S::Scalar::from_u64(signer.id));
        input.insert(input.end(), id.begin(), id.end());
        EXPECT_EQ(hex(input), signer.binding_factor_input);
        EXPECT_EQ(hex(S::serialize_scalar(factors.at(signer.id))), signer.binding_factor);
        const auto share = scalar(signer.share);
        const KeyPackage<S> key{signer.id, share, S::mul(S::generator(), share), group_key, 2};
        pub.verifying_shares[signer.id] = key.verifying_share;
        const auto sig_share = sign<S>(package, nonces.at(signer.id), key);
        EXPECT_EQ(hex(S::serialize_scalar(sig_share)), signer.sig_share);
        shares[signer.id] = sig_share;
    }
    const auto sig = aggregate<S>(package, shares, pub);
    Bytes encoded = S::serialize_element(sig.R);
    const Bytes z = S::serialize_scalar(sig.z);
    encoded.insert(encoded.end(), z.begin(), z.end());
    EXPECT_EQ(hex(encoded), kSignature);
    EXPECT_TRUE(verify<S>(sig, group_key, message));
    EXPECT_FALSE(verify<S>(sig, group_key, unhex("74657375")));
}

// The two-round key generation in this suite too: any two of three sign under the group key.
TEST(FrostVectors, KeyGenerationInTheSecondSuite) {
    std::map<Identifier, dkg::Part1<S>> round1;
    for (Identifier i = 1; i <= 3; ++i)
        round1.emplace(i, dkg::part1<S>(i, 3, 2));
    std::map<Identifier, dkg::Part2<S>> round2;
    for (Identifier i = 1; i <= 3; ++i) {
        std::map<Identifier, dkg::Round1Package<S>> peers;
        for (const auto& [j, p] : round1)
            if (j != i)
                peers[j] = p.package;
        round2.emplace(i, dkg::part2<S>(round1.at(i).secret, peers));
    }
    std::map<Identifier, KeyPackage<S>> keys;
    PublicKeyPackage<S> pub;
    for (Identifier i = 1; i <= 3; ++i) {
        std::map<Identifier, dkg::Round1Package<S>> peers1;
        std::map<Identifier, dkg::Round2Package<S>> peers2;
        for (Identifier j = 1; j <= 3; ++j)
            if (j != i) {
                peers1[j] = round1.at(j).package;
                peers2[j] = round2.at(j).packages.at(i);
            }
        const auto out = dkg::part3<S>(round2.at(i).secret, peers1, peers2);
        keys[i] = out.key_package;
        if (i > 1) {
            EXPECT_EQ(out.public_package.group_key, pub.group_key);
        }
        pub = out.public_package;
    }
    SigningPackage<S> package;
    package.message = unhex("74657374");
    std::map<Identifier, SigningNonces<S>> nonces;
    for (const Identifier i : {Identifier(2), Identifier(3)}) {
        nonces[i] = commit<S>(keys.at(i).signing_share);
        package.commitments[i] = nonces[i].commitments;
    }
    std::map<Identifier, S::Scalar> shares;
    for (const Identifier i : {Identifier(2), Identifier(3)})
        shares[i] = sign<S>(package, nonces.at(i), keys.at(i));
    EXPECT_TRUE(verify<S>(aggregate<S>(package, shares, pub), pub.group_key, package.message));
}

} // namespace
