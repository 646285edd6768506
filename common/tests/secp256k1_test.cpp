#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace qvcommon;
namespace ec = qvcommon::secp256k1;

Bytes hex(std::string_view text) {
    return fromHex(text);
}

Bytes hashOf(std::string_view text) {
    const Hash256 h = sha256(view(text));
    return Bytes(h.begin(), h.end());
}

const Bytes kOne = hex("0000000000000000000000000000000000000000000000000000000000000001");
const Bytes kOrder = hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141");
const Bytes kOrderMinusOne = hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364140");
const Bytes kKeyA = hex("B7E151628AED2A6ABF7158809CF4F3C762E7160F38B4DA56A784D9045190CFEF");
const Bytes kKeyB = hex("C90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B14E5C9");

// n - s over 32 big-endian bytes: turns a low-S signature into its high-S twin.
Bytes negateScalar(ByteView s) {
    Bytes out(32);
    int borrow = 0;
    for (int i = 31; i >= 0; --i) {
        int d = kOrder[i] - s[i] - borrow;
        borrow = d < 0 ? 1 : 0;
        out[i] = static_cast<std::uint8_t>(d + 256 * borrow);
    }
    return out;
}

// --- BIP-340 ------------------------------------------------------------------------------------

struct SchnorrCase {
    int index;
    const char* secretKey; // empty: verification-only case
    const char* publicKey;
    const char* auxRand;
    const char* message;
    const char* signature;
    bool valid;
    const char* comment;
};

