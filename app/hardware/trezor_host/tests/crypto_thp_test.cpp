#include "hardware/trezor_host/crypto/thp_crypto.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sodium.h>

#include <string>

using namespace qvtrezor;
using qvcommon::Bytes;
using qvcommon::fromHex;
using qvcommon::toHex;

namespace {

Bytes join(const Bytes& a, const Bytes& b)
{
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Reference digests from outside the code under test.
Bytes opensslSha256(const Bytes& data)
{
    Bytes out(SHA256_DIGEST_LENGTH);
    SHA256(data.data(), data.size(), out.data());
    return out;
}

Bytes sodiumHmacSha256(const Bytes& key, const Bytes& data)
{
    crypto_auth_hmacsha256_state state;
    Bytes out(crypto_auth_hmacsha256_BYTES);
    const std::uint8_t none = 0; // libsodium copies from its pointers even for zero lengths
    crypto_auth_hmacsha256_init(&state, key.empty() ? &none : key.data(), key.size());
    crypto_auth_hmacsha256_update(&state, data.empty() ? &none : data.data(), data.size());
    crypto_auth_hmacsha256_final(&state, out.data());
    return out;
}

Bytes bytes(const qvcommon::SecureBytes& b) { return {b.begin(), b.end()}; }

} // namespace

TEST(TrezorThpCrypto, ProtocolNameIsTheNoiseNamePaddedToThirtyTwoBytesAndAFreshCopyEachTime)
{
    auto name = getProtocolName();
    ASSERT_EQ(name.size(), 32u);
    EXPECT_EQ(std::string(name.begin(), name.begin() + 28), "Noise_XX_25519_AESGCM_SHA256");
    EXPECT_EQ(Bytes(name.begin() + 28, name.end()), Bytes(4, 0));
    name[0] = 'X';
    EXPECT_EQ(getProtocolName()[0], 'N');
}

TEST(TrezorThpCrypto, HandshakeHashCoversThePropertyBytesExactlyAsReceived)
{
    // Field 1 = 1 written with a redundant varint byte: a re-serialization would drop the 0x80.
    const Bytes asReceived = fromHex("08818000");
    const Bytes canonical = fromHex("0801");
    EXPECT_EQ(getHandshakeHash(asReceived), opensslSha256(join(getProtocolName(), asReceived)));
    EXPECT_NE(getHandshakeHash(asReceived), getHandshakeHash(canonical));
    EXPECT_EQ(getHandshakeHash({}), opensslSha256(getProtocolName()));
}

TEST(TrezorThpCrypto, HashOfTwoIsTheDigestOfTheConcatenation)
{
    const Bytes a = fromHex("00112233"), b = fromHex("445566");
    EXPECT_EQ(hashOfTwo(a, b), opensslSha256(join(a, b)));
    // No length framing: only the joined bytes count.
    EXPECT_EQ(hashOfTwo(fromHex("0011"), fromHex("2233445566")), hashOfTwo(a, b));
    EXPECT_EQ(hashOfTwo({}, {}), opensslSha256({}));
}

TEST(TrezorThpCrypto, HmacSha256MatchesAnIndependentImplementationForShortAndLongKeys)
{
    const struct {
        Bytes key;
        Bytes data;
    } cases[] = {
        {{}, {}},
        {Bytes(32, 0x0b), qvcommon::toBytes("Hi There")},
        {Bytes(64, 0xaa), Bytes(50, 0xdd)},  // a key of exactly one block
        {Bytes(131, 0xaa), Bytes(80, 0x01)}, // a key longer than a block is hashed first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.size());
        EXPECT_EQ(bytes(hmacSha256(c.key, c.data)), sodiumHmacSha256(c.key, c.data));
    }
}

TEST(TrezorThpCrypto, HkdfGivesTheTwoBlocksOfRfc5869WithTheChainingKeyAsSaltAndEmptyInfo)
{
    const Bytes chainingKey = getProtocolName();
    const Bytes inputs[] = {{}, fromHex("a5a4a3a2a1a0"), Bytes(32, 0x42)};
    for (const auto& ikm : inputs) {
        SCOPED_TRACE(toHex(ikm));
        const auto out = hkdf(chainingKey, ikm);
        ASSERT_EQ(out.first.size(), 32u);
        ASSERT_EQ(out.second.size(), 32u);
        const auto expected = qvcommon::hkdfSha256(ikm, chainingKey, {}, 64);
        EXPECT_EQ(bytes(out.first), Bytes(expected.begin(), expected.begin() + 32));
        EXPECT_EQ(bytes(out.second), Bytes(expected.begin() + 32, expected.end()));
        // The final split of the handshake (empty input) still gives two different keys.
        EXPECT_NE(out.first, out.second);
    }
    EXPECT_NE(hkdf(chainingKey, {}).first, hkdf(Bytes(32, 0), {}).first);
}

TEST(TrezorThpCrypto, IvIsFourZeroBytesAndTheBigEndianNonce)
{
    const struct {
        std::uint64_t nonce;
        const char* iv;
    } cases[] = {
        {0, "000000000000000000000000"},
        {1, "000000000000000000000001"},
        {0x0102030405060708ull, "000000000102030405060708"},
        {UINT64_MAX, "00000000ffffffffffffffff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toHex(getIvFromNonce(c.nonce)), c.iv) << c.nonce;
}

// From the RFC 9180 (HPKE) test vectors: DHKEM(X25519, HKDF-SHA256), HKDF-SHA256, AES-256-GCM, base
// mode; the sealed messages of sequence numbers 0, 1 and 256 (ciphertext followed by its 16-byte tag).
TEST(TrezorThpCrypto, AesGcmSealsAndOpensPublishedAes256GcmMessages)
{
    const Bytes key = fromHex("f50b0609186798729ed0564b36ef2ef8044f1f9d05636874d1f46c819c7a669f");
    const Bytes plaintext = fromHex("4265617574792069732074727574682c20747275746820626561757479");
    const struct {
        const char* nonce;
        const char* aad;
        const char* sealed;
    } cases[] = {
        {"151d9929e2449747889bc923", "436f756e742d30",
         "e5d84cd531cfb583096e7cfa9641bd3079cf3a91cda813c52deb5f512be9931980a41de125a925cdad859d5b7a"},
        {"151d9929e2449747889bc922", "436f756e742d31",
         "2c43aff25343fdbff864506f0818b9d87df84ea01b1a2144d23b4d40c26bf655fdf197fe40297a8aebeed5cc2d"},
        {"151d9929e2449747889bc823", "436f756e742d323536",
         "53624f4f9f173453b14e633b45390ff54cacaa4428d44baee1bff8133fab1ab3afe60f88e4634b525c54e92eda"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aad);
        const Bytes sealed = fromHex(c.sealed);
        const Bytes ciphertext(sealed.begin(), sealed.end() - 16), tag(sealed.end() - 16, sealed.end());

        AesGcm sealer(key, fromHex(c.nonce), fromHex(c.aad));
        EXPECT_EQ(sealer.encrypt(plaintext), ciphertext);
        EXPECT_EQ(sealer.finish(), tag);

        const AesGcm opener(key, fromHex(c.nonce), fromHex(c.aad));
        EXPECT_EQ(bytes(opener.decrypt(ciphertext, tag)), plaintext);
    }
}

TEST(TrezorThpCrypto, AesGcmRefusesWhatDoesNotAuthenticateWithItsOwnError)
{
    const Bytes key(32, 0x11), iv = getIvFromNonce(0), aad = fromHex("abcd");
    AesGcm sealer(key, iv, aad);
    const Bytes ciphertext = sealer.encrypt(qvcommon::toBytes("frame"));
    const Bytes tag = sealer.finish();

    Bytes flippedTag = tag, flippedText = ciphertext;
    flippedTag[15] ^= 1;
    flippedText[0] ^= 1;
    const struct {
        const char* what;
        Bytes iv;
        Bytes aad;
        Bytes ciphertext;
        Bytes tag;
    } cases[] = {
        {"tag", iv, aad, ciphertext, flippedTag},
        {"ciphertext", iv, aad, flippedText, tag},
        {"associated data", iv, {}, ciphertext, tag},
        {"nonce", getIvFromNonce(1), aad, ciphertext, tag},
        {"short tag", iv, aad, ciphertext, Bytes(tag.begin(), tag.end() - 1)},
        {"no tag", iv, aad, ciphertext, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(AesGcm(key, c.iv, c.aad).decrypt(c.ciphertext, c.tag), AesGcmDecryptionError);
    }
    // A malformed key is the caller's fault, not a decryption failure.
    try {
        AesGcm(Bytes(16, 0), iv);
        ADD_FAILURE() << "a 16-byte key was taken";
    } catch (const AesGcmDecryptionError&) {
        ADD_FAILURE() << "a bad key reads as a decryption failure";
    } catch (const qvcommon::CryptoError&) {
    }
}

TEST(TrezorThpCrypto, AesGcmOfAnEmptyPlaintextIsAnEmptyCiphertextAndASixteenByteTag)
{
    const Bytes key(32, 0x22), iv = getIvFromNonce(1);
    const Bytes aad = fromHex("0102");
    AesGcm sealer(key, iv, aad);
    EXPECT_TRUE(sealer.encrypt({}).empty());
    const Bytes tag = sealer.finish();
    EXPECT_EQ(tag.size(), 16u);
    EXPECT_TRUE(AesGcm(key, iv, aad).decrypt({}, tag).empty());
    EXPECT_THROW(AesGcm(key, iv, {}).decrypt({}, tag), AesGcmDecryptionError);
}

TEST(TrezorThpCrypto, FinishBeforeEncryptFails)
{
    const AesGcm gcm(Bytes(32, 0), getIvFromNonce(0));
    try {
        (void)gcm.finish();
        FAIL() << "finish gave a tag without encrypt";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "You must call encrypt() before calling finish()");
    }
}

TEST(TrezorThpCrypto, RandomBytesAreThirtyTwoFreshBytes)
{
    const auto a = randomBytes(), b = randomBytes();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(b.size(), 32u);
    EXPECT_NE(a, b);
}
