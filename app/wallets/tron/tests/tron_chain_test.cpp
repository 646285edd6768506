#include "wallets/tron/chain/tron_address.h"
#include "wallets/tron/chain/tron_keys.h"
#include "wallets/tron/chain/tron_transaction.h"

#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qv::tronchain;
using qvcommon::CryptoError;
using qvcommon::fromHex;
using qvcommon::toHex;

// Made by tests/fixtures/tron/make_tron_fixtures.js with tronweb 6.5.1 (tron_fixtures.json).
constexpr const char* kAbandon =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
struct AccountCase {
    const char* mnemonic;
    const char* passphrase;
    const char* privateKey;
    const char* hex;
    const char* base58;
};
const AccountCase kAccounts[] = {
    {kAbandon, "", "b5a4cea271ff424d7c31dc12a3e43e401df7a40d7412a15750f3f0b6b5449a28",
     "41c8599111f29c1e1e061265b4af93ea1f274ad78a", "TUEZSdKsoDHQMeZwihtdoBiN46zxhGWYdH"},
    {kAbandon, "TREZOR", "554d613c6ae7cfe1f7cc0814f48e8eab176ca316fd7d1153fcd7a45b73fee11e",
     "410af88575b94e554a58decc4aba6fd04eb7211381", "TAyDUYP5rcf56xFwrg8cU1qQwvnWpkeapM"},
    {"legal winner thank year wave sausage worth useful legal winner thank yellow", "",
     "abde94314a030ae8860a58db8adde7fc962cca2455db9d2979e480038c49dcbc",
     "41c901705cc4cbfdecf051f779d0de8b22759dd260", "TUJ2YbSDGtCqzRz7quPQidRCMC98jDAPXc"},
};
struct SignatureCase {
    const char* message;
    const char* signature;
};
const SignatureCase kSignatures[] = {
    {"Corvane sign-in 42",
     "f58a65f8b398041aeb2586009268f86e39c3c608a76be4d4531b0a442ce84f133aae8f27a1365e648de7db24051c1c"
     "a472487d1ca22d9bbc72d55b611d37f2f21b"},
    {"", "06ecd4ca31131b28fe83211ee3e8567d2334390ccb18544c6b510dba95af78bb779e54dc721e90d4b52eb5cde7cf7b3045f"
         "0e6412f"
         "16840e52da80721409bc321c"},
    {"a longer message with digits 1234567890 and punctuation!?",
     "6214bf956b2a58273ec5dca80851bad38235081982e7b62113b069cce6303e86456e6b1201a56af56eaf8c5c6e3dd856ad344ba"
     "49c65"
     "85d4b6a3084680286b541c"},
};

constexpr const char* kBlockId = "00000000040f7740b16b00b5aa55aa55deadbeefcafef00d0123456789abcdef";
constexpr std::int64_t kBlockTimestamp = 1766190000000;
constexpr std::int64_t kExpiration = 1766191800000;
constexpr const char* kUsdt = "TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t";