// Every case of the BIP-340 test vectors.
const SchnorrCase kSchnorrCases[] = {
    {0, "0000000000000000000000000000000000000000000000000000000000000003",
     "F9308A019258C31049344F85F89D5229B531C845836F99B08601F113BCE036F9",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "E907831F80848D1069A5371B402410364BDF1C5F8307B0084C55F1CE2DCA821525F66A4A85EA8B71E482A74F382D2CE5EBEEE8F"
     "DB2172F477DF4900D310536C0",
     true, ""},
    {1, "B7E151628AED2A6ABF7158809CF4F3C762E7160F38B4DA56A784D9045190CFEF",
     "DFF1D77F2A671C5F36183726DB2341BE58FEAE1DA2DECED843240F7B502BA659",
     "0000000000000000000000000000000000000000000000000000000000000001",
     "243F6A8885A308D313198A2E03707344A4093822299F31D0082EFA98EC4E6C89",
     "6896BD60EEAE296DB48A229FF71DFE071BDE413E6D43F917DC8DCF8C78DE33418906D11AC976ABCCB20B091292BFF4EA897EFCB"
     "639EA871CFA95F6DE339E4B0A",
     true, ""},
    {2, "C90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B14E5C9",
     "DD308AFEC5777E13121FA72B9CC1B7CC0139715309B086C960E18FD969774EB8",
     "C87AA53824B4D7AE2EB035A2B5BBBCCC080E76CDC6D1692C4B0B62D798E6D906",
     "7E2D58D8B3BCDF1ABADEC7829054F90DDA9805AAB56C77333024B9D0A508B75C",
     "5831AAEED7B44BB74E5EAB94BA9D4294C49BCF2A60728D8B4C200F50DD313C1BAB745879A5AD954A72C45A91C3A51D3C7ADEA98"
     "D82F8481E0E1E03674A6F3FB7",
     true, ""},
    {3, "0B432B2677937381AEF05BB02A66ECD012773062CF3FA2549E44F58ED2401710",
     "25D1DFF95105F5253C4022F628A996AD3A0D95FBF21D468A1B33F8C160D8F517",
     "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
     "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
     "7EB0509757E246F19449885651611CB965ECC1A187DD51B64FDA1EDC9637D5EC97582B9CB13DB3933705B32BA982AF5AF25FD78"
     "881EBB32771FC5922EFC66EA3",
     true, "test fails if msg is reduced modulo p or n"},
    {4, "", "D69C3509BB99E412E68B0FE8544E72837DFA30746D8BE2AA65975F29D22DC7B9", "",
     "4DF3C3F68FCC83B27E9D42C90431A72499F17875C81A599B566C9889B9696703",
     "00000000000000000000003B78CE563F89A0ED9414F5AA28AD0D96D6795F9C6376AFB1548AF603B3EB45C9F8207DEE1060CB71C"
     "04E80F593060B07D28308D7F4",
     true, ""},
    {5, "", "EEFDEA4CDB677750A420FEE807EACF21EB9898AE79B9768766E4FAA04A2D4A34", "",
     "243F6A8885A308D313198A2E03707344A4093822299F31D0082EFA98EC4E6C89",
     "6CFF5C3BA86C69EA4B7376F31A9BCB4F74C1976089B2D9963DA2E5543E17776969E89B4C5564D00349106B8497785DD7D1D713A"
     "8AE82B32FA79D5F7FC407D39B",
     false, "public key not on the curve"},
    {6, "", "DFF1D77F2A671C5F36183726DB2341BE58FEAE1DA2DECED843240F7B502BA659", "",
     "243F6A8885A308D313198A2E03707344A4093822299F31D0082EFA98EC4E6C89",
     "FFF97BD5755EEEA420453A14355235D382F6472F8568A18B2F057A14602975563CC27944640AC607CD107AE10923D9EF7A73C64"
     "3E166BE5EBEAFA34B1AC553E2",
     false, "has_even_y(R) is false"},
    {7, "", "DFF1D77F2A671C5F36183726DB2341BE58FEAE1DA2DECED843240F7B502BA659", "",
     "243F6A8885A308D313198A2E03707344A4093822299F31D0082EFA98EC4E6C89",
     "1FA62E331EDBC21C394792D2AB1100A7B432B013DF3F6FF4F99FCB33E0E1515F28890B3EDB6E7189B630448B515CE4F8622A954"
     "CFE545735AAEA5134FCCDB2BD",
     false, "negated message"},
    {8, "", "DFF1D77F2A671C5F36183726DB2341BE58FEAE1DA2DECED843240F7B502BA659", "",
     "243F6A8885A308D313198A2E03707344A4093822299F31D0082EFA98EC4E6C89",
     "6CFF5C3BA86C69EA4B7376F31A9BCB4F74C1976089B2D9963DA2E5543E177769961764B3AA9B2FFCB6EF947B6887A226E8D7C93"
     "E00C5ED0C1834FF0D0C2E6DA6",
     false, "negated s value"},
    {9, "", "DFF1D77F2A671C5F36183726DB2341BE58FEAE1DA2DECED843240F7B502BA659", "",
     "243F6A8885A308D313198A2E03707344A4093822299F31D0082EFA98EC4E6C89",
     "0000000000000000000000000000000000000000000000000000000000000000123DDA8328AF9C23A94C1FEECFD123BA4FB7347"
     "6F0D594DCB65C6425BD186051",
     false,
     "sG - eP is infinite. Test fails in single verification if has_even_y(inf) is defined as true and "
     "x(inf) as 0"},
    {10, "", "DFF1D77F2A671C5F36183726DB2341BE58FEAE1DA2DECED843240F7B502BA659", "",
     "243F6A8885A308D313198A2E03707344A4093822299F31D0082EFA98EC4E6C89",
     "00000000000000000000000000000000000000000000000000000000000000017615FBAF5AE28864013C099742DEADB4DBA87F1"
     "1AC6754F93780D5A1837CF197",
     false,
     "sG - eP is infinite. Test fails in single verification if has_even_y(inf) is defined as true and "
     "x(inf) as 1"},
    {11, "", "DFF1D77F2A671C5F36183726DB2341BE58FEAE1DA2DECED843240F7B502BA659", "",
     "243F6A8885A308D313198A2E03707344A4093822299F31D0082EFA98EC4E6C89",
     "4A298DACAE57395A15D0795DDBFD1DCB564DA82B0F269BC70A74F8220429BA1D69E89B4C5564D00349106B8497785DD7D1D713A"
     "8AE82B32FA79D5F7FC407D39B",
     false, "sig[0:32] is not an X coordinate on the curve"},
    {12, "", "DFF1D77F2A671C5F36183726DB2341BE58FEAE1DA2DECED843240F7B502BA659", "",
     "243F6A8885A308D313198A2E03707344A4093822299F31D0082EFA98EC4E6C89",
     "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2F69E89B4C5564D00349106B8497785DD7D1D713A"
     "8AE82B32FA79D5F7FC407D39B",
     false, "sig[0:32] is equal to field size"},
    {13, "", "DFF1D77F2A671C5F36183726DB2341BE58FEAE1DA2DECED843240F7B502BA659", "",
     "243F6A8885A308D313198A2E03707344A4093822299F31D0082EFA98EC4E6C89",
     "6CFF5C3BA86C69EA4B7376F31A9BCB4F74C1976089B2D9963DA2E5543E177769FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE"
     "6AF48A03BBFD25E8CD0364141",
     false, "sig[32:64] is equal to curve order"},
    {14, "", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC30", "",
     "243F6A8885A308D313198A2E03707344A4093822299F31D0082EFA98EC4E6C89",
     "6CFF5C3BA86C69EA4B7376F31A9BCB4F74C1976089B2D9963DA2E5543E17776969E89B4C5564D00349106B8497785DD7D1D713A"
     "8AE82B32FA79D5F7FC407D39B",
     false, "public key is not a valid X coordinate because it exceeds the field size"},
    {15, "0340034003400340034003400340034003400340034003400340034003400340",
     "778CAA53B4393AC467774D09497A87224BF9FAB6F6E68B23086497324D6FD117",
     "0000000000000000000000000000000000000000000000000000000000000000", "",
     "71535DB165ECD9FBBC046E5FFAEA61186BB6AD436732FCCC25291A55895464CF6069CE26BF03466228F19A3A62DB8A649F2D560"
     "FAC652827D1AF0574E427AB63",
     true, "message of size 0 (added 2022-12)"},
    {16, "0340034003400340034003400340034003400340034003400340034003400340",
     "778CAA53B4393AC467774D09497A87224BF9FAB6F6E68B23086497324D6FD117",
     "0000000000000000000000000000000000000000000000000000000000000000", "11",
     "08A20A0AFEF64124649232E0693C583AB1B9934AE63B4C3511F3AE1134C6A303EA3173BFEA6683BD101FA5AA5DBC1996FE7CACF"
     "C5A577D33EC14564CEC2BACBF",
     true, "message of size 1 (added 2022-12)"},
    {17, "0340034003400340034003400340034003400340034003400340034003400340",
     "778CAA53B4393AC467774D09497A87224BF9FAB6F6E68B23086497324D6FD117",
     "0000000000000000000000000000000000000000000000000000000000000000", "0102030405060708090A0B0C0D0E0F1011",
     "5130F39A4059B43BC7CAC09A19ECE52B5D8699D1A71E3C52DA9AFDB6B50AC370C4A482B77BF960F8681540E25B6771ECE1E5A37"
     "FD80E5A51897C5566A97EA5A5",
     true, "message of size 17 (added 2022-12)"},
    {18, "0340034003400340034003400340034003400340034003400340034003400340",
     "778CAA53B4393AC467774D09497A87224BF9FAB6F6E68B23086497324D6FD117",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
     "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999",
     "403B12B0D8555A344175EA7EC746566303321E5DBFA8BE6F091635163ECA79A8585ED3E3170807E7C03B720FC54C7B23897FCBA"
     "0E9D0B4A06894CFD249F22367",
     true, "message of size 100 (added 2022-12)"},
};

