#include "qvcommon/ellswift.h"
#include "qvcommon/encoding.h"
#include "qvcommon/random.h"
#include "qvcommon/secp256k1.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace qvcommon;

struct DecodeCase {
    const char* encoding;
    const char* x;
};
const std::vector<DecodeCase> kDecodeCases = {
#include "vectors/ellswift_decode_cases.inc"
};

struct InverseCase {
    const char* u;
    const char* x;
    std::array<const char*, 8> t;
};
const std::vector<InverseCase> kInverseCases = {
#include "vectors/ellswift_inverse_cases.inc"
};

struct ExchangeCase {
    const char* privateKey;
    const char* ours;
    const char* theirs;
    const char* ourX;
    const char* sharedX;
};
const std::vector<ExchangeCase> kExchangeCases = {
#include "vectors/ellswift_exchange_cases.inc"
};

TEST(ElligatorSwift, DecodesEveryPublishedEncoding) {
    ASSERT_EQ(kDecodeCases.size(), 76u);
    for (const auto& c : kDecodeCases)
        EXPECT_EQ(toHex(ellswift::decodeX(fromHex(c.encoding))), c.x) << c.encoding;
}

TEST(ElligatorSwift, InverseGivesThePublishedTForEveryCase) {
    ASSERT_EQ(kInverseCases.size(), 32u);
    for (const auto& c : kInverseCases) {
        for (unsigned k = 0; k < 8; ++k) {
            const auto t = ellswift::xswiftecInverse(fromHex(c.u), fromHex(c.x), k);
            const std::string expected = c.t[k];
            SCOPED_TRACE(std::string(c.u) + " case " + std::to_string(k));
            if (expected.empty()) {
                EXPECT_FALSE(t.has_value());
            } else {
                ASSERT_TRUE(t.has_value());
                EXPECT_EQ(toHex(*t), expected);
                Bytes encoding = fromHex(c.u);
                encoding.insert(encoding.end(), t->begin(), t->end());
                EXPECT_EQ(toHex(ellswift::decodeX(encoding)), c.x);
            }
        }
    }
}

TEST(ElligatorSwift, PublishedKeyExchangesAgree) {
    ASSERT_FALSE(kExchangeCases.empty());
    for (const auto& c : kExchangeCases) {
        const Bytes priv = fromHex(c.privateKey);
        EXPECT_EQ(toHex(ellswift::decodeX(fromHex(c.ours))), c.ourX);
        EXPECT_EQ(toHex(secp256k1::xOnlyPublicKey(priv)), c.ourX);
        const SecureBytes shared = ellswift::ecdhX(fromHex(c.theirs), priv);
        EXPECT_EQ(toHex(ByteView(shared.data(), shared.size())), c.sharedX);
    }
}

TEST(ElligatorSwift, EncodingKeepsTheFullPointAndLooksFresh) {
    for (int i = 0; i < 16; ++i) {
        const SecureBytes priv = secureRandom(32);
        const Bytes pub = secp256k1::publicKeyFromPrivate(priv, true);
        const Bytes a = ellswift::encode(pub);
        const Bytes b = ellswift::encode(pub);
        ASSERT_EQ(a.size(), 64u);
        EXPECT_NE(a, b);
        // y's parity survives, so the decoded key is the very key, not its negation.
        EXPECT_EQ(ellswift::decode(a), pub);
        EXPECT_EQ(ellswift::decode(b), pub);
    }
    // A published (u, x) with a solution for case 0: both parities of y encode with that u.
    const InverseCase& c = kInverseCases[1];
    for (const std::uint8_t prefix : {0x02, 0x03}) {
        Bytes pubFromX = {prefix};
        const Bytes x = fromHex(c.x);
        pubFromX.insert(pubFromX.end(), x.begin(), x.end());
        const auto fixed = ellswift::encodeWithU(pubFromX, fromHex(c.u), 0);
        ASSERT_TRUE(fixed.has_value());
        EXPECT_EQ(toHex(ByteView(*fixed).subspan(0, 32)), c.u);
        EXPECT_EQ(ellswift::decode(*fixed), pubFromX);
    }
    EXPECT_THROW(ellswift::decodeX(Bytes(63, 0)), CryptoError);
}

} // namespace
