// The transaction codec and the taproot signature hash against the published BIP-341 vectors; the
// legacy and BIP-143 hashes are checked by the node in the PSBT consensus test.

#include "wallets/bitcoin/tx/script_templates.h"
#include "wallets/bitcoin/tx/sighash.h"
#include "wallets/bitcoin/tx/transaction_builder.h"

#include "psbt/buffer.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"
#include "witness_signature_check.h"

#include <gtest/gtest.h>

#include <set>

#include "litecoind_peg_in.inc"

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

// One input and one P2WPKH output; the forms below share them.
constexpr const char* kInput = "01"
                               "1111111111111111111111111111111111111111111111111111111111111111"
                               "00000000"
                               "00"
                               "ffffffff";
constexpr const char* kOutput = "01"
                                "e803000000000000"
                                "160014"
                                "2222222222222222222222222222222222222222";

std::string form(const char* flags, const char* tail) {
    return std::string("02000000") + flags + kInput + kOutput + tail + "00000000";
}

TEST(TransactionTest, LitecoinMwebFormsKeepTheirBodyAndTheCanonicalTxid) {
    const std::string legacy = form("", "");
    const Transaction canonical = Transaction::parse(fromHex(legacy));
    const struct {
        std::string hex;
        std::optional<std::string> body;
        bool witness;
    } cases[] = {
        {form("0008", "01deadbeef"), "deadbeef", false},
        // no body: the form of an extension block's integrating transaction
        {form("0008", "00"), std::nullopt, false},
        {form("0009", "0102abcd01cafe"), "cafe", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        const Bytes raw = fromHex(c.hex);
        const Transaction tx = Transaction::parse(raw, TxEncoding::litecoin);
        EXPECT_TRUE(tx.hasMwebFlag);
        EXPECT_EQ(tx.hasWitness(), c.witness);
        ASSERT_EQ(tx.mwebBody.has_value(), c.body.has_value());
        if (c.body) {
            EXPECT_EQ(toHex(*tx.mwebBody), *c.body);
        }
        EXPECT_EQ(tx.outputs.at(0).value, 1000u);
        EXPECT_EQ(toHex(tx.serialize()), c.hex);
        EXPECT_EQ(toHex(tx.serialize(false)), legacy);
        EXPECT_EQ(tx.txid(), canonical.txid());
        // The witness hash leaves the MWEB part out, as litecoind's does.
        EXPECT_EQ(tx.wtxid(), c.witness ? doubleSha256(fromHex(form("0001", "0102abcd"))) : canonical.txid());
        // The MWEB part is weighed by its own rules, not as witness bytes.
        if (!c.witness) {
            EXPECT_EQ(tx.weight(), legacy.size() / 2 * 4);
        }
        // Bitcoin's form has no MWEB flag.
        EXPECT_THROW(Transaction::parse(raw), PsbtError);
    }
    EXPECT_FALSE(Transaction::parse(fromHex(legacy), TxEncoding::litecoin).hasMwebFlag);
    EXPECT_EQ(encodingOf(litecoinRegtest()), TxEncoding::litecoin);
    EXPECT_EQ(encodingOf(bitcoinMainnet()), TxEncoding::standard);
}

// litecoind's own peg-in, as its wallet stores it: the MWEB body rides along untouched, the ids are the
// node's, and every input's signature verifies under our BIP-143 digest of the canonical part.
TEST(TransactionTest, LitecoindsPegInReadsBackByteForByteAndItsSignaturesVerify) {
    const Bytes raw = fromHex(kLitecoindPegInHex);
    ASSERT_EQ(raw.at(4), 0x00); // the extended form's marker, then its flags: witness and MWEB
    ASSERT_EQ(raw.at(5), 0x09);
    const Transaction tx = Transaction::parse(raw, TxEncoding::litecoin);
    EXPECT_TRUE(tx.hasMwebFlag);
    ASSERT_TRUE(tx.mwebBody.has_value());
    EXPECT_GT(tx.mwebBody->size(), 1000u);
    EXPECT_EQ(tx.serialize(), raw);
    EXPECT_EQ(tx.txidHex(), kLitecoindPegInTxid);
    EXPECT_EQ(tx.wtxidHex(), kLitecoindPegInWtxid);
    EXPECT_EQ(tx.locktime, 431u);

    // The canonical part pays the peg-in kernel's witness program (version 9, the kernel id).
    ASSERT_EQ(tx.outputs.size(), 1u);
    EXPECT_EQ(toHex(tx.outputs[0].script), kLitecoindPegInKernelScript);
    EXPECT_EQ(tx.outputs[0].value, kLitecoindPegInValue);

    ASSERT_EQ(tx.inputs.size(), std::size(kLitecoindPegInCoins));
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        SCOPED_TRACE(i);
        const LitecoindPegInCoin& coin = kLitecoindPegInCoins[i];
        EXPECT_EQ(txidToHex(tx.inputs[i].prevTxid), coin.txid);
        EXPECT_EQ(tx.inputs[i].prevIndex, coin.vout);
        EXPECT_TRUE(qv::test::p2wpkhSignatureVerifies(tx, i, coin.amount, fromHex(coin.script)));
        // The digest commits to the spent amount.
        EXPECT_FALSE(qv::test::p2wpkhSignatureVerifies(tx, i, coin.amount + 1, fromHex(coin.script)));
    }

    // Neither the ids nor any signature cover the MWEB body.
    Bytes body = *tx.mwebBody;
    body.back() ^= 0x01;
    Transaction altered = tx;
    altered.mwebBody = std::move(body);
    EXPECT_EQ(altered.txidHex(), kLitecoindPegInTxid);
    EXPECT_EQ(altered.wtxidHex(), kLitecoindPegInWtxid);
    EXPECT_TRUE(qv::test::p2wpkhSignatureVerifies(altered, 0, kLitecoindPegInCoins[0].amount,
                                                  fromHex(kLitecoindPegInCoins[0].script)));
}

