#include "wallets/solana/chain/solana_keys.h"

#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qv::solanachain;
using qvcommon::CryptoError;

// Computed by scripts/gen-solana-key-fixtures with an Ed25519 and PBKDF2 implementation other than ours.
struct SeedCase {
    const char* mnemonic;
    const char* passphrase;
    const char* privateKey;
    const char* address;
    const char* keypair;
    const char* signature; // of kMessage
};
constexpr const char* kMessage = "Corvane sign-in 42";
constexpr const char* kAbandon =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
const SeedCase kSeedCases[] = {
    {kAbandon, "", "37df573b3ac4ad5b522e064e25b63ea16bcbe79d449e81a0268d1047948bb445",
     "HAgk14JpMQLgt6rVgv7cBQFJWFto5Dqxi472uT3DKpqk",
     "27npWoNE4HfmLeQo1TyWcW7NEA28qnsnDK7kcttDQEWrCWnro83HMJ97rMmpvYYZRwDAvG4KRuB7hTBacvwD7bgi",
     "1fhjtQLDiYmDiw2cCe822oAA8Suks9zzUcL4garJaS3JMNP9GN7dxGDQCSF9byN65avfVBC9qvmE281mZVbjoLJ"},
    {kAbandon, "TREZOR", "f8c07febd11c060286672c03992993bd3cae2e14d5eb0c4930078e02f8341351",
     "7zSmbu6gKkb6HB7UDPtHYjwCWuBHU1D4TpNZFm4sndQe",
     "5yTLvhbem7H3sbPnCM6nY4PHLUkjucF224WLqY1qx58AeNGa88fsQqBhq1LwoRESPvMm6fRFURFYkGt398dXZiGi",
     "3pZucTBBU36Xtn7CTpXNTL4UiUtsyfDGvBGC6uSAnWUwsJ58zSiRrHevpaMWyEiNtKtJakSL3eAGfdfeW4PgtghL"},
    {"legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth useful "
     "legal winner thank year wave sausage worth title",
     "", "8ff58829a593c188a50a71a15c14b2b05f5d3d651ad4114c19bca09b41470398",
     "DTyAc5DDoqLQCPFjJe8jMv6S1CKbJ1sBRh5D22D12vAa",
     "3swH5Tb6xgZZigt2MnTvttRGNrvqWdTcbogdyFPnHKUd1TNR3gsDrgKSxH5bEnQ7r7BUqwrPZ4bjsHaBdas455Ev",
     "3tE4U4oVeF8Qmjmo7nRLvLbKeZStobwabNP7NpUs4BwYwbTPXytj3enD8cPtDe7EiuJWAmhNNhLmQeeivyiEzj6h"},
};

TEST(SolanaKeys, PhrasesDeriveTheAccountKeyAddressAndSignature) {
    for (const auto& c : kSeedCases) {
        SCOPED_TRACE(std::string(c.mnemonic) + " / " + c.passphrase);
        const SecureBytes secret = secretFromMnemonic(c.mnemonic, c.passphrase);
        EXPECT_EQ(privateKeyHex(secret), c.privateKey);
        EXPECT_EQ(encodeAddress(publicKeyOf(secret)), c.address);
        EXPECT_EQ(keypairText(secret), c.keypair);
        EXPECT_EQ(signMessage(secret, kMessage), c.signature);
        EXPECT_TRUE(verifyMessage(kMessage, c.signature, c.address));
    }
}

TEST(SolanaKeys, AKeypairAndItsHexSeedRestoreTheSameKey) {
    for (const auto& c : kSeedCases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(privateKeyHex(secretFromPrivateKeyText(c.keypair)), c.privateKey);
        EXPECT_EQ(privateKeyHex(secretFromPrivateKeyText(c.privateKey)), c.privateKey);
        EXPECT_EQ(privateKeyHex(secretFromPrivateKeyText(std::string("0x") + c.privateKey)), c.privateKey);
    }
}

TEST(SolanaKeys, UnreadableOrMismatchedKeyTextIsRefused) {
    // The first case's seed with the second case's public half.
    const auto first = qvcommon::fromHex(kSeedCases[0].privateKey);
    const auto otherPublic = *parseAddress(kSeedCases[1].address);
    qvcommon::Bytes mismatched(first);
    mismatched.insert(mismatched.end(), otherPublic.begin(), otherPublic.end());
    const std::string cases[] = {
        qvcommon::base58Encode(mismatched),
        "",
        "37df573b3ac4ad5b522e064e25b63ea16bcbe79d449e81a0268d1047948bb4",     // 31 bytes of hex
        "37df573b3ac4ad5b522e064e25b63ea16bcbe79d449e81a0268d1047948bb44500", // 33 bytes of hex
        kSeedCases[0].address,                                                // base58 of 32 bytes
        std::string(kSeedCases[0].keypair).substr(1),                         // keypair missing a digit
        "0OIl",                                                               // outside both alphabets
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        try {
            (void)secretFromPrivateKeyText(text);
            ADD_FAILURE() << "accepted";
        } catch (const CryptoError& e) {
            // The message must not quote what the user typed: it may be a secret.
            if (!text.empty()) {
                EXPECT_EQ(std::string(e.what()).find(text), std::string::npos);
            }
        }
    }
}

TEST(SolanaKeys, AddressesAreBase58OfExactly32Bytes) {
    // Program ids as published by the chain: the all-zero system program and the token program.
    struct Case {
        const char* text;
        const char* hex; // empty: refused
    };
    const Case cases[] = {
        {"11111111111111111111111111111111",
         "0000000000000000000000000000000000000000000000000000000000000000"},
        {"TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA",
         "06ddf6e1d765a193d9cbe146ceeb79ac1cb485ed5f5b37913a8cf5857eff00a9"},
        {"", ""},
        {"1111111111111111111111111111111", ""},                // 31 bytes
        {"TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DAA", ""},   // more than 32 bytes
        {"TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5D0", ""},    // '0' is not base58
        {"0x06ddf6e1d765a193d9cbe146ceeb79ac1cb485ed5f5b", ""}, // an EVM-looking text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseAddress(c.text);
        if (*c.hex == '\0') {
            EXPECT_FALSE(parsed.has_value());
            continue;
        }
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(qvcommon::toHex(*parsed), c.hex);
        EXPECT_EQ(encodeAddress(*parsed), c.text);
    }
    EXPECT_THROW((void)encodeAddress(qvcommon::Bytes(31, 1)), CryptoError);
}

TEST(SolanaKeys, VerificationRefusesOtherMessagesKeysAndMalformedInput) {
    const auto& c = kSeedCases[0];
    EXPECT_FALSE(verifyMessage("Corvane sign-in 43", c.signature, c.address));
    EXPECT_FALSE(verifyMessage(kMessage, c.signature, kSeedCases[1].address));
    EXPECT_FALSE(verifyMessage(kMessage, kSeedCases[1].signature, c.address));
    EXPECT_FALSE(verifyMessage(kMessage, c.signature, ""));
    EXPECT_THROW((void)verifyMessage(kMessage, c.signature, "not-an-address"), CryptoError);
    EXPECT_THROW((void)verifyMessage(kMessage, c.address, c.address), CryptoError); // 32 bytes, not 64
    EXPECT_THROW((void)verifyMessage(kMessage, "0OIl", c.address), CryptoError);
}

} // namespace
