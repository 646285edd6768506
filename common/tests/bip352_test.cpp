#include "qvcommon/bip352.h"

#include "qvcommon/bip32.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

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

struct SendInput {
    const char* txid;
    std::uint32_t vout;
    const char* scriptPubKey;
    const char* privateKey;
};
struct SendRecipient {
    const char* scan;
    const char* spend;
    int count;
};
struct SendCase {
    const char* comment;
    std::vector<SendInput> inputs;
    std::vector<SendRecipient> recipients;
    std::vector<std::vector<std::string>> acceptableOutputs;
    std::vector<std::string> eligibleKeys;
};
const std::vector<SendCase> kSendCases = {
#include "vectors/bip352_send_cases.inc"
};

// What the wallet knows of its own inputs: which of them a receiver can see, and whether as Taproot.
// A key counts only where the output script commits to its compressed form.
std::optional<bip352::SenderKey> eligibleKey(const SendInput& input) {
    const Bytes script = fromHex(input.scriptPubKey);
    const Bytes key = fromHex(input.privateKey);
    const Bytes pub = secp256k1::publicKeyFromPrivate(key);
    const auto h = hash160(pub);
    Bytes p2wpkh{0x00, 0x14};
    p2wpkh.insert(p2wpkh.end(), h.begin(), h.end());
    const auto wrapped = hash160(p2wpkh);
    auto holds = [&](const auto& hash, std::size_t at) {
        return script.size() >= at + 20 && std::equal(hash.begin(), hash.end(), script.begin() + at);
    };
    if (script.size() == 34 && script[0] == 0x51 && script[1] == 0x20) {
        if (!std::equal(pub.begin() + 1, pub.end(), script.begin() + 2))
            return std::nullopt;
        return bip352::SenderKey{toSecure(key), true};
    }
    const bool p2pkh = script.size() == 25 && script[0] == 0x76 && holds(h, 3);
    const bool segwit = script.size() == 22 && script[0] == 0x00 && holds(h, 2);
    const bool p2sh = script.size() == 23 && script[0] == 0xa9 && holds(wrapped, 2);
    if (p2pkh || segwit || p2sh)
        return bip352::SenderKey{toSecure(key), false};
    return std::nullopt;
}

TEST(Bip352, SenderOutputsMatchThePublishedSendingCases) {
    ASSERT_EQ(kSendCases.size(), 28u);
    for (const auto& c : kSendCases) {
        SCOPED_TRACE(c.comment);
        std::vector<bip352::Outpoint> outpoints;
        std::vector<bip352::SenderKey> keys;
        std::vector<std::string> eligible;
        for (const auto& input : c.inputs) {
            outpoints.push_back({fromHex(input.txid), input.vout});
            if (auto key = eligibleKey(input)) {
                eligible.push_back(toHex(secp256k1::publicKeyFromPrivate(key->privateKey)));
                if (key->taproot)
                    eligible.back()[1] = '2'; // the vectors list a Taproot key in its even form
                keys.push_back(std::move(*key));
            }
        }
        EXPECT_EQ(eligible, c.eligibleKeys);

        std::vector<bip352::Address> recipients;
        for (const auto& r : c.recipients)
            for (int i = 0; i < r.count; ++i)
                recipients.push_back({"sp", 0, fromHex(r.scan), fromHex(r.spend)});

        const bool sendingFails = c.acceptableOutputs.size() == 1 && c.acceptableOutputs[0].empty();
        if (sendingFails) {
            EXPECT_THROW(bip352::senderOutputKeys(outpoints, keys, recipients), CryptoError);
            continue;
        }
        std::vector<std::string> made;
        for (const auto& key : bip352::senderOutputKeys(outpoints, keys, recipients))
            made.push_back(toHex(key));
        std::sort(made.begin(), made.end());
        const bool accepted =
            std::any_of(c.acceptableOutputs.begin(), c.acceptableOutputs.end(), [&](auto set) {
                std::sort(set.begin(), set.end());
                return set == made;
            });
        EXPECT_TRUE(accepted);
    }
}

TEST(Bip352, SenderRefusesMalformedInput) {
    const bip352::Outpoint outpoint{Bytes(32, 1), 0};
    const bip352::Address recipient = bip352::decodeAddress(kUnlabelled);
    const bip352::SenderKey key{toSecure(fromHex(kSpendKey)), false};
    EXPECT_THROW(bip352::senderOutputKeys({outpoint}, {}, {recipient}), CryptoError);
    EXPECT_THROW(bip352::senderOutputKeys({{Bytes(31, 1), 0}}, {key}, {recipient}), CryptoError);
    EXPECT_THROW(bip352::senderOutputKeys({outpoint}, {{SecureBytes(32, 0), false}}, {recipient}),
                 CryptoError);
    EXPECT_EQ(bip352::senderOutputKeys({outpoint}, {key}, {recipient}).at(0).size(), 32u);
}

} // namespace