TEST(TransactionTest, MalformedLitecoinMwebFormsAreRefused) {
    const std::pair<std::string, const char*> cases[] = {
        {form("0008", "02deadbeef"), "Transaction has an invalid MWEB presence byte"},
        {form("0008", "01"), "Transaction has an empty MWEB body"},
        {form("0002", ""), "Transaction has unknown optional data"},
        {form("000a", "01deadbeef"), "Transaction has unknown optional data"},
        {form("0001", "00"), "Transaction has a segwit marker but no witness"},
        {"020000000008" + std::string(kInput) + kOutput, "Cannot read slice out of bounds"},
    };
    for (const auto& [hex, error] : cases) {
        SCOPED_TRACE(hex);
        try {
            Transaction::parse(fromHex(hex), TxEncoding::litecoin);
            ADD_FAILURE() << "parsed";
        } catch (const PsbtError& e) {
            EXPECT_STREQ(e.what(), error);
        }
    }
}

TEST(TransactionTest, AnMwebInputIsLeftToTheDaemonAndWeighsNothingInTheEstimate) {
    const Bytes key = Bytes(32, 0x42);
    const Bytes publicKey = secp256k1::publicKeyFromPrivate(key);
    BuildRequest request;
    PlannedInput regular;
    regular.prevTxid = Bytes(32, 0xaa);
    regular.value = 30'000;
    regular.kind = SpendKind::p2wpkh;
    regular.publicKey = publicKey;
    regular.spentScript = p2wpkhScriptOfKey(publicKey);
    PlannedInput mweb;
    mweb.prevTxid = Bytes(32, 0xcc);
    mweb.vout = 3;
    mweb.value = 80'000;
    mweb.kind = SpendKind::mweb;
    request.inputs = {regular, mweb};
    request.outputs = {{Bytes(66, 0x05), 100'000, false, false},
                       {p2wpkhScriptOfKey(publicKey), 9'000, true, false}};
    request.fee = 1'000;
    request.shuffleInputs = false;
    request.shuffleOutputs = false;
    TransactionBuilder builder(request);
    int signatures = 0;
    const BuiltTransaction built =
        builder.build([&](const Hash256& digest, const PlannedInput& input, std::uint8_t hashType) {
            ++signatures;
            EXPECT_EQ(input.kind, SpendKind::p2wpkh);
            Bytes sig = secp256k1::signDer(key, digest);
            sig.push_back(hashType);
            return sig;
        });
    EXPECT_EQ(signatures, 1);
    EXPECT_FALSE(built.isSigned);
    ASSERT_EQ(built.tx.inputs.size(), 2u);
    EXPECT_EQ(built.tx.inputs[0].witness.size(), 2u);
    EXPECT_EQ(built.tx.inputs[1].prevTxid, Bytes(32, 0xcc));
    EXPECT_EQ(built.tx.inputs[1].prevIndex, 3u);
    EXPECT_TRUE(built.tx.inputs[1].witness.empty());
    EXPECT_TRUE(built.tx.inputs[1].scriptSig.empty());
    EXPECT_EQ(built.tx.outputs[0].script, Bytes(66, 0x05));

    const std::vector<std::size_t> sizes{66, 22};
    EXPECT_EQ(estimateVSize({SpendKind::p2wpkh, SpendKind::mweb}, sizes),
              estimateVSize({SpendKind::p2wpkh}, sizes));
}

TEST(TransactionTest, RelayDustThresholdIsTheFeeOfTheOutputAndItsSpend) {
    const struct {
        const char* script;
        std::uint64_t litecoin; // at 30,000 per 1,000 bytes
        std::uint64_t bitcoin;  // at 3,000: the familiar 546 and 294
    } cases[] = {
        {"76a914222222222222222222222222222222222222222288ac", 5460, 546},
        {"a914222222222222222222222222222222222222222287", 5400, 540},
        {"00142222222222222222222222222222222222222222", 2940, 294},
        {"00202222222222222222222222222222222222222222222222222222222222222222", 3300, 330},
        {"51202222222222222222222222222222222222222222222222222222222222222222", 3300, 330},
        // a push length that is not the rest of the script: no witness program
        {"00152222222222222222222222222222222222222222", 5370, 537},
        {"6a04deadbeef", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const Bytes script = fromHex(c.script);
        EXPECT_EQ(relayDustThreshold(script, kLitecoinDustRelayFeePerKvB), c.litecoin);
        EXPECT_EQ(relayDustThreshold(script, 3000), c.bitcoin);
    }
}

} // namespace
