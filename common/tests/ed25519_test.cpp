#include "qvcommon/ed25519.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <gtest/gtest.h>

namespace {

using namespace qvcommon;

struct Rfc8032Case {
    const char* name;
    const char* secretKey;
    const char* publicKey;
    Bytes message;
    const char* signature;
};

Bytes sha512Of(std::string_view text) {
    const Hash512 h = sha512(view(text));
    return Bytes(h.begin(), h.end());
}

// RFC 8032 section 7.1, Ed25519 tests 1, 2, 3 and SHA(abc).
const Rfc8032Case kCases[] = {
    {"TEST 1",
     "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a",
     {},
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f"
     "0595bbe24655141438e7a100b"},
    {"TEST 2",
     "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c",
     {0x72},
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2ea"
     "eb4302aeeb00d291612bb0c00"},
    {"TEST 3",
     "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025",
     {0xaf, 0x82},
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e"
     "9716ed28dc027beceea1ec40a"},
    {"TEST SHA(abc)", "833fe62409237b9d62ec77587520911e9a759cec1d19755b7da901b96dca3d42",
     "ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf", sha512Of("abc"),
     "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7c66431e0303dca179"
     "c138ac17ad9bef1177331a704"},
};

TEST(Ed25519, Rfc8032Vectors) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const SecureBytes seed = toSecure(fromHex(c.secretKey));
        const ed25519::KeyPair pair = ed25519::keyPairFromSeed(seed);
        EXPECT_EQ(pair.privateKey, seed);
        EXPECT_EQ(pair.publicKey, fromHex(c.publicKey));
        EXPECT_EQ(ed25519::publicKeyFromSeed(seed), pair.publicKey);
        const Bytes sig = ed25519::sign(seed, c.message);
        EXPECT_EQ(sig, fromHex(c.signature));
        EXPECT_TRUE(ed25519::verify(pair.publicKey, c.message, sig));
    }
}

TEST(Ed25519, VerifyRejectsAlteredInput) {
    const auto& c = kCases[2];
    const Bytes pub = fromHex(c.publicKey);
    const Bytes sig = fromHex(c.signature);

    Bytes message = c.message;
    message[0] ^= 1;
    EXPECT_FALSE(ed25519::verify(pub, message, sig));
    Bytes badSig = sig;
    badSig[10] ^= 0x40;
    EXPECT_FALSE(ed25519::verify(pub, c.message, badSig));
    EXPECT_FALSE(ed25519::verify(fromHex(kCases[1].publicKey), c.message, sig));
    EXPECT_FALSE(ed25519::verify(pub, c.message, Bytes(sig.begin(), sig.end() - 1)));
    EXPECT_FALSE(ed25519::verify(Bytes(pub.begin(), pub.end() - 1), c.message, sig));
    EXPECT_FALSE(ed25519::verify(pub, c.message, Bytes(64, 0)));
}

TEST(Ed25519, RejectsSeedOfWrongLength) {
    EXPECT_THROW(ed25519::keyPairFromSeed(Bytes(31, 1)), CryptoError);
    EXPECT_THROW(ed25519::publicKeyFromSeed(Bytes(64, 1)), CryptoError);
    EXPECT_THROW(ed25519::sign(Bytes{}, toBytes("m")), CryptoError);
}

} // namespace