struct TransferCase {
    const char* name;
    bool token;
    std::uint64_t amount;
    std::int64_t feeLimit;
    const char* rawDataHex;
    const char* txId;
    const char* signature;
    const char* signedHex;
};
const TransferCase kTransfers[] = {
    {"TRX", false, 1234567, 269000,
     "0a0277402208b16b00b5aa55aa5540c0bdf0c9b3335a67080112630a2d747970652e676f6f676c65617069732e636f6d2f70726"
     "f746f"
     "636f6c2e5472616e73666572436f6e747261637412320a1541c8599111f29c1e1e061265b4af93ea1f274ad78a121541c901705"
     "cc4cb"
     "fdecf051f779d0de8b22759dd2601887ad4b7080cf82c9b3339001c8b510",
     "47a57fbef7bc89b70e7e017ab52a05d4e8319b8c524349cd02e6cc097dda4116",
     "1ac4d5859bcdebb5d046d2bd5b843ee3511936a82e0292f23a9d7a37fceaaa6c6fbe7d4547fef96c516fd277ff790e0156f8873"
     "a5764"
     "7168431d562122f09d231b",
     "0a8a010a0277402208b16b00b5aa55aa5540c0bdf0c9b3335a67080112630a2d747970652e676f6f676c65617069732e636f6d2"
     "f7072"
     "6f746f636f6c2e5472616e73666572436f6e747261637412320a1541c8599111f29c1e1e061265b4af93ea1f274ad78a121541c"
     "90170"
     "5cc4cbfdecf051f779d0de8b22759dd2601887ad4b7080cf82c9b3339001c8b51012411ac4d5859bcdebb5d046d2bd5b843ee35"
     "11936"
     "a82e0292f23a9d7a37fceaaa6c6fbe7d4547fef96c516fd277ff790e0156f8873a57647168431d562122f09d231b"},
    {"USDT", true, 25000000, 27255900,
     "0a0277402208b16b00b5aa55aa5540c0bdf0c9b3335aae01081f12a9010a31747970652e676f6f676c65617069732e636f6d2f7"
     "0726f"
     "746f636f6c2e54726967676572536d617274436f6e747261637412740a1541c8599111f29c1e1e061265b4af93ea1f274ad78a1"
     "21541"
     "a614f803b6fd780986a42c78ec9c7f77e6ded13c2244a9059cbb000000000000000000000000c901705cc4cbfdecf051f779d0d"
     "e8b22"
     "759dd26000000000000000000000000000000000000000000000000000000000017d78407080cf82c9b3339001dcc8ff0c",
     "2222bdecac2b6ac9c01e79075fac6bdf0619dec974513e1e226d20e550af91e4",
     "8f10d4db5d7c50c62ba6f08aba37722b4fc24a51e62a417ebc555fbd15d7c499734eebbc387def11a694a882e8af0211a863f77"
     "5d801"
     "1b5fe1cd761dea063ddc1b",
     "0ad3010a0277402208b16b00b5aa55aa5540c0bdf0c9b3335aae01081f12a9010a31747970652e676f6f676c65617069732e636"
     "f6d2f"
     "70726f746f636f6c2e54726967676572536d617274436f6e747261637412740a1541c8599111f29c1e1e061265b4af93ea1f274"
     "ad78a"
     "121541a614f803b6fd780986a42c78ec9c7f77e6ded13c2244a9059cbb000000000000000000000000c901705cc4cbfdecf051f"
     "779d0"
     "de8b22759dd26000000000000000000000000000000000000000000000000000000000017d78407080cf82c9b3339001dcc8ff0"
     "c1241"
     "8f10d4db5d7c50c62ba6f08aba37722b4fc24a51e62a417ebc555fbd15d7c499734eebbc387def11a694a882e8af0211a863f77"
     "5d801"
     "1b5fe1cd761dea063ddc1b"},
};

RawData buildFixture(const TransferCase& c) {
    const Bytes owner = requireAddress(kAccounts[0].base58);
    const Bytes to = requireAddress(kAccounts[2].base58);
    RawData raw;
    setReferenceBlock(raw, fromHex(kBlockId));
    raw.expiration = kExpiration;
    raw.timestamp = kBlockTimestamp;
    raw.feeLimit = c.feeLimit;
    if (c.token)
        raw.contracts.push_back(
            packTrigger({owner, requireAddress(kUsdt), 0, trc20TransferData(to, c.amount), 0, 0}));
    else
        raw.contracts.push_back(packTransfer({owner, to, static_cast<std::int64_t>(c.amount)}));
    return raw;
}

TEST(TronKeys, PhrasesDeriveTheKeyAndBothAddressForms) {
    for (const auto& c : kAccounts) {
        SCOPED_TRACE(std::string(c.mnemonic) + " / " + c.passphrase);
        const SecureBytes key = privateKeyFromMnemonic(c.mnemonic, c.passphrase);
        EXPECT_EQ(toHex(key), c.privateKey);
        EXPECT_EQ(addressOf(key), c.base58);
        EXPECT_EQ(toHexText(addressOfPublicKey(publicKeyOf(key))), c.hex);
        EXPECT_EQ(addressOf(privateKeyFromHex(c.privateKey)), c.base58);
        EXPECT_EQ(base58FromAny(c.hex), c.base58);
        EXPECT_EQ(base58FromAny(c.base58), c.base58);
        EXPECT_EQ(base58FromAny(std::string("0x") + c.hex), c.base58);
    }
    // The compressed public key names the same account.
    const SecureBytes key = privateKeyFromHex(kAccounts[0].privateKey);
    EXPECT_EQ(toBase58(addressOfPublicKey(qvcommon::secp256k1::publicKeyFromPrivate(key, true))),
              kAccounts[0].base58);
}

