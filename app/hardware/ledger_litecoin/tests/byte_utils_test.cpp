#include "hardware/ledger_litecoin/byte_utils.h"

#include "qvcommon/bip32.h"
#include "qvcommon/bip39.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <gtest/gtest.h>

namespace qv::ledger_litecoin {
namespace {

using qvcommon::fromHex;
using qvcommon::toHex;

TEST(LedgerLitecoinBytes, PacksAPathAsCountAndBigEndianElements) {
    EXPECT_EQ(toHex(packDerivationPath({0x80000054u, 0x80000002u, 0x80000000u})),
              "03800000548000000280000000");
    EXPECT_EQ(toHex(packDerivationPath({})), "00");
    EXPECT_EQ(toHex(packDerivationPath({1, 0x01020304u})), "020000000101020304");
}

TEST(LedgerLitecoinBytes, CompressesByTheParityOfTheLastByte) {
    struct Case {
        std::uint8_t last;
        std::uint8_t prefix;
    };
    for (const Case c : {Case{0x01, 0x03}, Case{0xff, 0x03}, Case{0x00, 0x02}, Case{0xfe, 0x02}}) {
        Bytes key(65, 0x00);
        key[0] = 0x04;
        for (int i = 1; i <= 32; ++i)
            key[i] = static_cast<std::uint8_t>(i);
        key[64] = c.last;
        const Bytes compressed = compressPublicKeySECP256(key);
        ASSERT_EQ(compressed.size(), 33u);
        EXPECT_EQ(compressed[0], c.prefix) << int(c.last);
        EXPECT_EQ(Bytes(compressed.begin() + 1, compressed.end()), Bytes(key.begin() + 1, key.begin() + 33));
    }
    EXPECT_THROW(compressPublicKeySECP256(Bytes(64, 0x04)), std::out_of_range);
}

// The BIP-84 account key of the published mnemonic, built from what the app answers: the account's
// uncompressed key and chain code, and the fingerprint of its parent.
TEST(LedgerLitecoinBytes, MakesTheExtendedKeyStandardDerivationGives) {
    const auto seed = qvcommon::bip39::toSeed(
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
    const auto root = qvcommon::bip32::ExtendedKey::fromSeed(seed);
    const auto parent = root.derivePath("m/84'/0'");
    const auto account = parent.derive(0x80000000u);
    const Bytes uncompressed = qvcommon::secp256k1::serializePublicKey(account.publicKey(), false);
    Bytes chainAndStatus(account.chainCode().begin(), account.chainCode().end());
    chainAndStatus.push_back(0x90);
    chainAndStatus.push_back(0x00);

    const std::string zpub = makeXpub(0x04b24746u, {0x80000054u, 0x80000000u, 0x80000000u}, chainAndStatus,
                                      uncompressed, fingerprintOf(parent.publicKey()));
    EXPECT_EQ(zpub,
              "zpub6rFR7y4Q2AijBEqTUquhVz398htDFrtymD9xYYfG1m4wAcvPhXNfE3EfH1r1ADqtfSdVCToUG868RvUUkgDKf31mGD"
              "tKsAYz2oz2AGutZYs");

    const Bytes raw = qvcommon::base58CheckDecode(zpub);
    EXPECT_EQ(raw[4], 3);                                                   // depth
    EXPECT_EQ(toHex(Bytes(raw.begin() + 9, raw.begin() + 13)), "80000000"); // child number
}

TEST(LedgerLitecoinBytes, RefusesShortChainCodesAndKeys) {
    Bytes key(65, 0x04);
    EXPECT_THROW(
        {
            try {
                makeXpub(0x0488B21Eu, {1}, Bytes(31, 0x00), key, 0);
            } catch (const std::logic_error& e) {
                EXPECT_STREQ(e.what(), "Too few elements");
                throw;
            }
        },
        std::logic_error);
    EXPECT_THROW(makeXpub(0x0488B21Eu, {1}, Bytes(32, 0x00), Bytes(33, 0x02), 0), std::out_of_range);
}

TEST(LedgerLitecoinBytes, HexAndAsciiText) {
    EXPECT_EQ(toPaddedHexString(Bytes{0x00, 0x0a, 0xff}), "000aff");
    EXPECT_EQ(fromHexString("000AfF"), (Bytes{0x00, 0x0a, 0xff}));
    EXPECT_THROW(fromHexString("abc"), qvcommon::CryptoError);
    EXPECT_THROW(fromHexString("zz"), qvcommon::CryptoError);
    EXPECT_EQ(toAsciiString(qvcommon::toBytes("ltc1q")), "ltc1q");
    EXPECT_EQ(toHex(ripemd160(sha256(Bytes{}))), toHex(hash160(Bytes{})));
    EXPECT_EQ(toHex(sha256(qvcommon::toBytes("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
} // namespace qv::ledger_litecoin
