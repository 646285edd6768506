// The transaction codec and the taproot signature hash against the published BIP-341 vectors; the
// legacy and BIP-143 hashes are checked by the node in the PSBT consensus test.

#include "wallets/bitcoin/tx/script_templates.h"
#include "wallets/bitcoin/tx/sighash.h"

#include "psbt/buffer.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace qvcommon;
using namespace qv::btc;

struct TweakVector {
    const char* internalKey;
    const char* merkleRoot;
    const char* tweak;
    const char* outputKey;
    const char* script;
};
struct SpentVector {
    std::uint64_t amount;
    const char* script;
};
struct KeyPathVector {
    std::size_t index;
    std::uint8_t hashType;
    const char* internalPrivkey;
    const char* merkleRoot;
    const char* tweakedPrivkey;
    const char* sigHash;
    const char* witness;
};

#include "bip341_vectors.inc"

TEST(TransactionTest, TaprootTweakMatchesPublishedKeys) {
    for (const TweakVector& v : kTweakVectors) {
        SCOPED_TRACE(v.internalKey);
        const TaprootOutputKey key = taprootTweak(fromHex(v.internalKey), fromHex(v.merkleRoot));
        EXPECT_EQ(toHex(key.tweak), v.tweak);
        EXPECT_EQ(toHex(key.outputKey), v.outputKey);
        if (std::string(v.merkleRoot).empty()) {
            EXPECT_EQ(toHex(p2trScriptOfKey(fromHex(v.internalKey))), v.script);
        }
    }
}

TEST(TransactionTest, TaprootKeyPathHashesAndSignaturesMatchPublishedVectors) {
    const Transaction tx = Transaction::parse(fromHex(kKeyPathTx));
    EXPECT_EQ(toHex(tx.serialize()), kKeyPathTx);
    SignatureHasher hasher(tx);
    std::vector<TxOutput> spent;
    for (const SpentVector& s : kKeyPathSpent)
        spent.push_back({s.amount, fromHex(s.script)});
    hasher.setSpentOutputs(spent);

    const Transaction published = Transaction::parse(fromHex(kKeyPathSignedTx));
    EXPECT_EQ(toHex(published.serialize()), kKeyPathSignedTx);
    std::set<std::uint8_t> parities;
    for (const KeyPathVector& v : kKeyPathInputs) {
        SCOPED_TRACE(v.index);
        const Hash256 sighash = hasher.taprootKeyPath(v.index, v.hashType);
        EXPECT_EQ(toHex(sighash), v.sigHash);
        const SecureBytes tweaked = taprootTweakPrivateKey(fromHex(v.internalPrivkey), fromHex(v.merkleRoot));
        EXPECT_EQ(toHex(tweaked), v.tweakedPrivkey);
        const Bytes publicKey = secp256k1::publicKeyFromPrivate(fromHex(v.internalPrivkey));
        EXPECT_EQ(toHex(taprootTweakPrivateKey(fromHex(v.internalPrivkey), publicKey, fromHex(v.merkleRoot))),
                  v.tweakedPrivkey);
        parities.insert(publicKey[0]);
        Bytes sig = secp256k1::schnorrSignWithAux(tweaked, sighash, {});
        if (v.hashType != kSighashDefault)
            sig.push_back(v.hashType);
        EXPECT_EQ(toHex(sig), v.witness);
        EXPECT_EQ(published.inputs[v.index].witness, std::vector<Bytes>{sig});
    }
    EXPECT_EQ(parities.size(), 2u); // keys with even and with odd y
}

TEST(TransactionTest, HostileBytesAreRefusedWithoutLargeAllocations) {
    const std::pair<const char*, const char*> cases[] = {
        // a count far beyond the bytes that follow
        {"0200000001", "Transaction declares more inputs than its bytes hold"},
        {"02000000ffffffffffffffffff", "Transaction declares more inputs than its bytes hold"},
        {"0200000000fe00000010", "Transaction declares more outputs than its bytes hold"},
        {"020000000001"
         "01"
         "0000000000000000000000000000000000000000000000000000000000000000"
         "00000000"
         "00"
         "ffffffff"
         "00"
         "ffffffffffffffffff",
         "Transaction declares more witness items than its bytes hold"},
        // a script length beyond the bytes
        {"0200000001"
         "0000000000000000000000000000000000000000000000000000000000000000"
         "00000000"
         "fdff00"
         "ffffffff",
         "Cannot read slice out of bounds"},
        {"02000000000000000000ff", "Transaction has trailing bytes"},
        {"020000000001"
         "01"
         "0000000000000000000000000000000000000000000000000000000000000000"
         "00000000"
         "00"
         "ffffffff"
         "00"
         "00"
         "00000000",
         "Transaction has a segwit marker but no witness"},
    };
    for (const auto& [hex, error] : cases) {
        SCOPED_TRACE(hex);
        try {
            Transaction::parse(fromHex(hex));
            ADD_FAILURE() << "parsed";
        } catch (const PsbtError& e) {
            EXPECT_STREQ(e.what(), error);
        }
    }
    // No inputs, no outputs: the legacy form, not a segwit marker.
    EXPECT_EQ(Transaction::parse(fromHex("00000000000000000000")).inputs.size(), 0u);
}

} // namespace