TEST(TronKeys, BadPrivateKeysAreRefusedWithoutQuotingThem) {
    for (const char* text : {"", "00", "zz5a4cea271ff424d7c31dc12a3e43e401df7a40d7412a15750f3f0b6b5449a28",
                             "0000000000000000000000000000000000000000000000000000000000000000",
                             "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141"}) {
        SCOPED_TRACE(text);
        try {
            privateKeyFromHex(text);
            ADD_FAILURE() << "accepted";
        } catch (const CryptoError& e) {
            if (std::string(text).size() > 4) {
                EXPECT_EQ(std::string(e.what()).find(text), std::string::npos);
            }
        }
    }
}

TEST(TronAddress, TextsThatAreNoTronAddressAreRefused) {
    const std::string good = kAccounts[0].base58;
    std::string badChecksum = good;
    badChecksum.back() = badChecksum.back() == 'H' ? 'J' : 'H';
    for (const std::string& text : {std::string(), std::string("T"), badChecksum,
                                    std::string("42c8599111f29c1e1e061265b4af93ea1f274ad78a"),
                                    std::string("41c8599111f29c1e1e061265b4af93ea1f274ad7"),
                                    std::string("0xc8599111f29c1e1e061265b4af93ea1f274ad78a"),
                                    std::string("1BoatSLRHtKNngkdXEeobR76b53LETtpyT"), good + "1"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(isValidAddress(text));
        EXPECT_THROW(base58FromAny(text), CryptoError);
    }
}

TEST(TronMessages, SignaturesEqualTheReferenceAndVerifyOnlyForTheSigner) {
    const SecureBytes key = privateKeyFromHex(kAccounts[0].privateKey);
    for (const auto& c : kSignatures) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(signMessage(key, c.message), c.signature);
        EXPECT_TRUE(verifyMessage(c.message, c.signature, kAccounts[0].base58));
        EXPECT_FALSE(verifyMessage(c.message, c.signature, kAccounts[1].base58));
        EXPECT_FALSE(verifyMessage(c.message, c.signature, ""));
        EXPECT_FALSE(verifyMessage(std::string(c.message) + "!", c.signature, kAccounts[0].base58));
    }
    // v as a bare recovery id is read too; a damaged or short signature verifies as false.
    std::string bareV = kSignatures[0].signature;
    bareV.replace(128, 2, "00");
    EXPECT_TRUE(verifyMessage(kSignatures[0].message, bareV, kAccounts[0].base58));
    std::string badV = kSignatures[0].signature;
    badV.replace(128, 2, "1f");
    EXPECT_FALSE(verifyMessage(kSignatures[0].message, badV, kAccounts[0].base58));
    EXPECT_FALSE(verifyMessage(kSignatures[0].message, std::string(kSignatures[0].signature).substr(2),
                               kAccounts[0].base58));
    EXPECT_FALSE(verifyMessage(kSignatures[0].message, "not hex", kAccounts[0].base58));
}

TEST(TronMessages, ANonAsciiMessageFailsClearly) {
    const SecureBytes key = privateKeyFromHex(kAccounts[0].privateKey);
    EXPECT_THROW(signMessage(key, "caf\xc3\xa9"), CryptoError);
    EXPECT_THROW(verifyMessage("caf\xc3\xa9", kSignatures[0].signature, kAccounts[0].base58), CryptoError);
}

