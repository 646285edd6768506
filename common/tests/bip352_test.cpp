#include "qvcommon/bip352.h"

#include "qvcommon/bip32.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <gtest/gtest.h>

namespace {

using namespace qvcommon;

// The published receiving-with-labels cases: one key pair, addresses of no label and of labels.
const char* const kScanKey = "0f694e068028a717f8af6b9411f9a133dd3565258714cc226594b34db90c1f2c";
const char* const kSpendKey = "9d6ad855ce3417ef84e836892e5a56392bfba05fa5d97ccea30e266f540e08b3";
const char* const kUnlabelled = "sp1qqgste7k9hx0qftg6qmwlkqtwuy6cycyavzmzj85c6qdfhjdpdjtdgqjuexzk6murw56suy3e"
                                "0rd2cgqvycxttddwsvgxe2usfpxumr70xc9pkqwv";

struct LabelCase {
    std::uint32_t m;
    const char* address;
};
const LabelCase kLabelled[] = {
    {1, "sp1qqgste7k9hx0qftg6qmwlkqtwuy6cycyavzmzj85c6qdfhjdpdjtdgqaxww2fnhrx05cghth75n0qcj59e3e2anscr0q9wykn"
        "jxtxycg07y3pevyj"},
    {2, "sp1qqgste7k9hx0qftg6qmwlkqtwuy6cycyavzmzj85c6qdfhjdpdjtdgqjex54dmqmmv6rw353tsuqhs99ydvadxzrsy9nuvk74"
        "epvee55drs734pqq"},
    {3, "sp1qqgste7k9hx0qftg6qmwlkqtwuy6cycyavzmzj85c6qdfhjdpdjtdgqsg59z2rppn4qlkx0yz9sdltmjv3j8zgcqadjn4ug98"
        "m3t6plujsq9qvu5n"},
    {1001337, "sp1qqgste7k9hx0qftg6qmwlkqtwuy6cycyavzmzj85c6qdfhjdpdjtdgq7c2zfthc6x3a5yecwc52nxa0kfd20xuz08zy"
              "rjpfw4l2j257yq6qgnkdh5"},
};

TEST(Bip352, AddressesOfKeysAndLabelsMatchThePublishedCases) {
    const auto keys = bip352::keysFromPrivate(fromHex(kScanKey), fromHex(kSpendKey));
    EXPECT_EQ(bip352::encodeAddress(bip352::kMainnetHrp, keys.scanPublicKey, keys.spendPublicKey),
              kUnlabelled);
    for (const auto& c : kLabelled) {
        const auto tweak = bip352::labelTweak(keys.scanPrivateKey, c.m);
        const auto bm = bip352::labelledSpendKey(keys.spendPublicKey, tweak);
        EXPECT_EQ(bip352::encodeAddress(bip352::kMainnetHrp, keys.scanPublicKey, bm), c.address) << c.m;
        // The label public key is the difference between the two spend keys.
        EXPECT_EQ(secp256k1::publicKeyTweakAdd(keys.spendPublicKey, tweak), bm);
        EXPECT_EQ(bip352::labelPublicKey(tweak), secp256k1::publicKeyFromPrivate(tweak));
    }
}

TEST(Bip352, DecodeReadsBackTheKeysAndRejectsDamage) {
    const auto keys = bip352::keysFromPrivate(fromHex(kScanKey), fromHex(kSpendKey));
    const auto decoded = bip352::decodeAddress(kUnlabelled);
    EXPECT_EQ(decoded.hrp, "sp");
    EXPECT_EQ(decoded.version, 0);
    EXPECT_EQ(decoded.scanPublicKey, keys.scanPublicKey);
    EXPECT_EQ(decoded.spendPublicKey, keys.spendPublicKey);

    std::string damaged = kUnlabelled;
    damaged[20] = damaged[20] == 'q' ? 'p' : 'q';
    EXPECT_THROW(bip352::decodeAddress(damaged), CryptoError);
    // A segwit address is bech32, never a silent-payment address.
    EXPECT_THROW(bip352::decodeAddress("bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4"), CryptoError);
}

TEST(Bip352, TestnetTextAndDerivedKeysFollowTheirPaths) {
    const auto root = bip32::ExtendedKey::fromSeed(fromHex("000102030405060708090a0b0c0d0e0f"));
    const auto keys = bip352::deriveKeys(root);
    const auto scan = root.derivePath("m/352'/0'/0'/1'/0");
    const auto spend = root.derivePath("m/352'/0'/0'/0'/0");
    EXPECT_EQ(keys.scanPublicKey, scan.publicKey());
    EXPECT_EQ(keys.spendPublicKey, spend.publicKey());
    const auto text = bip352::encodeAddress(bip352::kTestnetHrp, keys.scanPublicKey, keys.spendPublicKey);
    EXPECT_EQ(text.rfind("tsp1q", 0), 0u);
    EXPECT_EQ(text.size(), 117u);
    EXPECT_THROW(bip352::deriveKeys(root.neutered()), CryptoError);
}

} // namespace