TEST(Secp256k1Schnorr, PublishedVectors) {
    for (const auto& c : kSchnorrCases) {
        SCOPED_TRACE("BIP-340 case " + std::to_string(c.index) + " " + c.comment);
        const Bytes pub = hex(c.publicKey);
        const Bytes msg = hex(c.message);
        const Bytes sig = hex(c.signature);
        if (*c.secretKey != '\0') {
            const SecureBytes key = toSecure(hex(c.secretKey));
            EXPECT_EQ(ec::xOnlyPublicKey(key), pub);
            EXPECT_EQ(ec::schnorrSignWithAux(key, msg, hex(c.auxRand)), sig);
        }
        EXPECT_EQ(ec::schnorrVerify(pub, msg, sig), c.valid);
    }
}

TEST(Secp256k1Schnorr, RandomAuxSignaturesDifferButVerify) {
    const Bytes msg = hashOf("pay to taproot");
    const Bytes pub = ec::xOnlyPublicKey(kKeyA);
    const Bytes first = ec::schnorrSign(kKeyA, msg);
    const Bytes second = ec::schnorrSign(kKeyA, msg);
    EXPECT_NE(first, second);
    EXPECT_TRUE(ec::schnorrVerify(pub, msg, first));
    EXPECT_TRUE(ec::schnorrVerify(pub, msg, second));
    EXPECT_FALSE(ec::schnorrVerify(ec::xOnlyPublicKey(kKeyB), msg, first));
}

