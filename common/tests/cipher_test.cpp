#include "qvcommon/cipher.h"
#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qvcommon;

std::string hex(const SecureBytes& b) {
    return toHex(b);
}

// NIST SP 800-38A, appendix F: the four-block plaintext shared by every mode.
const Bytes kNistPlaintext = fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                     "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const Bytes kNistKey128 = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kNistKey256 = fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");

TEST(Aes256Cbc, NistVectorWithPkcs7Padding) {
    const Bytes iv = fromHex("000102030405060708090a0b0c0d0e0f");
    const Bytes ct = aes256CbcEncrypt(kNistKey256, iv, kNistPlaintext);
    // F.2.5 gives the four blocks; a whole-block plaintext gains one block of padding (16 x 0x10).
    EXPECT_EQ(toHex(ct), "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"
                         "3f461796d6b0d6b2e0c2a72b4d80e644");
    EXPECT_EQ(toHex(aes256CbcDecrypt(kNistKey256, iv, ct)), toHex(kNistPlaintext));
}

TEST(Aes256Cbc, RoundTripsEveryPaddingLength) {
    const Bytes key(32, 0x42);
    const Bytes iv(16, 0x24);
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 100u}) {
        SCOPED_TRACE(n);
        const Bytes pt(n, 0x5a);
        const Bytes ct = aes256CbcEncrypt(key, iv, pt);
        EXPECT_EQ(ct.size(), (n / 16 + 1) * 16);
        const SecureBytes back = aes256CbcDecrypt(key, iv, ct);
        EXPECT_EQ(Bytes(back.begin(), back.end()), pt);
    }
}

TEST(Aes256Cbc, WrongKeySizesAndCorruptionThrow) {
    const Bytes key(32, 1);
    const Bytes iv(16, 2);
    EXPECT_THROW(aes256CbcEncrypt(Bytes(16, 1), iv, Bytes(5)), CryptoError);
    EXPECT_THROW(aes256CbcEncrypt(key, Bytes(12, 2), Bytes(5)), CryptoError);
    EXPECT_THROW(aes256CbcDecrypt(key, iv, {}), CryptoError);
    EXPECT_THROW(aes256CbcDecrypt(key, iv, Bytes(17)), CryptoError);
    // A wrong key or a changed last block garbles the padding (for all but 1 in 256 inputs; not these).
    const Bytes ct = aes256CbcEncrypt(key, iv, toBytes("attack at dawn"));
    Bytes otherKey = key;
    otherKey[0] ^= 1;
    EXPECT_THROW(aes256CbcDecrypt(otherKey, iv, ct), CryptoError);
    Bytes tampered = ct;
    tampered.back() ^= 0x01;
    EXPECT_THROW(aes256CbcDecrypt(key, iv, tampered), CryptoError);
}

// NIST SP 800-38A F.5.1 and F.5.5.
TEST(AesCtr, NistVectors) {
    const Bytes counter = fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    const char* ct128 = "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
                        "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee";
    const char* ct256 = "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
                        "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6";
    EXPECT_EQ(toHex(aesCtrEncrypt(kNistKey128, counter, kNistPlaintext)), ct128);
    EXPECT_EQ(toHex(aesCtrEncrypt(kNistKey256, counter, kNistPlaintext)), ct256);
    EXPECT_EQ(hex(aesCtrDecrypt(kNistKey128, counter, fromHex(ct128))), toHex(kNistPlaintext));
    EXPECT_EQ(hex(aesCtrDecrypt(kNistKey256, counter, fromHex(ct256))), toHex(kNistPlaintext));
    // A stream mode: a partial block gives the same prefix.
    EXPECT_EQ(toHex(aesCtrEncrypt(kNistKey128, counter, ByteView(kNistPlaintext).first(20))),
              std::string(ct128).substr(0, 40));
}

TEST(AesCtr, RejectsBadSizes) {
    EXPECT_THROW(aesCtrEncrypt(Bytes(24, 1), Bytes(16), Bytes(3)), CryptoError); // AES-192 is not offered
    EXPECT_THROW(aesCtrEncrypt(Bytes(16, 1), Bytes(8), Bytes(3)), CryptoError);
    EXPECT_THROW(aesCtrDecrypt(Bytes(31, 1), Bytes(16), Bytes(3)), CryptoError);
}

