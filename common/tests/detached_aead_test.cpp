#include "qvcommon/detached_aead.h"
#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qvcommon;

// draft-irtf-cfrg-xchacha, appendix A.3.1, with the tag (its last 16 bytes) kept apart.
TEST(XChaCha20Poly1305Detached, DraftVectorWithTheTagApart) {
    const Bytes key = fromHex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    const Bytes nonce = fromHex("404142434445464748494a4b4c4d4e4f5051525354555657");
    const Bytes aad = fromHex("50515253c0c1c2c3c4c5c6c7");
    const Bytes pt =
        toBytes("Ladies and Gentlemen of the class of '99: If I could offer you only one tip for "
                "the future, sunscreen would be it.");
    const std::string ct = "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b4aa"
                           "6440bf3a82f4eda7e39ae64c6708c54c216cb96b72e1213b4522f8c9ba40db5d945b11b69b982"
                           "c1bb9e3f3fac2bc369488f76b2383565d3fff921f9664c97637da9768812f615c68b13b52e";
    const std::string tag = "c0875924c1c7987947deafd8780acf49";
    Bytes out(pt.size());
    Bytes outTag(16);
    xchacha20Poly1305EncryptDetached(key, nonce, pt, out, outTag, aad);
    EXPECT_EQ(toHex(out), ct);
    EXPECT_EQ(toHex(outTag), tag);
    const SecureBytes back = xchacha20Poly1305DecryptDetached(key, nonce, out, outTag, aad);
    EXPECT_EQ(Bytes(back.begin(), back.end()), pt);

    outTag[0] ^= 1;
    EXPECT_THROW(xchacha20Poly1305DecryptDetached(key, nonce, out, outTag, aad), CryptoError);
    outTag[0] ^= 1;
    out[3] ^= 1;
    EXPECT_THROW(xchacha20Poly1305DecryptDetached(key, nonce, out, outTag, aad), CryptoError);
    Bytes shortOut(pt.size() - 1);
    EXPECT_THROW(xchacha20Poly1305EncryptDetached(key, nonce, pt, shortOut, outTag, aad), CryptoError);
    // Empty plaintext: the tag alone.
    Bytes none;
    xchacha20Poly1305EncryptDetached(key, nonce, {}, none, outTag, aad);
    EXPECT_TRUE(xchacha20Poly1305DecryptDetached(key, nonce, {}, outTag, aad).empty());
}

// RFC 7693, appendix A: BLAKE2b-512 of "abc", here given in three parts (one empty).
TEST(Blake2bOfParts, EqualsTheDigestOfThePartsRunTogether) {
    const Bytes a = toBytes("a");
    const Bytes bc = toBytes("bc");
    EXPECT_EQ(toHex(blake2bOfParts({a, {}, bc}, 64)),
              "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
              "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923");
    EXPECT_THROW(blake2bOfParts({a}, 65), CryptoError);
}

} // namespace
