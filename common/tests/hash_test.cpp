#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace qvcommon;

template <std::size_t N> std::string hex(const std::array<std::uint8_t, N>& a) {
    return toHex(a);
}
std::string hex(const SecureBytes& b) {
    return toHex(b);
}

Bytes repeat(std::uint8_t byte, std::size_t n) {
    return Bytes(n, byte);
}

struct DigestCase {
    std::string name;
    Bytes input;
    const char* sha256;
    const char* sha512;
};

// FIPS 180-2 examples.
TEST(Sha2, PublishedVectors) {
    const DigestCase cases[] = {
        {"empty",
         {},
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b"
         "931bd"
         "47417a81a538327af927da3e"},
        {"abc", toBytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454"
         "d4423"
         "643ce80e2a9ac94fa54ca49f"},
        {"million a", repeat('a', 1000000),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0", nullptr},
        {"448 bits", toBytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1", nullptr},
        {"896 bits",
         toBytes("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
                 "opqrsmno"
                 "pqrstnopqrstu"),
         nullptr,
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d"
         "329ee"
         "b6dd26545e96e55b874be909"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sha256 != nullptr) {
            EXPECT_EQ(hex(sha256(c.input)), c.sha256);
        }
        if (c.sha512 != nullptr) {
            EXPECT_EQ(hex(sha512(c.input)), c.sha512);
            // The same digest when the input arrives in uneven pieces.
            Sha512Stream stream;
            for (std::size_t at = 0; at < c.input.size(); at += 7)
                stream.update(ByteView(c.input).subspan(at, std::min<std::size_t>(7, c.input.size() - at)));
            EXPECT_EQ(hex(stream.finish()), c.sha512);
        }
    }
}

TEST(Sha2, DoubleSha256IsSha256OfTheDigest) {
    // Bitcoin's genesis block header hashes to the well-known block id (byte-reversed for display).
    const Bytes header =
        fromHex("0100000000000000000000000000000000000000000000000000000000000000000000003ba3edfd7a"
                "7b12b27ac72c3e67768f617fc81bc3888a51323a9fb8aa4b1e5e4a29ab5f49ffff001d1dac2b7c");
    Hash256 id = doubleSha256(header);
    std::reverse(id.begin(), id.end());
    EXPECT_EQ(hex(id), "000000000019d6689c085ae165831e934ff763ae46a2a6c172b3f1b60a8ce26f");
}

// The RIPEMD-160 authors' test vectors.
TEST(Ripemd160, PublishedVectors) {
    const std::pair<Bytes, const char*> cases[] = {
        {{}, "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
        {toBytes("a"), "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
        {toBytes("abc"), "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {toBytes("message digest"), "5d0689ef49d2fae572b881b123a85ffa21595f36"},
        {repeat('a', 1000000), "52783243c1697bdbe16d37f97f68f08325dc1528"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(hex(ripemd160(input)), expected);
}

TEST(Hash160, OfTheGeneratorPublicKey) {
    // The compressed public key of private key 1; its HASH160 is the program of BIP-173's first address.
    const Bytes pub = fromHex("0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
    EXPECT_EQ(hex(hash160(pub)), "751e76e8199196d454941c45d1b3a323f1433bd6");
}

TEST(Sha3_256, PublishedVectors) {
    EXPECT_EQ(hex(sha3_256({})), "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a");
    EXPECT_EQ(hex(sha3_256(view("abc"))), "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532");
    // 200 bytes of 0xa3: longer than one 136-byte block.
    EXPECT_EQ(hex(sha3_256(repeat(0xa3, 200))),
              "79f38adec5c20307a98ef76e8324afbfd46cfd81b22e3973c65fa1bd9de31787");
}

// Lengths around the 136-byte rate check the padding when it fills a block exactly, when the two pad bits
// share the last byte, and when absorbing runs over several blocks. The long values were cross-checked
// with an independent Keccak implementation.
TEST(Keccak256, KnownVectorsAcrossBlockBoundaries) {
    const std::pair<Bytes, const char*> cases[] = {
        {{}, "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470"},
        {toBytes("abc"), "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45"},
        {toBytes("The quick brown fox jumps over the lazy dog"),
         "4d741b6f1eb29cb2a9b9911c82f56fa8d73b04959d3d9d222895df6c0b28aa15"},
        {repeat('a', 135), "34367dc248bbd832f4e3e69dfaac2f92638bd0bbd18f2912ba4ef454919cf446"},
        {repeat('a', 136), "a6c4d403279fe3e0af03729caada8374b5ca54d8065329a3ebcaeb4b60aa386e"},
        {repeat('a', 137), "d869f639c7046b4929fc92a4d988a8b22c55fbadb802c0c66ebcd484f1915f39"},
        {repeat('a', 272), "cf7fcd4f705ee749930d19ca84561a9bf62516bd90a471545fa2f49fdc7e63c8"},
        {repeat('a', 500), "459d4d3dec1737165314cd15cafa5da1b779b796156dcb87415ee2ddc1dd417e"},
        {repeat(0xa3, 200), "3a57666b048777f2c953dc4456f45a2588e1cb6f2da760122d530ac2ce607d4a"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input.size());
        EXPECT_EQ(hex(keccak256(input)), expected);
    }
}

TEST(Keccak256, DiffersFromSha3) {
    EXPECT_NE(keccak256({}), sha3_256({}));
}

// Digests ethers' hashMessage gives for the same bytes; the byte count is written in decimal.
TEST(PersonalMessageHash, AgreesWithEthers) {
    const std::pair<Bytes, const char*> cases[] = {
        {{}, "5f35dce98ba4fba25530a026ed80b2cecdaa31091ba4958b99b52ea1d068adad"},
        {toBytes("hello world"), "d9eba16ed0ecae432b71fe008c98cc872bb4cc214d3220a36f365326cf807d68"},
        {Bytes{0x00, 0xff}, "3638684d567df701dae9863c5df728a585cc74ce3859707edadcb509eb220f74"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(hex(personalMessageHash(input)), expected) << input.size();
}

// Taproot output key tweaks and leaf hash from the BIP-341 wallet vectors.
TEST(TaggedHash, Bip341Vectors) {
    const Bytes internal = fromHex("d6889cb081036e0faefa3a35157ad71086b123b2b144b649798b494c300a961d");
    EXPECT_EQ(hex(taggedHash("TapTweak", internal)),
              "b86e7be8f39bab32a6f2c0443abbc210f0edac0e2c53d501b36b64437d9c6c70");

    const Bytes leaf = fromHex("c022" // leaf version 0xc0, script length 34
                               "20d85a959b0290bf19bb89ed43c916be835475d013da4b362117393e25a48229b8ac");
    const Hash256 leafHash = taggedHash("TapLeaf", leaf);
    EXPECT_EQ(hex(leafHash), "5b75adecf53548f3ec6ad7d78383bf84cc57b55a3127c72b9a2481752dd88b21");

    Bytes tweakInput = fromHex("187791b6f712a8ea41c8ecdd0ee77fab3e85263b37e1ec18a3651926b3a6cf27");
    tweakInput.insert(tweakInput.end(), leafHash.begin(), leafHash.end());
    EXPECT_EQ(hex(taggedHash("TapTweak", tweakInput)),
              "cbd8679ba636c1110ea247542cfbd964131a6be84f873f7f3b62a777528ed001");
}

// RFC 4231 test cases 1-4, 6 and 7 (case 5 is a truncated output), plus an empty key and message.
TEST(Hmac, Rfc4231Vectors) {
    struct Case {
        Bytes key;
        Bytes data;
        const char* sha256;
        const char* sha512;
    };
    const Case cases[] = {
        {repeat(0x0b, 20), toBytes("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9"
         "d914ee"
         "b61f1702e696c203a126854"},
        {toBytes("Jefe"), toBytes("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcae"
         "ab1a34"
         "d4a6b4b636e070a38bce737"},
        {repeat(0xaa, 20), repeat(0xdd, 50),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe",
         "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39bf3e848279a722c806b485a47e67c807b94"
         "6a337b"
         "ee8942674278859e13292fb"},
        {fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), repeat(0xcd, 50),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b",
         "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3dba91ca5c11aa25eb4d679275cc5788063a5f"
         "197411"
         "20c4f2de2adebeb10a298dd"},
        {repeat(0xaa, 131), toBytes("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54",
         "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e5295e"
         "64f73f"
         "63f0aec8b915a985d786598"},
        {repeat(0xaa, 131),
         toBytes(
             "This is a test using a larger than block-size key and a larger than block-size data. The key "
             "needs to be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2",
         "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944b6022cac3c4982b10d5eeb55c3e4de15134"
         "676fb6"
         "de0446065c97440fa8c6a58"},
        {{},
         {},
         "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad",
         "b936cee86c9f87aa5d3c6f2e84cb5a4239a5fe50480a6ec66b70ab5b1f4ac6730c6c515421b327ec1d69402e53dfb49ad73"
         "81eb06"
         "7b338fd7b0cb22247225d47"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hex(hmacSha256(cases[i].key, cases[i].data)), cases[i].sha256);
        EXPECT_EQ(hex(hmacSha512(cases[i].key, cases[i].data)), cases[i].sha512);
    }
}

TEST(Pbkdf2, HmacSha256Vectors) {
    // RFC 7914 section 11, and the classic "password"/"salt" with 4096 iterations.
    EXPECT_EQ(
        hex(pbkdf2HmacSha256(view("passwd"), view("salt"), 1, 64)),
        "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71"
        "b845b1e30bd509112041d3a19783");
    EXPECT_EQ(
        hex(pbkdf2HmacSha256(view("Password"), view("NaCl"), 80000, 64)),
        "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a27"
        "2bdebba1d078478f62b397f33c8d");
    EXPECT_EQ(hex(pbkdf2HmacSha256(view("password"), view("salt"), 4096, 32)),
              "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
}

TEST(Pbkdf2, HmacSha512Vectors) {
    struct Case {
        const char* password;
        const char* salt;
        std::uint32_t iterations;
        const char* expected;
    };
    const Case cases[] = {
        {"password", "salt", 1,
         "867f70cf1ade02cff3752599a3a53dc4af34c7a669815ae5d513554e1c8cf252c02d470a285a0501bad999bfe943c08f050"
         "235d7"
         "d68b1da55e63f73b60a57fce"},
        {"password", "salt", 2,
         "e1d9c16aa681708a45f5c7c4e215ceb66e011a2e9f0040713f18aefdb866d53cf76cab2868a39b9f7840edce4fef5a82be6"
         "7335c"
         "77a6068e04112754f27ccf4e"},
        {"password", "salt", 4096,
         "d197b1b33db0143e018b12f3d1d1479e6cdebdcc97c5c0f87f6902e072f457b5143f30602641b3d55cd335988cb36b84376"
         "060ec"
         "d532e039b742a239434af2d5"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "8c0511f4c6e597c6ac6315d8f0362e225f3c501495ba23b868c005174dc4ee71115b59f9e60cd9532fa33e0f75aefe30225"
         "c583a"
         "186cd82bd4daea9724a3d3b8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iterations);
        EXPECT_EQ(hex(pbkdf2HmacSha512(view(c.password), view(c.salt), c.iterations, 64)), c.expected);
    }
}

TEST(Pbkdf2, ShortOutputIsAPrefixAndBadParametersThrow) {
    const SecureBytes full = pbkdf2HmacSha512(view("password"), view("salt"), 2, 64);
    const SecureBytes part = pbkdf2HmacSha512(view("password"), view("salt"), 2, 20);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), full.begin()));
    EXPECT_THROW(pbkdf2HmacSha512(view("password"), view("salt"), 0, 64), CryptoError);
    EXPECT_THROW(pbkdf2HmacSha256(view("password"), view("salt"), 1, 0), CryptoError);
}

// RFC 7914 section 12; the fourth vector (N = 2^20, 1 GiB of memory) is left out for its cost.
TEST(Scrypt, Rfc7914Vectors) {
    EXPECT_EQ(
        hex(scrypt({}, {}, 16, 1, 1, 64)),
        "77d6576238657b203b19ca42c18a0497f16b4844e3074ae8dfdffa3fede21442fcd0069ded0948f8326a753a0fc81f17e8d3"
        "e0fb2e0d3628cf35e20c38d18906");
    EXPECT_EQ(
        hex(scrypt(view("password"), view("NaCl"), 1024, 8, 16, 64)),
        "fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b3731622eaf30d92e22a3886ff109279d9830dac727"
        "afb94a83ee6d8360cbdfa2cc0640");
    EXPECT_EQ(
        hex(scrypt(view("pleaseletmein"), view("SodiumChloride"), 16384, 8, 1, 64)),
        "7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2d5432955613f0fcf62d49705242a9af9e61e"
        "85dc0d651e40dfcf017b45575887");
}

TEST(Scrypt, AllowsMoreMemoryThanOpenSslsDefaultLimit) {
    // N = 2^16 with r = 8 needs 64 MiB, twice OpenSSL's default ceiling. Cross-checked with an independent
    // scrypt implementation.
    EXPECT_EQ(
        hex(scrypt(view("pleaseletmein"), view("SodiumChloride"), 65536, 8, 1, 64)),
        "12b194c86d7bea77ce0c58f7b27974a6000a9f187df8bbc2a263c5fd22ce3c21cf9754425eb5f47e334eddbfa743838aae"
        "92169e5cd44a65bcb82fecfef40f8a");
}

TEST(Scrypt, RejectsBadParameters) {
    EXPECT_THROW(scrypt(view("p"), view("s"), 1000, 8, 1, 32), CryptoError); // not a power of two
    EXPECT_THROW(scrypt(view("p"), view("s"), 1, 8, 1, 32), CryptoError);
    EXPECT_THROW(scrypt(view("p"), view("s"), 0, 8, 1, 32), CryptoError);
    EXPECT_THROW(scrypt(view("p"), view("s"), 16, 0, 1, 32), CryptoError);
    EXPECT_THROW(scrypt(view("p"), view("s"), 16, 1, 0, 32), CryptoError);
    EXPECT_THROW(scrypt(view("p"), view("s"), std::uint64_t{1} << 62, 8, 1, 32),
                 CryptoError); // absurd memory
}

// RFC 5869 appendix A, test cases 1-3 (SHA-256).
TEST(Hkdf, Rfc5869Vectors) {
    auto range = [](int from, int to) {
        Bytes b;
        for (int i = from; i < to; ++i)
            b.push_back(static_cast<std::uint8_t>(i));
        return b;
    };
    EXPECT_EQ(hex(hkdfSha256(repeat(0x0b, 22), range(0x00, 0x0d), range(0xf0, 0xfa), 42)),
              "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
    EXPECT_EQ(
        hex(hkdfSha256(range(0x00, 0x50), range(0x60, 0xb0), range(0xb0, 0x100), 82)),
        "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da32"
        "75600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87");
    EXPECT_EQ(hex(hkdfSha256(repeat(0x0b, 22), {}, {}, 42)),
              "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
}

TEST(Hkdf, OutputLengthLimits) {
    EXPECT_EQ(hkdfSha256(view("ikm"), {}, {}, 255 * 32).size(), 255u * 32);
    EXPECT_THROW(hkdfSha256(view("ikm"), {}, {}, 255 * 32 + 1), CryptoError);
    EXPECT_THROW(hkdfSha256(view("ikm"), {}, {}, 0), CryptoError);
}

// RFC 7693 appendix A: BLAKE2b-512 of "abc".
const char* const kAbcBlake2b512 =
    "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533cc9518d3"
    "8aa8dbf1925ab92386edd4009923";

TEST(Blake2b, PublishedVectors) {
    EXPECT_EQ(toHex(blake2b(view("abc"), 64)), kAbcBlake2b512);
    // The BLAKE2 reference keyed test vectors (key 00..3f), messages "" and 00.
    Bytes key(64);
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(
        toHex(blake2b({}, 64, key)),
        "10ebb67700b1868efb4417987acf4690ae9d972fb7a590c2f02871799aaa4786b5e996e8f0f4eb981fc214b005f42d2ff423"
        "3499391653df7aefcbc13fc51568");
    EXPECT_EQ(
        toHex(blake2b(Bytes{0x00}, 64, key)),
        "961f6dd1e4dd30f63901690c512e78e4b45e4742ed197c3c5e45c549fd25f2e4187b0bc9fe30492b16b0d0bc4ef9b0f34c70"
        "03fac09a5ef1532e69430234cebd");
    EXPECT_EQ(toHex(blake2b({}, 32)), "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8");
}

// Salt and personalisation go into the parameter block; values cross-checked with an independent BLAKE2b.
TEST(Blake2b, SaltAndPersonalisation) {
    Bytes salt(16);
    for (std::size_t i = 0; i < salt.size(); ++i)
        salt[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(toHex(blake2b(view("abc"), 32, {}, salt, view("ZcashTest_Person"))),
              "c71e2250a792d2662e068e3a0b3f55d5e087537153f4470708ce999d56c45ccd");
    EXPECT_EQ(
        toHex(blake2b(view("abc"), 64, view("secret"), salt, view("0123456789abcdef"))),
        "37092fb4150041c3c839bf8ba68949b9911fa8d98829d7f339483af8cc63824c44666c958dbb2dbf9592433ac85f1c91752e"
        "04152f20f84887fe6f1e24c0a536");
    const Bytes personal = fromHex("5a63617368506f57c800000009000000"); // "ZcashPoW", n = 200, k = 9
    EXPECT_EQ(toHex(blake2b({}, 32, {}, {}, personal)),
              "4782a27d09e6007451b0056616a10a748726c2319b6ae9e8a5b461464406f952");
}

TEST(Blake2b, RejectsBadParameters) {
    EXPECT_THROW(blake2b(view("x"), 15), CryptoError);
    EXPECT_THROW(blake2b(view("x"), 65), CryptoError);
    EXPECT_THROW(blake2b(view("x"), 32, Bytes(65, 1)), CryptoError);
    EXPECT_THROW(blake2b(view("x"), 32, {}, Bytes(15, 1)), CryptoError);
    EXPECT_THROW(blake2b(view("x"), 32, {}, {}, Bytes(17, 1)), CryptoError);
}

// "abc" given in three parts, one of them empty.
TEST(Blake2bOfParts, EqualsTheDigestOfThePartsRunTogether) {
    const Bytes a = toBytes("a");
    const Bytes bc = toBytes("bc");
    EXPECT_EQ(toHex(blake2bOfParts({a, {}, bc}, 64)), kAbcBlake2b512);
    EXPECT_THROW(blake2bOfParts({a}, 65), CryptoError);
}

} // namespace