// Test cases 4 (AES-128), 13, 14, 16 and 18 (AES-256; 18 has a 60-byte nonce) of the GCM paper by McGrew and
// Viega.
TEST(AesGcm, PublishedVectors) {
    const char* pt = "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                     "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39";
    const char* aad = "feedfacedeadbeeffeedfacedeadbeefabaddad2";
    const char* key = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";
    struct Case {
        const char* name;
        std::string key;
        const char* nonce;
        const char* plaintext;
        const char* aad;
        const char* sealed;
    };
    const Case cases[] = {
        {"4", std::string(key).substr(0, 32), "cafebabefacedbaddecaf888", pt, aad,
         "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b25466931c7d8f6a5aac84aa051ba"
         "30b39"
         "6a0aac973d58e091"
         "5bc94fbc3221a5db94fae95ae7121a47"},
        {"13", std::string(64, '0'), "000000000000000000000000", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
        {"14", std::string(64, '0'), "000000000000000000000000", "00000000000000000000000000000000", "",
         "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"},
        {"16", key, "cafebabefacedbaddecaf888", pt, aad,
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f"
         "61e63"
         "93ba7a0abcc9f662"
         "76fc6ece0f4e1768cddf8853bb2d551b"},
        {"18", key,
         "9313225df88406e555909c5aff5269aa6a7a9538534f7da1e4c303d2a318a728c3c0c95156809539fcf0e2429a6b525416a"
         "edbf5"
         "a0de6a57a637b39b",
         pt, aad,
         "5a8def2f0c9e53f1f75d7853659e2a20eeb2b22aafde6419a058ab4f6f746bf40fc0c3b780f244452da3ebf1c5d82cdea24"
         "18997"
         "200ef82e44ae7e3f"
         "a44a8266ee1c8eb0c8b5d4cf5ae9f19a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes k = fromHex(c.key);
        const Bytes n = fromHex(c.nonce);
        const Bytes a = fromHex(c.aad);
        EXPECT_EQ(toHex(aesGcmEncrypt(k, n, fromHex(c.plaintext), a)), c.sealed);
        EXPECT_EQ(hex(aesGcmDecrypt(k, n, fromHex(c.sealed), a)), c.plaintext);
    }
}

// Tampering anywhere (ciphertext, tag, associated data, nonce, key) or truncation fails as a whole.
struct AeadOps {
    const char* name;
    std::size_t keySize;
    std::size_t nonceSize;
    bool fixedNonceSize; // AES-GCM takes other nonce sizes too
    Bytes (*seal)(ByteView, ByteView, ByteView, ByteView);
    SecureBytes (*open)(ByteView, ByteView, ByteView, ByteView);
};

const AeadOps kAeads[] = {
    {"AES-GCM", 32, 12, false, aesGcmEncrypt, aesGcmDecrypt},
    {"ChaCha20-Poly1305", 32, 12, true, chacha20Poly1305Encrypt, chacha20Poly1305Decrypt},
    {"XChaCha20-Poly1305", 32, 24, true, xchacha20Poly1305Encrypt, xchacha20Poly1305Decrypt},
};

TEST(Aead, AnyTamperingIsAnError) {
    for (const auto& op : kAeads) {
        SCOPED_TRACE(op.name);
        const Bytes key(op.keySize, 0x11);
        const Bytes nonce(op.nonceSize, 0x22);
        const Bytes aad = toBytes("header");
        const Bytes pt = toBytes("the seed of a wallet, say");
        const Bytes sealed = op.seal(key, nonce, pt, aad);
        ASSERT_EQ(sealed.size(), pt.size() + kAeadTagSize);
        const SecureBytes back = op.open(key, nonce, sealed, aad);
        EXPECT_EQ(Bytes(back.begin(), back.end()), pt);

        for (std::size_t i : {std::size_t{0}, pt.size() - 1, pt.size(), sealed.size() - 1}) {
            Bytes bad = sealed;
            bad[i] ^= 0x80;
            EXPECT_THROW(op.open(key, nonce, bad, aad), CryptoError) << "byte " << i;
        }
        Bytes badKey = key;
        badKey[3] ^= 1;
        Bytes badNonce = nonce;
        badNonce[0] ^= 1;
        EXPECT_THROW(op.open(badKey, nonce, sealed, aad), CryptoError);
        EXPECT_THROW(op.open(key, badNonce, sealed, aad), CryptoError);
        EXPECT_THROW(op.open(key, nonce, sealed, toBytes("headeR")), CryptoError);
        EXPECT_THROW(op.open(key, nonce, sealed, {}), CryptoError);
        EXPECT_THROW(op.open(key, nonce, ByteView(sealed).first(sealed.size() - 1), aad), CryptoError);
        EXPECT_THROW(op.open(key, nonce, ByteView(sealed).first(kAeadTagSize - 1), aad), CryptoError);

        // Empty plaintext still carries a tag.
        const Bytes onlyTag = op.seal(key, nonce, {}, aad);
        EXPECT_EQ(onlyTag.size(), kAeadTagSize);
        EXPECT_TRUE(op.open(key, nonce, onlyTag, aad).empty());

        EXPECT_THROW(op.seal(Bytes(op.keySize - 1, 1), nonce, pt, aad), CryptoError);
        EXPECT_THROW(op.seal(key, {}, pt, aad), CryptoError);
        if (op.fixedNonceSize) {
            EXPECT_THROW(op.seal(key, Bytes(op.nonceSize + 1, 1), pt, aad), CryptoError);
            EXPECT_THROW(op.open(key, Bytes(op.nonceSize - 1, 1), sealed, aad), CryptoError);
        }
    }
}

// RFC 8439 section 2.8.2 and draft-irtf-cfrg-xchacha appendix A.3.1 seal the same plaintext with the
// same key and associated data.
const Bytes kSunscreenKey = fromHex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
const Bytes kSunscreenAad = fromHex("50515253c0c1c2c3c4c5c6c7");
const Bytes kSunscreen =
    toBytes("Ladies and Gentlemen of the class of '99: If I could offer you only one tip for "
            "the future, sunscreen would be it.");

// RFC 8439 section 2.8.2.
TEST(ChaCha20Poly1305, Rfc8439Vector) {
    const Bytes nonce = fromHex("070000004041424344454647");
    const std::string sealed = "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca96"
                               "71282fafb69da92728b1a71de0a"
                               "9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad6759455858"
                               "08b4831d7bc3ff4def08e4b7a9d"
                               "e576d26586cec64b6116"
                               "1ae10b594f09e26a7e902ecbd0600691";
    EXPECT_EQ(toHex(chacha20Poly1305Encrypt(kSunscreenKey, nonce, kSunscreen, kSunscreenAad)), sealed);
    EXPECT_EQ(hex(chacha20Poly1305Decrypt(kSunscreenKey, nonce, fromHex(sealed), kSunscreenAad)),
              toHex(kSunscreen));
}

// draft-irtf-cfrg-xchacha, appendix A.3.1: the nonce, the ciphertext and the tag that follows it.
const Bytes kXChaChaNonce = fromHex("404142434445464748494a4b4c4d4e4f5051525354555657");
const std::string kXChaChaCiphertext =
    "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b4aa"
    "6440bf3a82f4eda7e39ae64c670"
    "8c54c216cb96b72e1213b4522f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b23"
    "83565d3fff921f9664c97637da9"
    "768812f615c68b13b52e";
const std::string kXChaChaTag = "c0875924c1c7987947deafd8780acf49";

TEST(XChaCha20Poly1305, DraftVector) {
    const std::string sealed = kXChaChaCiphertext + kXChaChaTag;
    EXPECT_EQ(toHex(xchacha20Poly1305Encrypt(kSunscreenKey, kXChaChaNonce, kSunscreen, kSunscreenAad)),
              sealed);
    EXPECT_EQ(hex(xchacha20Poly1305Decrypt(kSunscreenKey, kXChaChaNonce, fromHex(sealed), kSunscreenAad)),
              toHex(kSunscreen));
}

// The same vector with the tag kept apart.
TEST(XChaCha20Poly1305Detached, DraftVectorWithTheTagApart) {
    const Bytes& key = kSunscreenKey;
    const Bytes& nonce = kXChaChaNonce;
    const Bytes& aad = kSunscreenAad;
    const Bytes& pt = kSunscreen;
    Bytes out(pt.size());
    Bytes outTag(16);
    xchacha20Poly1305EncryptDetached(key, nonce, pt, out, outTag, aad);
    EXPECT_EQ(toHex(out), kXChaChaCiphertext);
    EXPECT_EQ(toHex(outTag), kXChaChaTag);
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

// eSTREAM Salsa20/20 256-bit key, set 1 vector 0: key 80 00 .. 00, IV zero; keystream bytes 0..63 and
// 448..511.
TEST(Salsa20, EstreamVector) {
    Bytes key(32, 0);
    key[0] = 0x80;
    const Bytes nonce(8, 0);
    const SecureBytes stream = salsa20Xor(key, nonce, Bytes(512, 0));
    ASSERT_EQ(stream.size(), 512u);
    EXPECT_EQ(
        toHex(ByteView(stream).first(64)),
        "e3be8fdd8beca2e3ea8ef9475b29a6e7003951e1097a5c38d23b7a5fad9f6844b22c97559e2723c7cbbd3fe4fc8d9a07446"
        "52a83e72a9c461876af4d7ef1a117");
    EXPECT_EQ(
        toHex(ByteView(stream).subspan(448)),
        "696afcfd0cddcc83c7e77f11a649d79acdc3354e9635ff137e929933a0bd6f5377efa105a3a4266b7c0d089d08f1e855cc32"
        "b15b93784a36e56a76cc64bc8477");
    // XOR twice restores the input.
    const Bytes msg = toBytes("stream");
    const SecureBytes once = salsa20Xor(key, nonce, msg);
    EXPECT_EQ(hex(salsa20Xor(key, nonce, once)), toHex(msg));
    EXPECT_TRUE(salsa20Xor(key, nonce, {}).empty());
    EXPECT_THROW(salsa20Xor(Bytes(16, 1), nonce, msg), CryptoError);
    EXPECT_THROW(salsa20Xor(key, Bytes(24, 0), msg), CryptoError);
}

} // namespace
