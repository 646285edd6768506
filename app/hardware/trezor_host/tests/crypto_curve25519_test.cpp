// X25519 and Elligator 2 against published vectors, libsodium (test side only) and the committed
// fixture of an independent implementation (tests/oracles/curve25519_fixture.mjs on @noble/curves).

#include "hardware/trezor_host/crypto/curve25519.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using namespace qvtrezor;
using qvcommon::Bytes;
using qvcommon::fromHex;
using qvcommon::toHex;

namespace {

namespace fs = std::filesystem;

const fs::path kTestDir = QV_TREZOR_TEST_DIR;
const fs::path kFixture = kTestDir / "fixtures" / "curve25519_oracle.json";

std::string hexOf(const qvcommon::SecureBytes& b) { return toHex(b); }

Bytes basePoint()
{
    Bytes u(32, 0);
    u[0] = 9;
    return u;
}

BigInt number(const char* decimal)
{
    BIGNUM* n = nullptr;
    EXPECT_TRUE(BN_dec2bn(&n, decimal));
    return BigInt(n);
}

std::string decimal(const BIGNUM* n)
{
    char* text = BN_bn2dec(n);
    std::string out(text);
    OPENSSL_free(text);
    return out;
}

std::string errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

nlohmann::json readFixture()
{
    std::ifstream in(kFixture);
    EXPECT_TRUE(in) << kFixture;
    return nlohmann::json::parse(in);
}

Bytes sodiumX25519(const Bytes& scalar, const Bytes& u)
{
    Bytes out(crypto_scalarmult_BYTES);
    EXPECT_EQ(crypto_scalarmult(out.data(), scalar.data(), u.data()), 0);
    return out;
}

// The DHKEM(X25519, HKDF-SHA256) shared secret of RFC 9180 from the Diffie-Hellman outputs, to check them
// against the published shared secrets.
Bytes dhkemSharedSecret(const Bytes& dh, const Bytes& kemContext)
{
    const Bytes suiteId = {'K', 'E', 'M', 0x00, 0x20};
    auto labeled = [&](std::string_view label, const Bytes& value) {
        Bytes out = qvcommon::toBytes("HPKE-v1");
        out.insert(out.end(), suiteId.begin(), suiteId.end());
        out.insert(out.end(), label.begin(), label.end());
        out.insert(out.end(), value.begin(), value.end());
        return out;
    };
    const auto prk = qvcommon::hkdfSha256Extract({}, labeled("eae_prk", dh));
    Bytes info = {0x00, 0x20};
    const Bytes rest = labeled("shared_secret", kemContext);
    info.insert(info.end(), rest.begin(), rest.end());
    const auto secret = qvcommon::hkdfSha256Expand(prk, info, 32);
    return {secret.begin(), secret.end()};
}

Bytes operator+(Bytes a, const qvcommon::SecureBytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// RFC 7748 section 5.2: the two single evaluations (the first scalar has bit 255 set, the second
// u-coordinate its top bit) and the first step of the iterated one, as copied in Debian's
// python3-cryptography-vectors (asymmetric/X25519/rfc7748.txt).
TEST(TrezorCurve25519, X25519MatchesTheRfc7748Vectors)
{
    const struct {
        const char* scalar;
        const char* u;
        const char* result;
    } cases[] = {
        {"a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
         "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
         "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
        {"4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
         "e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493",
         "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
        {"0900000000000000000000000000000000000000000000000000000000000000",
         "0900000000000000000000000000000000000000000000000000000000000000",
         "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexOf(curve25519(fromHex(c.scalar), fromHex(c.u))), c.result) << c.scalar;
}

// RFC 9180 (HPKE) test vectors, DHKEM(X25519, HKDF-SHA256): the first base-mode and the first
// auth-mode case. The public keys are X25519 on the base point of unclamped secret keys (the
// receiver's of the first has bit 255 set), and both sides' Diffie-Hellman outputs must give the
// published shared secret.
TEST(TrezorCurve25519, KeyPairsAndDiffieHellmanMatchTheHpkeX25519Vectors)
{
    const struct {
        const char* skE;
        const char* pkE;
        const char* skR;
        const char* pkR;
        const char* skS; // empty in base mode
        const char* pkS;
        const char* sharedSecret;
    } cases[] = {
        {"52c4a758a802cd8b936eceea314432798d5baf2d7e9235dc084ab1b9cfa2f736",
         "37fda3567bdbd628e88668c3c8d7e97d1d1253b6d4ea6d44c150f741f1bf4431",
         "4612c550263fc8ad58375df3f557aac531d26850903e55a9f23f21d8534e8ac8",
         "3948cfe0ad1ddb695d780e59077195da6c56506b027329794ab02bca80815c4d", "", "",
         "fe0e18c9f024ce43799ae393c7e8fe8fce9d218875e8227b0187c04e7d2ea1fc"},
        {"ff4442ef24fbc3c1ff86375b0be1e77e88a0de1e79b30896d73411c5ff4c3518",
         "23fb952571a14a25e3d678140cd0e5eb47a0961bb18afcf85896e5453c312e76",
         "fdea67cf831f1ca98d8e27b1f6abeb5b7745e9d35348b80fa407ff6958f9137e",
         "1632d5c2f71c2b38d0a8fcc359355200caa8b1ffdf28618080466c909cb69b2e",
         "dc4a146313cce60a278a5323d321f051c5707e9c45ba21a3479fecdf76fc69dd",
         "8b0c70873dc5aecb7f9ee4e62406a397b350e57012be45cf53b7105ae731790b",
         "2d6db4cf719dc7293fcbf3fa64690708e44e2bebc81f84608677958c0d4448a7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skE);
        const Bytes skE = fromHex(c.skE), pkE = fromHex(c.pkE), skR = fromHex(c.skR), pkR = fromHex(c.pkR);
        EXPECT_EQ(getCurve25519KeyPair(skE).publicKey, pkE);
        EXPECT_EQ(getCurve25519KeyPair(skR).publicKey, pkR);
        Bytes senderDh = Bytes{} + curve25519(skE, pkR), receiverDh = Bytes{} + curve25519(skR, pkE);
        Bytes kemContext = pkE + pkR;
        if (*c.skS) {
            const Bytes skS = fromHex(c.skS), pkS = fromHex(c.pkS);
            EXPECT_EQ(getCurve25519KeyPair(skS).publicKey, pkS);
            senderDh = senderDh + curve25519(skS, pkR);
            receiverDh = receiverDh + curve25519(skR, pkS);
            kemContext = kemContext + pkS;
        }
        EXPECT_EQ(senderDh, receiverDh);
        EXPECT_EQ(toHex(dhkemSharedSecret(senderDh, kemContext)), c.sharedSecret);
    }
}

TEST(TrezorCurve25519, X25519AgreesWithTheOracleFixtureAndWithLibsodium)
{
    ASSERT_EQ(sodium_init() >= 0, true);
    const auto fixture = readFixture();
    ASSERT_EQ(fixture["x25519"].size(), 1000u);
    int topBitsSet = 0;
    for (const auto& c : fixture["x25519"]) {
        const Bytes scalar = fromHex(c["scalar"].get<std::string>()), u = fromHex(c["u"].get<std::string>());
        const std::string expected = c["result"];
        const auto ours = hexOf(curve25519(scalar, u));
        ASSERT_EQ(ours, expected) << c.dump();
        ASSERT_EQ(toHex(sodiumX25519(scalar, u)), expected) << c.dump();
        topBitsSet += (u[31] & 0x80) ? 1 : 0;
    }
    // The draws do exercise the ignored bit.
    EXPECT_GT(topBitsSet, 100);
}

TEST(TrezorCurve25519, Elligator2AgreesWithTheOracleFixture)
{
    const auto fixture = readFixture();
    ASSERT_EQ(fixture["elligator2"].size(), 1000u);
    for (const auto& c : fixture["elligator2"]) {
        Bytes input = fromHex(c["input"].get<std::string>());
        const std::string expected = c["u"];
        ASSERT_EQ(hexOf(elligator2(input)), expected) << c.dump();
        input[31] ^= 0x80; // the top bit is not part of the field element
        ASSERT_EQ(hexOf(elligator2(input)), expected) << c.dump();
    }
}

TEST(TrezorCurve25519, InputBitsThatDoNotCountAndElligator2OfZero)
{
    const Bytes k = fromHex("4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d");
    const Bytes u = fromHex("e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493");
    auto with = [](Bytes b, std::size_t index, std::uint8_t value) {
        b[index] = value;
        return b;
    };
    const Bytes zeros(32, 0), ones(32, 0xFF);
    const Bytes p = with(with(ones, 0, 0xED), 31, 0x7F);
    const Bytes pPlus9 = with(p, 0, 0xF6);
    const Bytes kUnclamped = with(with(k, 0, k[0] ^ 0x07), 31, k[31] ^ 0xC0);

    const struct {
        const char* what;
        qvcommon::SecureBytes actual;
        qvcommon::SecureBytes expected;
    } cases[] = {
        {"the top bit of u is ignored", curve25519(k, with(u, 31, u[31] & 0x7F)), curve25519(k, u)},
        {"bits that clamping sets or clears do not count", curve25519(kUnclamped, u), curve25519(k, u)},
        {"u is taken modulo p: p + 9 is the base point", curve25519(k, pPlus9), curve25519(k, basePoint())},
        // u = 0: the first candidate -A is not on the curve, so the second, 2u^2 * x1 = 0, is taken.
        {"elligator 2 of zero is zero", elligator2(zeros), qvcommon::toSecure(zeros)},
        {"elligator 2 ignores the top bit", elligator2(with(zeros, 31, 0x80)), qvcommon::toSecure(zeros)},
        {"elligator 2 of p is that of zero", elligator2(p), qvcommon::toSecure(zeros)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexOf(c.actual), hexOf(c.expected)) << c.what;
}

TEST(TrezorCurve25519, KeyPairHoldsTheClampedCopyAndLeavesTheSeedAlone)
{
    ASSERT_EQ(sodium_init() >= 0, true);
    const Bytes seed(32, 0xFF);
    const Bytes before = seed;
    const auto pair = getCurve25519KeyPair(seed);
    EXPECT_EQ(seed, before);
    EXPECT_EQ(hexOf(pair.privateKey), "f8" + std::string(60, 'f') + "7f");
    Bytes expected(crypto_scalarmult_BYTES);
    ASSERT_EQ(crypto_scalarmult_base(expected.data(), seed.data()), 0);
    EXPECT_EQ(pair.publicKey, expected);
    EXPECT_EQ(Bytes{} + curve25519(pair.privateKey, basePoint()), expected);
}

TEST(TrezorCurve25519, WrongLengthsFail)
{
    for (const std::size_t size : {0u, 31u, 33u}) {
        SCOPED_TRACE(size);
        const Bytes bad(size, 1), good(32, 1);
        EXPECT_EQ(errorOf([&] { decodeScalar(bad); }), "Invalid length of scalar");
        EXPECT_EQ(errorOf([&] { curve25519(bad, good); }), "Invalid length of scalar");
        EXPECT_EQ(errorOf([&] { getCurve25519KeyPair(bad); }), "Invalid length of scalar");
        EXPECT_THROW(decodeCoordinate(bad), qvcommon::CryptoError);
        EXPECT_THROW(curve25519(good, bad), qvcommon::CryptoError);
        EXPECT_THROW(elligator2(bad), qvcommon::CryptoError);
    }
}

TEST(TrezorCurve25519, CodecsReadAndWriteLittleEndianAndReduceModuloP)
{
    const Bytes ones(32, 0xFF);
    // Clamped: low three bits and bit 255 cleared, bit 254 set.
    EXPECT_EQ(decimal(decodeScalar(ones).get()), // 2^255 - 8
              "57896044618658097711785492504343953926634992332820282019728792003956564819960");
    EXPECT_EQ(BN_num_bits(decodeScalar(Bytes(32, 0)).get()), 255);
    // Masked but not reduced: 2^255 - 1.
    const auto masked = decodeCoordinate(ones);
    EXPECT_EQ(BN_num_bits(masked.get()), 255);
    EXPECT_EQ(decimal(masked.get()),
              "57896044618658097711785492504343953926634992332820282019728792003956564819967");

    EXPECT_EQ(decimal(littleEndianBytesToBigInt(fromHex("0102")).get()), "513");
    const struct {
        const char* value;
        const char* bytes;
    } writes[] = {
        {"513", "0102000000000000000000000000000000000000000000000000000000000000"},
        // p + 1 and 2^256 - 1 = 2p + 37
        {"57896044618658097711785492504343953926634992332820282019728792003956564819950",
         "0100000000000000000000000000000000000000000000000000000000000000"},
        {"115792089237316195423570985008687907853269984665640564039457584007913129639935",
         "2500000000000000000000000000000000000000000000000000000000000000"},
    };
    for (const auto& w : writes)
        EXPECT_EQ(toHex(Bytes{} + bigintToLittleEndianBytes(number(w.value).get())), w.bytes) << w.value;
}

TEST(TrezorCurve25519, ConstantsAndPow)
{
    const auto& c = getConstants();
    EXPECT_EQ(decimal(c.p.get()), "57896044618658097711785492504343953926634992332820282019728792003956564819949");
    EXPECT_EQ(decimal(c.a.get()), "486662");
    EXPECT_EQ(decimal(c.a24.get()), "121666");
    BN_CTX* ctx = BN_CTX_new();
    BigInt t(BN_new());
    // sqrt(-1)^2 = p - 1
    ASSERT_TRUE(BN_mod_sqr(t.get(), c.sqrtMinusOne.get(), c.p.get(), ctx));
    ASSERT_TRUE(BN_add_word(t.get(), 1));
    EXPECT_EQ(BN_cmp(t.get(), c.p.get()), 0);
    // 8 (p - 5) / 8 + 5 = p
    ASSERT_TRUE(BN_lshift(t.get(), c.pMinus5Over8.get(), 3));
    ASSERT_TRUE(BN_add_word(t.get(), 5));
    EXPECT_EQ(BN_cmp(t.get(), c.p.get()), 0);
    BN_CTX_free(ctx);

    const struct {
        const char* base;
        const char* exponent;
        const char* modulus;
        const char* result;
    } cases[] = {
        {"3", "5", "7", "5"},
        {"5", "0", "7", "1"},
        {"10", "1", "7", "3"},
        {"2", "57896044618658097711785492504343953926634992332820282019728792003956564819948",
         "57896044618658097711785492504343953926634992332820282019728792003956564819949", "1"}, // Fermat
    };
    for (const auto& p : cases)
        EXPECT_EQ(decimal(pow(number(p.base).get(), number(p.exponent).get(), number(p.modulus).get()).get()), p.result)
            << p.base << "^" << p.exponent;
}

// Where node and the pinned packages are present, the script rewrites the committed fixture exactly.
TEST(TrezorCurve25519, OracleFixtureIsWhatTheScriptWrites)
{
    const fs::path testsDir = kTestDir / ".." / ".." / ".." / ".." / "tests";
    if (std::system("command -v node > /dev/null 2>&1") != 0 || !fs::exists(testsDir / "node_modules" / "@noble" / "curves"))
        GTEST_SKIP() << "no node or no npm ci in tests/: the committed fixture is used as it is";
    std::string pattern = (fs::temp_directory_path() / "curve25519-oracle-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const std::string home = dir.string();
    const std::string command = "cd " + testsDir.string() + " && env HOME=" + home + " XDG_CONFIG_HOME=" + home +
                                "/config XDG_CACHE_HOME=" + home + "/cache node oracles/curve25519_fixture.mjs " +
                                home + "/fixture.json 2> " + home + "/errors.txt";
    const int status = std::system(command.c_str());
    auto slurp = [](const fs::path& path) {
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    };
    EXPECT_EQ(status, 0) << slurp(dir / "errors.txt");
    EXPECT_TRUE(slurp(dir / "fixture.json") == slurp(kFixture)) << "regenerate with: cd tests && node oracles/curve25519_fixture.mjs";
    std::error_code ec;
    if (dir.is_absolute() && dir.filename().string().starts_with("curve25519-oracle-"))
        fs::remove_all(dir, ec);
}