TEST(TronTransactions, RawDataIdsAndSignaturesEqualTheReference) {
    const SecureBytes key = privateKeyFromHex(kAccounts[0].privateKey);
    for (const auto& c : kTransfers) {
        SCOPED_TRACE(c.name);
        const RawData raw = buildFixture(c);
        EXPECT_EQ(toHex(encode(raw)), c.rawDataHex);
        EXPECT_EQ(transactionId(raw), c.txId);
        const Bytes signature = signDigest(key, fromHex(c.txId));
        EXPECT_EQ(toHex(signature), c.signature);
        EXPECT_EQ(toBase58(addressOfPublicKey(recoverSigner(signature, fromHex(c.txId)))),
                  kAccounts[0].base58);
        const Transaction tx{raw, {signature}};
        EXPECT_EQ(toHex(encode(tx)), c.signedHex);
        EXPECT_EQ(decodeTransaction(fromHex(c.signedHex)), tx);
        EXPECT_EQ(decodeRawData(fromHex(c.rawDataHex)), raw);
    }
}

TEST(TronTransactions, TheSoleContractIsReadBackOnlyWhenItIsOneOfItsKind) {
    const RawData native = buildFixture(kTransfers[0]);
    const RawData token = buildFixture(kTransfers[1]);
    ASSERT_TRUE(soleTransfer(native));
    EXPECT_EQ(soleTransfer(native)->amount, 1234567);
    EXPECT_FALSE(soleTrigger(native));
    ASSERT_TRUE(soleTrigger(token));
    EXPECT_EQ(toBase58(soleTrigger(token)->contractAddress), kUsdt);
    EXPECT_FALSE(soleTransfer(token));

    RawData two = native;
    two.contracts.push_back(native.contracts[0]);
    EXPECT_FALSE(soleTransfer(two));
    RawData wrongUrl = token;
    wrongUrl.contracts[0].typeUrl = kTransferTypeUrl;
    EXPECT_FALSE(soleTrigger(wrongUrl));
    RawData otherPermission = native;
    otherPermission.contracts[0].permissionId = 2;
    EXPECT_FALSE(soleTransfer(otherPermission));
}

TEST(TronTransactions, MalformedBytesAreRefused) {
    const std::string good = kTransfers[0].rawDataHex;
    struct Case {
        const char* name;
        std::string hex;
    };
    const Case cases[] = {
        {"cut inside a field", good.substr(0, good.size() - 2)},
        {"length past the end", "0a05aa"},
        {"unknown field", good + "b00101"},
        {"auths are not signed", "4a00" + good},
        {"repeated expiration", good + "4001"},
        {"wrong wire type", "0801"},
        {"field number zero", "0001"},
        {"eleven-byte number", "40ffffffffffffffffffff01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(decodeRawData(fromHex(c.hex)), ProtobufError);
    }
    EXPECT_THROW(decodeTransaction(fromHex("1241" + std::string(130, '0'))), ProtobufError); // no raw data
    EXPECT_THROW(decodeTransaction(fromHex("2a00")), ProtobufError);                         // a result entry
}

TEST(TronTransactions, BandwidthIsTheSignedSizePlus64) {
    const RawData raw = buildFixture(kTransfers[0]);
    EXPECT_EQ(bandwidthOf(raw),
              static_cast<std::int64_t>(std::string(kTransfers[0].signedHex).size() / 2) + 64);
}

TEST(TronTransactions, Trc20CallDataIsTheSelectorAddressAndAmount) {
    const Bytes to = requireAddress(kAccounts[2].base58);
    EXPECT_EQ(toHex(trc20TransferData(to, 25000000)),
              "a9059cbb000000000000000000000000c901705cc4cbfdecf051f779d0de8b22759dd260"
              "00000000000000000000000000000000000000000000000000000000017d7840");
    EXPECT_EQ(toHex(trc20BalanceOfData(to)),
              "70a08231000000000000000000000000c901705cc4cbfdecf051f779d0de8b22759dd260");
}

TEST(TronAmounts, SunIsWrittenAsTrxWithoutTrailingZeros) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {345000, "0.345"}, {1100000, "1.1"},  {2000000, "2"},    {0, "0"},
        {1, "0.000001"},   {269000, "0.269"}, {-1500000, "-1.5"}};
    for (const auto& [sun, text] : cases)
        EXPECT_EQ(sunToTrxText(sun), text) << sun;
}

} // namespace
