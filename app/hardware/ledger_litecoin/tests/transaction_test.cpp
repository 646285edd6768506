#include "hardware/ledger_litecoin/transaction.h"

#include "psbt/buffer.h"
#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

namespace qv::ledger_litecoin {
namespace {

using qvcommon::fromHex;
using qvcommon::toHex;

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// One input, a P2WPKH and a P2PKH output, a two-item witness and lock time 101.
const std::string kVersion = "02000000";
const std::string kInput = repeat("11", 32) + "01000000" + "00" + "fdffffff";
const std::string kOutputs = "02"
                             "00e1f50500000000"
                             "160014" +
                             repeat("22", 20) + "1027000000000000" + "1976a914" + repeat("33", 20) + "88ac";
const std::string kWitness = "02"
                             "02aaaa"
                             "01bb";
const std::string kLocktime = "65000000";

TEST(LedgerLitecoinTransaction, ParsesASegwitTransactionWithoutItsWitness) {
    const Transaction tx =
        Transaction::fromRaw(kVersion + "0001" + "01" + kInput + kOutputs + kWitness + kLocktime);
    EXPECT_EQ(toHex(tx.version), kVersion);
    ASSERT_EQ(tx.inputs.size(), 1u);
    EXPECT_EQ(toHex(tx.inputs[0].prevout), repeat("11", 32) + "01000000");
    EXPECT_TRUE(tx.inputs[0].script.empty());
    EXPECT_EQ(toHex(tx.inputs[0].sequence), "fdffffff");
    ASSERT_EQ(tx.outputs.size(), 2u);
    EXPECT_EQ(toHex(tx.outputs[0].amount), "00e1f50500000000");
    EXPECT_EQ(tx.outputs[0].script.size(), 22u);
    EXPECT_EQ(tx.outputs[1].script.size(), 25u);
    ASSERT_TRUE(tx.locktime);
    EXPECT_EQ(toHex(*tx.locktime), kLocktime);
    EXPECT_FALSE(tx.witness);
    // What is streamed to the app is the legacy form: no marker, no witness.
    EXPECT_EQ(toHex(serializeTransaction(tx, false)), kVersion + "01" + kInput + kOutputs + kLocktime);
}

TEST(LedgerLitecoinTransaction, ParsesALegacyTransaction) {
    const std::string hex = kVersion + "01" + kInput + kOutputs + kLocktime;
    const Transaction tx = Transaction::fromRaw(hex);
    EXPECT_EQ(tx.outputs.size(), 2u);
    EXPECT_EQ(toHex(serializeTransaction(tx, false)), hex);
}

TEST(LedgerLitecoinTransaction, RefusesTruncatedAndHostileBodies) {
    const std::string whole = kVersion + "01" + kInput + kOutputs + kLocktime;
    const std::vector<std::string> cases = {
        "",
        "020000",
        kVersion,
        kVersion + "01" + repeat("11", 35),
        whole.substr(0, whole.size() - 2),                 // lock time cut short
        kVersion + "ffffffffffffffffff",                   // an input count of 2^64 - 1
        kVersion + "01" + repeat("11", 36) + "fe00000001", // a script of 16 MiB announced
        kVersion + "00" + "ff" + repeat("ff", 8),          // an output count with nothing behind it
    };
    for (const std::string& hex : cases) {
        try {
            Transaction::fromRaw(hex);
            ADD_FAILURE() << hex;
        } catch (const qvcommon::PsbtError& e) {
            EXPECT_STREQ(e.what(), "Cannot read slice out of bounds") << hex;
        }
    }
    EXPECT_THROW(Transaction::fromRaw("0200000g"), qvcommon::CryptoError);
}

TEST(LedgerLitecoinTransaction, SerializesOutputsAndWitnessOrNothing) {
    EXPECT_TRUE(serializeTransactionOutputs({}).empty());
    EXPECT_TRUE(serializeWitness({}).empty());
    EXPECT_EQ(toHex(serializeWitness({Bytes{0xaa, 0xaa}, Bytes{0xbb}})), kWitness);
    const std::vector<TransactionOutput> outputs = {
        {fromHex("00e1f50500000000"), fromHex("0014" + repeat("22", 20))}};
    // 8 + 1 + 22 bytes and the count: 32.
    EXPECT_EQ(serializeTransactionOutputs(outputs).size(), 32u);
}

TEST(LedgerLitecoinTransaction, SerializesInputsInTheirTwoForms) {
    Transaction tx;
    tx.version = fromHex("01000000");
    tx.inputs = {{fromHex(repeat("11", 36)), fromHex("160014" + repeat("44", 20)), fromHex("ffffffff")}};
    EXPECT_EQ(toHex(serializeTransaction(tx, false)), "01000000"
                                                      "01" +
                                                          repeat("11", 36) + "17160014" + repeat("44", 20) +
                                                          "ffffffff");
    EXPECT_EQ(toHex(serializeTransaction(tx, false, true)), "01000000"
                                                            "01" +
                                                                repeat("11", 36) + "00ffffffff");
    tx.witness = std::vector<Bytes>{};
    tx.locktime = fromHex("00000000");
    // Marker and flag; without outputs neither witness nor lock time follows.
    EXPECT_EQ(toHex(serializeTransaction(tx, false, true)), "01000000"
                                                            "0001"
                                                            "01" +
                                                                repeat("11", 36) + "00ffffffff");
    EXPECT_EQ(toHex(serializeTransaction(tx, true, true)), "01000000"
                                                           "01" +
                                                               repeat("11", 36) + "00ffffffff");
    tx.outputs = {{fromHex("0100000000000000"), fromHex("51")}};
    tx.witness = std::vector<Bytes>{Bytes{0xcc}};
    EXPECT_EQ(toHex(serializeTransaction(tx, false, true)), "01000000"
                                                            "0001"
                                                            "01" +
                                                                repeat("11", 36) + "00ffffffff" +
                                                                "01"
                                                                "0100000000000000"
                                                                "0151" +
                                                                "0101cc" + "00000000");
}

TEST(LedgerLitecoinTransaction, CutsScriptsIntoBlocksOfFiftyWithTheSequence) {
    struct Case {
        std::size_t scriptLength;
        std::vector<std::size_t> blockSizes;
    };
    const Bytes sequence = fromHex("feffffff");
    for (const Case& c :
         {Case{50, {54}}, Case{51, {50, 5}}, Case{0, {4}}, Case{100, {50, 54}}, Case{101, {50, 50, 5}}}) {
        Bytes script(c.scriptLength);
        for (std::size_t i = 0; i < script.size(); ++i)
            script[i] = static_cast<std::uint8_t>(i);
        const std::vector<Bytes> blocks = scriptBlocks(script, sequence);
        std::vector<std::size_t> sizes;
        Bytes joined;
        for (const Bytes& b : blocks) {
            sizes.push_back(b.size());
            joined.insert(joined.end(), b.begin(), b.end());
        }
        EXPECT_EQ(sizes, c.blockSizes) << c.scriptLength;
        Bytes expected = script;
        expected.insert(expected.end(), sequence.begin(), sequence.end());
        EXPECT_EQ(joined, expected) << c.scriptLength;
    }
}

} // namespace
} // namespace qv::ledger_litecoin