TEST(Secp256k1Schnorr, NoAuxIsDeterministicAndEqualsZeroAux) {
    const Bytes msg = toBytes("a message that is not 32 bytes long");
    const Bytes none = ec::schnorrSignWithAux(kKeyA, msg, {});
    EXPECT_EQ(none, ec::schnorrSignWithAux(kKeyA, msg, {}));
    EXPECT_EQ(none, ec::schnorrSignWithAux(kKeyA, msg, Bytes(32, 0)));
    EXPECT_TRUE(ec::schnorrVerify(ec::xOnlyPublicKey(kKeyA), msg, none));
}

TEST(Secp256k1Schnorr, RejectsBadInput) {
    const Bytes msg = hashOf("m");
    EXPECT_THROW(ec::schnorrSignWithAux(Bytes(32, 0), msg, {}), CryptoError);
    EXPECT_THROW(ec::schnorrSignWithAux(kOrder, msg, {}), CryptoError);
    EXPECT_THROW(ec::schnorrSignWithAux(kKeyA, msg, Bytes(31, 0)), CryptoError);
    EXPECT_THROW(ec::xOnlyPublicKey(Bytes(31, 1)), CryptoError);
    const Bytes sig = ec::schnorrSign(kKeyA, msg);
    const Bytes pub = ec::xOnlyPublicKey(kKeyA);
    EXPECT_FALSE(ec::schnorrVerify(pub, msg, Bytes(sig.begin(), sig.end() - 1)));
    EXPECT_FALSE(ec::schnorrVerify(Bytes(pub.begin(), pub.end() - 1), msg, sig));
    EXPECT_FALSE(
        ec::isValidXOnlyPublicKey(hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC30")));
}

// --- keys ---------------------------------------------------------------------------------------

TEST(Secp256k1Keys, GeneratorFromKeyOne) {
    EXPECT_EQ(ec::publicKeyFromPrivate(kOne),
              hex("0279BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798"));
    const Bytes uncompressed = ec::publicKeyFromPrivate(kOne, false);
    EXPECT_EQ(uncompressed, hex("0479BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798"
                                "483ADA7726A3C4655DA4FBFC0E1108A8FD17B448A68554199C47D08FFB10D4B8"));
    EXPECT_EQ(ec::serializePublicKey(uncompressed, true), ec::publicKeyFromPrivate(kOne));
    EXPECT_EQ(ec::serializePublicKey(ec::publicKeyFromPrivate(kOne), false), uncompressed);
}

TEST(Secp256k1Keys, PrivateKeyRange) {
    EXPECT_TRUE(ec::isValidPrivateKey(kOne));
    EXPECT_TRUE(ec::isValidPrivateKey(kOrderMinusOne));
    EXPECT_FALSE(ec::isValidPrivateKey(Bytes(32, 0)));
    EXPECT_FALSE(ec::isValidPrivateKey(kOrder));
    EXPECT_FALSE(ec::isValidPrivateKey(Bytes(32, 0xFF)));
    EXPECT_FALSE(ec::isValidPrivateKey(Bytes(31, 1)));
    EXPECT_FALSE(ec::isValidPrivateKey(Bytes(33, 1)));
    EXPECT_THROW(ec::publicKeyFromPrivate(kOrder), CryptoError);
    EXPECT_THROW(ec::publicKeyFromPrivate(Bytes{}), CryptoError);
}

TEST(Secp256k1Keys, RejectsMalformedPublicKeys) {
    const Bytes good = ec::publicKeyFromPrivate(kKeyA);
    Bytes badPrefix = good;
    badPrefix[0] = 0x05;
    const Bytes offCurve = hex("020000000000000000000000000000000000000000000000000000000000000007");
    for (const Bytes& bad : {badPrefix, offCurve, Bytes(good.begin(), good.end() - 1), Bytes{}}) {
        EXPECT_FALSE(ec::isValidPublicKey(bad));
        EXPECT_THROW(ec::serializePublicKey(bad, true), CryptoError);
    }
    EXPECT_TRUE(ec::isValidPublicKey(good));
}

// --- ECDSA --------------------------------------------------------------------------------------

struct EcdsaCase {
    const char* privateKey;
    const char* message; // signed as its SHA-256
    const char* signature;
};

// Widely published RFC 6979 (SHA-256) signatures on secp256k1, in low-S form.
const EcdsaCase kEcdsaCases[] = {
    {"0000000000000000000000000000000000000000000000000000000000000001", "Satoshi Nakamoto",
     "934b1ea10a4b3c1757e2b0c017d0b6143ce3c9a7e6a4a49860d7a6ab210ee3d8"
     "2442ce9d2b916064108014783e923ec36b49743e2ffa1c4496f01a512aafd9e5"},
    {"0000000000000000000000000000000000000000000000000000000000000001",
     "All those moments will be lost in time, like tears in rain. Time to die...",
     "8600dbd41e348fe5c9465ab92d23e3db8b98b873beecd930736488696438cb6b"
     "547fe64427496db33bf66019dacbf0039c04199abb0122918601db38a72cfc21"},
    {"fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140", "Satoshi Nakamoto",
     "fd567d121db66e382991534ada77a6bd3106f0a1098c231e47993447cd6af2d0"
     "6b39cd0eb1bc8603e159ef5c20a5c8ad685a45b06ce9bebed3f153d10d93bed5"},
    {"f8b8af8ce3c7cca5e300d33939540c10d45ce001b8f252bfbc57ba0342904181", "Alan Turing",
     "7063ae83e7f62bbb171798131b4a0564b956930092b33b07b395615d9ec7e15c"
     "58dfcc1e00a35e1572f366ffe34ba0fc47db1e7189759b9fb233c5b05ab388ea"},
};

TEST(Secp256k1Ecdsa, Rfc6979KnownSignatures) {
    for (const auto& c : kEcdsaCases) {
        SCOPED_TRACE(c.message);
        const SecureBytes key = toSecure(hex(c.privateKey));
        const Bytes pub = ec::publicKeyFromPrivate(key);
        const Bytes hash = hashOf(c.message);
        const Bytes sig = ec::signCompact(key, hash);
        EXPECT_EQ(sig, hex(c.signature));
        EXPECT_TRUE(ec::verifyCompact(pub, hash, sig));
        EXPECT_TRUE(ec::verifyCompact(ec::serializePublicKey(pub, false), hash, sig));
        EXPECT_FALSE(ec::verifyCompact(pub, hashOf("something else"), sig));

        const Bytes der = ec::signDer(key, hash);
        EXPECT_EQ(der[0], 0x30);
        EXPECT_TRUE(ec::verifyDer(pub, hash, der));
        EXPECT_FALSE(ec::verifyDer(ec::publicKeyFromPrivate(kKeyB), hash, der));
    }
}

TEST(Secp256k1Ecdsa, RejectsHighSAndMalformedSignatures) {
    const Bytes hash = hashOf("Satoshi Nakamoto");
    const Bytes pub = ec::publicKeyFromPrivate(kOne);
    const Bytes sig = ec::signCompact(kOne, hash);
    Bytes highS(sig.begin(), sig.begin() + 32);
    const Bytes negS = negateScalar(ByteView(sig).subspan(32));
    highS.insert(highS.end(), negS.begin(), negS.end());
    EXPECT_FALSE(ec::verifyCompact(pub, hash, highS));

    EXPECT_FALSE(ec::verifyCompact(pub, hash, Bytes(64, 0)));
    EXPECT_FALSE(ec::verifyCompact(pub, hash, Bytes(64, 0xFF)));
    EXPECT_FALSE(ec::verifyCompact(pub, hash, Bytes(sig.begin(), sig.end() - 1)));
    EXPECT_FALSE(ec::verifyCompact(pub, Bytes(hash.begin(), hash.end() - 1), sig));
    EXPECT_FALSE(ec::verifyCompact(Bytes(33, 0), hash, sig));

    Bytes der = ec::signDer(kOne, hash);
    EXPECT_FALSE(ec::verifyDer(pub, hash, Bytes(der.begin(), der.end() - 1)));
    der[0] = 0x31;
    EXPECT_FALSE(ec::verifyDer(pub, hash, der));
    EXPECT_FALSE(ec::verifyDer(pub, hash, Bytes{}));
    EXPECT_THROW(ec::signCompact(kOne, Bytes(31, 0)), CryptoError);
    EXPECT_THROW(ec::signDer(Bytes(32, 0), hash), CryptoError);
}

TEST(Secp256k1Ecdsa, RecoverableRoundTrip) {
    for (const Bytes* key : {&kOne, &kKeyA, &kKeyB, &kOrderMinusOne}) {
        const Bytes hash = hashOf("recover me");
        const Bytes sig = ec::signRecoverable(*key, hash);
        ASSERT_EQ(sig.size(), 65u);
        EXPECT_LE(sig[64], 3);
        EXPECT_EQ(Bytes(sig.begin(), sig.begin() + 64), ec::signCompact(*key, hash));
        EXPECT_EQ(ec::recoverPublicKey(sig, hash), ec::publicKeyFromPrivate(*key));
        EXPECT_EQ(ec::recoverPublicKey(sig, hash, false), ec::publicKeyFromPrivate(*key, false));

        // The other parity of R always exists and yields some other key.
        Bytes otherParity = sig;
        otherParity[64] ^= 1;
        EXPECT_NE(ec::recoverPublicKey(otherParity, hash), ec::publicKeyFromPrivate(*key));
    }
}

TEST(Secp256k1Ecdsa, RecoveryRejectsBadInput) {
    const Bytes hash = hashOf("recover me");
    Bytes sig = ec::signRecoverable(kKeyA, hash);
    Bytes badId = sig;
    badId[64] = 4;
    EXPECT_THROW(ec::recoverPublicKey(badId, hash), CryptoError);
    EXPECT_THROW(ec::recoverPublicKey(Bytes(sig.begin(), sig.end() - 1), hash), CryptoError);
    Bytes zero(65, 0);
    EXPECT_THROW(ec::recoverPublicKey(zero, hash), CryptoError);
    Bytes overflowR = sig;
    std::copy(kOrder.begin(), kOrder.end(), overflowR.begin());
    EXPECT_THROW(ec::recoverPublicKey(overflowR, hash), CryptoError);
}

// --- ECDH ---------------------------------------------------------------------------------------

TEST(Secp256k1Ecdh, BothSidesAgreeOnTheSharedPoint) {
    const Bytes pubA = ec::publicKeyFromPrivate(kKeyA);
    const Bytes pubB = ec::publicKeyFromPrivate(kKeyB);
    const SecureBytes ab = ec::ecdh(pubB, kKeyA);
    EXPECT_EQ(ab, ec::ecdh(pubA, kKeyB));
    EXPECT_EQ(ab, ec::ecdh(ec::serializePublicKey(pubA, false), kKeyB));

    // Shared point = a*B; the hashed form is SHA-256 of its compressed encoding.
    const Bytes point = ec::publicKeyTweakMul(pubB, kKeyA);
    const Hash256 h = sha256(point);
    EXPECT_EQ(ab, SecureBytes(h.begin(), h.end()));
    const SecureBytes x = ec::ecdhSharedX(pubB, kKeyA);
    EXPECT_EQ(x, SecureBytes(point.begin() + 1, point.end()));
    EXPECT_EQ(x, ec::ecdhSharedX(pubA, kKeyB));
}

TEST(Secp256k1Ecdh, RejectsBadKeys) {
    const Bytes pubB = ec::publicKeyFromPrivate(kKeyB);
    EXPECT_THROW(ec::ecdh(pubB, Bytes(32, 0)), CryptoError);
    EXPECT_THROW(ec::ecdh(pubB, kOrder), CryptoError);
    EXPECT_THROW(ec::ecdh(hex("020000000000000000000000000000000000000000000000000000000000000007"), kKeyA),
                 CryptoError);
    EXPECT_THROW(ec::ecdhSharedX(Bytes(32, 2), kKeyA), CryptoError);
}

// --- tweaks -------------------------------------------------------------------------------------

TEST(Secp256k1Tweak, PrivateAndPublicSidesAgree) {
    const Bytes tweak = hashOf("tweak");
    const Bytes pub = ec::publicKeyFromPrivate(kKeyA);
    EXPECT_EQ(ec::publicKeyFromPrivate(ec::privateKeyTweakAdd(kKeyA, tweak)),
              ec::publicKeyTweakAdd(pub, tweak));
    EXPECT_EQ(ec::publicKeyFromPrivate(ec::privateKeyTweakMul(kKeyA, tweak)),
              ec::publicKeyTweakMul(pub, tweak));
    EXPECT_EQ(ec::publicKeyFromPrivate(ec::privateKeyTweakMul(kKeyA, tweak), false),
              ec::publicKeyTweakMul(pub, tweak, false));
    // 1 * k = k, and G + 1*G = 2G.
    EXPECT_EQ(ec::privateKeyTweakMul(kOne, kKeyB), toSecure(kKeyB));
    EXPECT_EQ(
        ec::publicKeyTweakAdd(ec::publicKeyFromPrivate(kOne), kOne),
        ec::publicKeyFromPrivate(hex("0000000000000000000000000000000000000000000000000000000000000002")));
}

TEST(Secp256k1Tweak, RejectsOutOfRangeTweaksAndZeroResults) {
    const Bytes pub = ec::publicKeyFromPrivate(kOne);
    EXPECT_THROW(ec::privateKeyTweakAdd(kOne, kOrderMinusOne), CryptoError); // result zero
    EXPECT_THROW(ec::publicKeyTweakAdd(pub, kOrderMinusOne), CryptoError);   // point at infinity
    EXPECT_THROW(ec::privateKeyTweakAdd(kOne, kOrder), CryptoError);
    EXPECT_THROW(ec::publicKeyTweakAdd(pub, kOrder), CryptoError);
    EXPECT_THROW(ec::privateKeyTweakMul(kOne, Bytes(32, 0)), CryptoError);
    EXPECT_THROW(ec::publicKeyTweakMul(pub, Bytes(32, 0)), CryptoError);
    EXPECT_THROW(ec::privateKeyTweakMul(kOne, kOrder), CryptoError);
    EXPECT_THROW(ec::privateKeyTweakAdd(kOne, Bytes(31, 1)), CryptoError);
    EXPECT_THROW(ec::xOnlyTweakAdd(Bytes(32, 0xFF), kOne), CryptoError);
}

// BIP-341 wallet test vectors: internal key + TapTweak -> output key.
struct TaprootOutputCase {
    const char* internalKey;
    const char* tweak;
    const char* outputKey;
    std::optional<bool> oddY; // from the first control block's low bit, where the case has one
};

const TaprootOutputCase kTaprootOutputs[] = {
    {"d6889cb081036e0faefa3a35157ad71086b123b2b144b649798b494c300a961d",
     "b86e7be8f39bab32a6f2c0443abbc210f0edac0e2c53d501b36b64437d9c6c70",
     "53a1f6e454df1aa2776a2814a721372d6258050de330b3c6d10ee8f4e0dda343", std::nullopt},
    {"187791b6f712a8ea41c8ecdd0ee77fab3e85263b37e1ec18a3651926b3a6cf27",
     "cbd8679ba636c1110ea247542cfbd964131a6be84f873f7f3b62a777528ed001",
     "147c9c57132f6e7ecddba9800bb0c4449251c92a1e60371ee77557b6620f3ea3", true},
    {"93478e9488f956df2396be2ce6c5cced75f900dfa18e7dabd2428aae78451820",
     "6af9e28dbf9d6aaf027696e2598a5b3d056f5fd2355a7fd5a37a0e5008132d30",
     "e4d810fd50586274face62b8a807eb9719cef49c04177cc6b76a9a4251d5450e", false},
    {"f9f400803e683727b14f463836e1e78e1c64417638aa066919291a225f0e8dd8",
     "639f0281b7ac49e742cd25b7f188657626da1ad169209078e2761cefd91fd65e",
     "77e30a5522dd9f894c3f8b8bd4c4b2cf82ca7da8a3ea6a239655c39c050ab220", true},
    {"e0dfe2300b0dd746a3f8674dfd4525623639042569d829c7f0eed9602d263e6f",
     "b57bfa183d28eeb6ad688ddaabb265b4a41fbf68e5fed2c72c74de70d5a786f4",
     "91b64d5324723a985170e4dc5a0f84c041804f2cd12660fa5dec09fc21783605", false},
};

TEST(Secp256k1Tweak, TaprootOutputKeys) {
    for (const auto& c : kTaprootOutputs) {
        SCOPED_TRACE(c.internalKey);
        const ec::XOnlyTweakResult r = ec::xOnlyTweakAdd(hex(c.internalKey), hex(c.tweak));
        EXPECT_EQ(r.outputKey, hex(c.outputKey));
        if (c.oddY) {
            EXPECT_EQ(r.oddY, *c.oddY);
        }
    }
}

// BIP-341 key-path spending: internal private key -> tweaked private key, whose signature over the
// published sighash is the published witness (signed without auxiliary randomness).
struct TaprootKeyPathCase {
    const char* internalPrivateKey;
    const char* internalKey;
    const char* tweak;
    const char* tweakedPrivateKey;
    const char* sigHash;
    const char* signature;
};

const TaprootKeyPathCase kTaprootKeyPaths[] = {
    {"6b973d88838f27366ed61c9ad6367663045cb456e28335c109e30717ae0c6baa",
     "d6889cb081036e0faefa3a35157ad71086b123b2b144b649798b494c300a961d",
     "b86e7be8f39bab32a6f2c0443abbc210f0edac0e2c53d501b36b64437d9c6c70",
     "2405b971772ad26915c8dcdf10f238753a9b837e5f8e6a86fd7c0cce5b7296d9",
     "2514a6272f85cfa0f45eb907fcb0d121b808ed37c6ea160a5a9046ed5526d555",
     "ed7c1647cb97379e76892be0cacff57ec4a7102aa24296ca39af7541246d8ff1"
     "4d38958d4cc1e2e478e4d4a764bbfd835b16d4e314b72937b29833060b87276c"},
    {"1e4da49f6aaf4e5cd175fe08a32bb5cb4863d963921255f33d3bc31e1343907f",
     "187791b6f712a8ea41c8ecdd0ee77fab3e85263b37e1ec18a3651926b3a6cf27",
     "cbd8679ba636c1110ea247542cfbd964131a6be84f873f7f3b62a777528ed001",
     "ea260c3b10e60f6de018455cd0278f2f5b7e454be1999572789e6a9565d26080",
     "325a644af47e8a5a2591cda0ab0723978537318f10e6a63d4eed783b96a71a4d",
     "052aedffc554b41f52b521071793a6b88d6dbca9dba94cf34c83696de0c1ec35"
     "ca9c5ed4ab28059bd606a4f3a657eec0bb96661d42921b5f50a95ad33675b54f"},
    {"d3c7af07da2d54f7a7735d3d0fc4f0a73164db638b2f2f7c43f711f6d4aa7e64",
     "93478e9488f956df2396be2ce6c5cced75f900dfa18e7dabd2428aae78451820",
     "6af9e28dbf9d6aaf027696e2598a5b3d056f5fd2355a7fd5a37a0e5008132d30",
     "97323385e57015b75b0339a549c56a948eb961555973f0951f555ae6039ef00d",
     "bf013ea93474aa67815b1b6cc441d23b64fa310911d991e713cd34c7f5d46669",
     "ff45f742a876139946a149ab4d9185574b98dc919d2eb6754f8abaa59d18b025"
     "637a3aa043b91817739554f4ed2026cf8022dbd83e351ce1fabc272841d2510a"},
};

TEST(Secp256k1Tweak, TaprootKeyPathPrivateKeys) {
    for (const auto& c : kTaprootKeyPaths) {
        SCOPED_TRACE(c.internalKey);
        const SecureBytes internal = toSecure(hex(c.internalPrivateKey));
        EXPECT_EQ(ec::xOnlyPublicKey(internal), hex(c.internalKey));
        const SecureBytes tweaked = ec::privateKeyXOnlyTweakAdd(internal, hex(c.tweak));
        EXPECT_EQ(tweaked, toSecure(hex(c.tweakedPrivateKey)));
        // From the full public key: scalar arithmetic only, the same key whatever the parity.
        EXPECT_EQ(ec::privateKeyXOnlyTweakAdd(internal, ec::publicKeyFromPrivate(internal), hex(c.tweak)),
                  tweaked);
        const Bytes outputKey = ec::xOnlyTweakAdd(hex(c.internalKey), hex(c.tweak)).outputKey;
        EXPECT_EQ(ec::xOnlyPublicKey(tweaked), outputKey);
        const Bytes sig = ec::schnorrSignWithAux(tweaked, hex(c.sigHash), {});
        EXPECT_EQ(sig, hex(c.signature));
        EXPECT_TRUE(ec::schnorrVerify(outputKey, hex(c.sigHash), sig));
    }
}

} // namespace