#include "vectors/bip352_receiving_cases.h"

#include <nlohmann/json.hpp>

namespace {

using namespace qvcommon;

// The scan result in the export's shape, so the published cases compare as JSON objects.
nlohmann::json asJson(const std::vector<bip352::FoundOutput>& found) {
    nlohmann::json result = nlohmann::json::object();
    for (const auto& f : found)
        result[f.label ? toHex(*f.label) : "None"][toHex(f.outputKey)] = toHex(f.privateKeyTweak);
    return result;
}

std::vector<Bytes> decodeAll(const std::vector<const char*>& hex) {
    std::vector<Bytes> out;
    for (const char* h : hex)
        out.push_back(fromHex(h));
    return out;
}

TEST(Bip352Scan, EveryPublishedReceivingCase) {
    for (const auto& c : bip352ReceivingCases()) {
        SCOPED_TRACE(c.comment);
        const bip352::Scanner scanner(fromHex(c.scanKey),
                                      secp256k1::publicKeyFromPrivate(fromHex(c.spendKey)), c.labels);
        if (std::string_view(c.tweak).empty()) {
            // Inputs summing to infinity leave no tweak: the receiver skips the transaction.
            EXPECT_EQ(c.expectedCount, 0u);
            continue;
        }
        const Bytes secret = scanner.sharedSecret(fromHex(c.tweak));
        const auto keys = decodeAll(c.outputs);
        const std::vector<ByteView> views(keys.begin(), keys.end());
        const auto found = scanner.scan(secret, views);
        EXPECT_EQ(found.size(), c.expectedCount);
        if (c.expectedJson != nullptr) {
            EXPECT_EQ(asJson(found), nlohmann::json::parse(c.expectedJson));
        }
    }
}

TEST(Bip352Scan, StopsAtTheGroupLimit) {
    const auto& cases = bip352ReceivingCases();
    const auto it =
        std::find_if(cases.begin(), cases.end(), [](const auto& c) { return c.expectedJson == nullptr; });
    ASSERT_NE(it, cases.end());
    ASSERT_GT(it->outputs.size(), bip352::kMaxOutputsPerScanKey);
    EXPECT_EQ(it->expectedCount, bip352::kMaxOutputsPerScanKey);
}

TEST(Bip352Scan, BadKeysAndTweaksAreErrorsAndBadCandidatesAreSkipped) {
    const auto& c = bip352ReceivingCases().front();
    const Bytes scan = fromHex(c.scanKey);
    const Bytes spend = secp256k1::publicKeyFromPrivate(fromHex(c.spendKey));
    const Bytes zero32(32, 0);
    EXPECT_THROW(bip352::Scanner(zero32, spend), CryptoError);
    EXPECT_THROW(bip352::Scanner(scan, secp256k1::publicKeyFromPrivate(fromHex(c.spendKey), false)),
                 CryptoError);
    const bip352::Scanner scanner(scan, spend);
    Bytes notAPoint = fromHex(c.tweak);
    notAPoint[0] = 0x05;
    EXPECT_THROW(scanner.sharedSecret(notAPoint), CryptoError);
    EXPECT_THROW(scanner.sharedSecret(Bytes(33, 0)), CryptoError);
    EXPECT_THROW(scanner.sharedSecret(ByteView(fromHex(c.tweak)).first(32)), CryptoError);

    // A short key and an x coordinate off the curve are ignored; the real output is still found.
    const Bytes secret = scanner.sharedSecret(fromHex(c.tweak));
    const Bytes output = fromHex(c.outputs[0]);
    const Bytes shortKey(output.begin(), output.end() - 1);
    const Bytes offCurve(32, 0xff);
    const std::vector<ByteView> candidates{shortKey, offCurve, output};
    const auto found = scanner.scan(secret, candidates);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].outputKey, output);
    EXPECT_TRUE(scanner.scan(secret, {}).empty());
}

} // namespace

namespace {

// The published change case names label 0; a receiver scans for it even when its labels do not.
TEST(Bip352Scan, TheChangeLabelIsAlwaysScannedFor) {
    const auto& cases = bip352ReceivingCases();
    const auto it = std::find_if(cases.begin(), cases.end(),
                                 [](const auto& c) { return c.labels == std::vector<std::uint32_t>{0}; });
    ASSERT_NE(it, cases.end());
    const Bytes scan = fromHex(it->scanKey);
    const bip352::Scanner scanner(scan, secp256k1::publicKeyFromPrivate(fromHex(it->spendKey)));
    const auto keys = decodeAll(it->outputs);
    const std::vector<ByteView> views(keys.begin(), keys.end());
    const auto found = scanner.scan(scanner.sharedSecret(fromHex(it->tweak)), views);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].label, bip352::labelTweak(scan, 0));
    EXPECT_EQ(asJson(found), nlohmann::json::parse(it->expectedJson));
}

} // namespace
