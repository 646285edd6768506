// The container, its byte tools, the version-0 writer, the finaliser and the extractor, as one table
// of cases: each runs an operation and shows its result as hex or its error text.

#include "psbt/psbt_conversion.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using namespace qvcommon;

std::string hex(ByteView b) {
    return toHex(b);
}

std::string run(const std::function<std::string()>& fn) {
    try {
        return fn();
    } catch (const PsbtError& e) {
        return std::string("error: ") + e.what();
    }
}

const Bytes kPub33 = fromHex("02" + std::string(64, '1'));
const Bytes kPub33b = fromHex("03" + std::string(64, '2'));
const Bytes kDerSig = fromHex("3044" + std::string(136, 'a') + "01");
const Bytes kFingerprint = fromHex("deadbeef");

// A one-input, one-output container with the version-2 fields.
PsbtV2 basic() {
    PsbtV2 p;
    p.setGlobalTxVersion(2);
    p.setGlobalInputCount(1);
    p.setGlobalOutputCount(1);
    p.setInputPreviousTxId(0, fromHex("01" + std::string(62, '0')));
    p.setInputOutputIndex(0, 1);
    p.setOutputAmount(0, 1000);
    p.setOutputScript(0, fromHex("0014" + std::string(40, 'c')));
    return p;
}

Bytes p2wpkhScript() {
    return fromHex("0014" + std::string(40, 'b'));
}

Bytes p2wshOf(ByteView witnessScript) {
    return fromHex("0020" + toHex(sha256(witnessScript)));
}

Bytes singleKeyScript(ByteView key) {
    return fromHex("5121" + toHex(key) + "51ae");
}

// Reads the bytes (hex) into a fresh container.
std::function<std::string()> reading(const char* hexText) {
    return [hexText] {
        PsbtV2 p;
        p.deserialize(fromHex(hexText));
        return std::string("read");
    };
}

// Finalises the basic container after `setup`.
std::function<std::string()> finalizing(std::function<void(PsbtV2&)> setup) {
    return [setup] {
        PsbtV2 p = basic();
        setup(p);
        finalize(p);
        return std::string("finalized");
    };
}

struct Case {
    const char* name;
    std::function<std::string()> fn;
    std::string expected;
};

const std::string kAmount = "e803000000000000";

std::vector<Case> cases() {
    return {
        // compact sizes and integers
        {"toVarint 252", [] { return hex(toVarint(252)); }, "fc"},
        {"toVarint 253", [] { return hex(toVarint(253)); }, "fdfd00"},
        {"toVarint 65535", [] { return hex(toVarint(65535)); }, "fdffff"},
        {"toVarint 65536", [] { return hex(toVarint(65536)); }, "fe00000100"},
        {"toVarint 2^32", [] { return hex(toVarint(0x100000000ull)); }, "ff0000000001000000"},
        {"intFromVarint fe", [] { return std::to_string(intFromVarint(fromHex("fe00000100"))); }, "65536"},
        {"intFromVarint short", [] { return std::to_string(intFromVarint(fromHex("fd01"))); },
         "error: Cannot read slice out of bounds"},
        {"toUint64LE 1", [] { return hex(toUint64LE(1)); }, "0100000000000000"},
        {"readSlice past end",
         [] {
             const Bytes bytes = fromHex("0102");
             BufferReader r(bytes);
             r.readUInt8();
             return hex(r.readSlice(2));
         },
         "error: Cannot read slice out of bounds"},
        {"readVarSlice huge length",
         [] { return hex(BufferReader(fromHex("ffffffffffffffffff00")).readVarSlice()); },
         "error: Cannot read slice out of bounds"},

        // keys and maps
        {"key without key data",
         [] {
             return hex(PsbtKey{0x02, {}}.serialize());
         },
         "0102"},
        {"key text",
         [] {
             return PsbtKey{0x06, fromHex("02ab")}.toString();
         },
         "0602ab"},
        {"byte round trip keeps entry order",
         [] {
             PsbtV2 p = basic();
             p.setInputSequence(0, 7);
             p.setInputPartialSig(0, kPub33b, kDerSig);
             p.setInputPartialSig(0, kPub33, kDerSig);
             p.setInputPartialSig(0, kPub33b, kDerSig); // replaced in place
             PsbtV2 back;
             back.deserialize(p.serialize());
             return std::string(back.serialize() == p.serialize() ? "same" : "differs") + " " +
                    hex(back.getInputKeyDatas(0, PSBTIn::partialSig)[0]).substr(0, 2) +
                    hex(back.getInputKeyDatas(0, PSBTIn::partialSig)[1]).substr(0, 2);
         },
         "same 0302"},
        {"bad magic", reading("70736275ff00"), "error: Invalid magic bytes"},
        {"short magic", reading("7073"), "error: Invalid magic bytes"},
        {"no input count", reading("70736274ff0102040200000000"), "error: 04"},
        {"input count beyond the bytes", reading("70736274ff0104ff00000000ffffffff0000"),
         "error: Cannot read slice out of bounds"},
        {"truncated value", reading("70736274ff0102fd0010"), "error: Cannot read slice out of bounds"},
        {"missing previous txid",
         [] {
             PsbtV2 p;
             p.setGlobalInputCount(1);
             return hex(p.getInputPreviousTxid(0));
         },
         "error: 0e"},
        {"absent sequence and locktime",
         [] {
             PsbtV2 p = basic();
             return std::to_string(p.getInputSequence(0).has_value()) +
                    std::to_string(p.getGlobalFallbackLocktime().has_value());
         },
         "00"},
        {"65-byte derivation key stores nothing",
         [] {
             PsbtV2 p = basic();
             const std::size_t before = p.inputMaps[0].size();
             try {
                 p.setInputBip32Derivation(0, fromHex("04" + std::string(128, '1')), kFingerprint, {1});
             } catch (const PsbtError& e) {
                 return std::string(e.what()) + (p.inputMaps[0].size() == before ? " (nothing stored)" : "");
             }
             return std::string("stored");
         },
         "Invalid pubkey length: 65 (nothing stored)"},
        {"derivation value",
         [] {
             PsbtV2 p = basic();
             p.setInputBip32Derivation(0, kPub33, kFingerprint, {0x80000054, 5});
             const auto d = *p.getInputBip32Derivation(0, kPub33);
             return hex(*p.getInputOptional(0, 0x06, kPub33)) + " " + std::to_string(d.path[1]);
         },
         "deadbeef5400008005000000 5"},
        {"taproot derivation and internal key",
         [] {
             PsbtV2 p = basic();
             const Bytes x = fromHex(std::string(64, '7'));
             p.setInputTapBip32Derivation(0, x, kFingerprint, {0x80000056});
             p.setInputTapInternalKey(0, x);
             return hex(*p.getInputOptional(0, 0x16, x)) + " " +
                    hex(*p.getInputOptional(0, 0x17)).substr(0, 4);
         },
         "00deadbeef56000080 7777"},
        {"set beyond the next map",
         [] {
             PsbtV2 p;
             p.setInputSequence(1, 0);
             return std::string("set");
         },
         "error: Map index 1 out of range"},
        {"copy",
         [] {
             PsbtV2 p = basic(), q;
             p.copy(q);
             return std::string(q.serialize() == p.serialize() ? "same" : "differs");
         },
         "same"},

        // version 0
        {"asPsbtV0 layout",
         [] {
             PsbtV2 p = basic();
             p.setInputSequence(0, 0xfffffffd);
             p.setInputWitnessUtxo(0, toUint64LE(5000), p2wpkhScript());
             const Bytes v0 = asPsbtV0(p);
             return hex(v0) + " " + hex(p.getGlobal(0xFB));
         },
         "70736274ff"
         "0100"
         "52"
         "02000000"
         "01"
         "01" +
             std::string(62, '0') +
             "01000000"
             "00"
             "fdffffff"
             "01" +
             kAmount +
             "16"
             "0014" +
             std::string(40, 'c') +
             "00000000"
             "01fb"
             "0400000000"
             "00"
             "0101"
             "1f" +
             "8813000000000000"
             "16"
             "0014" +
             std::string(40, 'b') +
             "00"
             "00"
             " 00000000"},
        {"unsigned transaction, fallback locktime 0, sequence ffffffff",
         [] { return hex(extractUnsignedTX(basic())); },
         "02000000"
         "01"
         "01" +
             std::string(62, '0') +
             "01000000"
             "00"
             "ffffffff"
             "01" +
             kAmount +
             "16"
             "0014" +
             std::string(40, 'c') + "00000000"},
        {"pushes 75/76/255/256",
         [] {
             std::string out;
             for (std::size_t n : {75u, 76u, 255u, 256u}) {
                 BufferWriter w;
                 writePush(w, Bytes(n, 0xAB));
                 out += hex(w.buffer()).substr(0, 6) + " ";
             }
             return out;
         },
         "4babab 4c4cab 4cffab 4d0001 "},

        // finaliser
        {"P2WPKH",
         [] {
             PsbtV2 p = basic();
             p.setInputNonWitnessUtxo(0, fromHex("00"));
             p.setInputWitnessUtxo(0, toUint64LE(5000), p2wpkhScript());
             p.setInputBip32Derivation(0, kPub33, kFingerprint, {1});
             p.setInputPartialSig(0, kPub33, kDerSig);
             finalize(p);
             return hex(p.getInputFinalScriptwitness(0)).substr(0, 6) + " " +
                    std::to_string(p.getInputFinalScriptsig(0).has_value()) +
                    std::to_string(p.getInputNonWitnessUtxo(0).has_value()) + " " +
                    std::to_string(p.inputMaps[0].size());
         },
         "024730 00 4"},
        {"P2SH-P2WPKH script sig",
         [] {
             PsbtV2 p = basic();
             p.setInputWitnessUtxo(0, toUint64LE(5000), fromHex("a914" + std::string(40, '1') + "87"));
             p.setInputRedeemScript(0, p2wpkhScript());
             p.setInputPartialSig(0, kPub33, kDerSig);
             finalize(p);
             return hex(*p.getInputFinalScriptsig(0));
         },
         "160014" + std::string(40, 'b')},
        {"P2PKH script sig",
         [] {
             PsbtV2 p = basic();
             p.setInputNonWitnessUtxo(0, fromHex("00"));
             p.setInputPartialSig(0, kPub33, kDerSig);
             finalize(p);
             return hex(*p.getInputFinalScriptsig(0)) + " " +
                    std::to_string(p.getInputNonWitnessUtxo(0).has_value());
         },
         "47" + hex(kDerSig) + "21" + hex(kPub33) + " 1"},
        {"P2WSH 1-of-1 witness",
         [] {
             PsbtV2 p = basic();
             p.setInputWitnessUtxo(0, toUint64LE(5000), p2wshOf(singleKeyScript(kPub33)));
             p.setInputPartialSig(0, kPub33, kDerSig);
             finalize(p);
             return hex(p.getInputFinalScriptwitness(0));
         },
         "03"
         "00"
         "47" +
             hex(kDerSig) + "25" + hex(singleKeyScript(kPub33))},
        {"P2SH-P2WSH script sig and witness",
         [] {
             PsbtV2 p = basic();
             p.setInputWitnessUtxo(0, toUint64LE(5000), fromHex("a914" + std::string(40, '1') + "87"));
             p.setInputRedeemScript(0, p2wshOf(singleKeyScript(kPub33)));
             p.setInputPartialSig(0, kPub33, kDerSig);
             finalize(p);
             return hex(*p.getInputFinalScriptsig(0)).substr(0, 6) + " " +
                    hex(p.getInputFinalScriptwitness(0)).substr(0, 4);
         },
         "220020 0300"},
        {"P2WSH of another script", finalizing([](PsbtV2& p) {
             p.setInputWitnessUtxo(0, toUint64LE(5000), p2wshOf(singleKeyScript(kPub33b)));
             p.setInputPartialSig(0, kPub33, kDerSig);
         }),
         "error: Unsupported witness script for input 0"},
        {"taproot 64-byte signature",
         [] {
             PsbtV2 p = basic();
             p.setInputWitnessUtxo(0, toUint64LE(5000), fromHex("5120" + std::string(64, '9')));
             p.setInputTapKeySig(0, Bytes(64, 0x5A));
             finalize(p);
             return hex(p.getInputFinalScriptwitness(0)).substr(0, 8);
         },
         "01405a5a"},
        {"taproot 63-byte signature", finalizing([](PsbtV2& p) { p.setInputTapKeySig(0, Bytes(63, 0x5A)); }),
         "error: Unexpected length of schnorr signature."},
        {"two partial signatures", finalizing([](PsbtV2& p) {
             p.setInputPartialSig(0, kPub33, kDerSig);
             p.setInputPartialSig(0, kPub33b, kDerSig);
         }),
         "error: Expected exactly one signature, got 2"},
        {"partial and taproot signature", finalizing([](PsbtV2& p) {
             p.setInputPartialSig(0, kPub33, kDerSig);
             p.setInputTapKeySig(0, Bytes(64, 1));
         }),
         "error: Both taproot and non-taproot signatures present."},
        {"no signature",
         [] {
             PsbtV2 p = basic();
             finalize(p);
             return std::string("finalized");
         },
         "error: No signature for input 0 present"},
        {"empty redeem script", finalizing([](PsbtV2& p) {
             p.setInputWitnessUtxo(0, toUint64LE(5000), p2wpkhScript());
             p.setInputRedeemScript(0, {});
             p.setInputPartialSig(0, kPub33, kDerSig);
         }),
         "error: Expected non-empty redeemscript. Can't finalize intput 0"},

        // extractor
        {"legacy only: no marker",
         [] {
             PsbtV2 p = basic();
             p.setInputFinalScriptsig(0, fromHex("51"));
             return hex(extract(p)).substr(0, 12);
         },
         "020000000101"},
        {"mixed legacy and segwit: marker, empty witness for the legacy input",
         [] {
             PsbtV2 p = basic();
             p.setGlobalInputCount(2);
             p.setInputFinalScriptsig(0, fromHex("51"));
             p.setInputPreviousTxId(1, Bytes(32, 2));
             p.setInputOutputIndex(1, 0);
             p.setInputWitnessUtxo(1, toUint64LE(5000), p2wpkhScript());
             p.setInputFinalScriptwitness(1, fromHex("0101aa"));
             p.setGlobalFallbackLocktime(300);
             const std::string tx = hex(extract(p));
             return tx.substr(0, 12) + " " + tx.substr(tx.size() - 16);
         },
         "020000000001 000101aa2c010000"},
        {"segwit input without its witness",
         [] {
             PsbtV2 p = basic();
             p.setGlobalInputCount(2);
             p.setInputFinalScriptwitness(0, fromHex("0101aa"));
             p.setInputPreviousTxId(1, Bytes(32, 2));
             p.setInputOutputIndex(1, 0);
             p.setInputWitnessUtxo(1, toUint64LE(5000), p2wpkhScript());
             return hex(extract(p));
         },
         "error: 08"},
        {"input count above the maps",
         [] {
             PsbtV2 p = basic();
             p.setGlobalInputCount(1000000);
             return hex(extract(p));
         },
         "error: PSBT declares 1000000 inputs but holds 1"},
    };
}

TEST(PsbtContainerTest, EveryCase) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.fn), c.expected);
    }
}

struct Vector {
    const char* description;
    const char* hex;
};

const Vector kValid[] = {
#include "bip370_valid.inc"
};

// Each published valid PSBTv2 reads, names its required fields and writes back byte for byte.
TEST(PsbtContainerTest, PublishedValidPsbtsRoundTrip) {
    for (const Vector& v : kValid) {
        SCOPED_TRACE(v.description);
        PsbtV2 p;
        const Bytes bytes = fromHex(v.hex);
        ASSERT_NO_THROW(p.deserialize(bytes));
        EXPECT_EQ(toHex(p.serialize()), v.hex);
        EXPECT_NO_THROW(p.getGlobalTxVersion());
        for (std::size_t i = 0; i < p.getGlobalInputCount(); ++i) {
            EXPECT_EQ(p.getInputPreviousTxid(i).size(), 32u);
            EXPECT_NO_THROW(p.getInputOutputIndex(i));
        }
        for (std::size_t i = 0; i < p.getGlobalOutputCount(); ++i) {
            EXPECT_NO_THROW(p.getOutputAmount(i));
            EXPECT_NO_THROW(p.getOutputScript(i));
        }
        EXPECT_NO_THROW(extractUnsignedTX(p));
    }
}

const Vector kInvalid[] = {
#include "bip370_invalid.inc"
};

// The published invalid PSBTv2s that lack a field the container needs fail with that field's key.
TEST(PsbtContainerTest, PublishedInvalidPsbtsMissingFieldsFail) {
    const std::pair<const char*, const char*> expected[] = {
        {"PSBTv0 but with PSBT_GLOBAL_VERSION set to 2.", "04"},
        {"PSBTv0 but with PSBT_GLOBAL_TX_VERSION.", "04"},
        {"PSBTv0 but with PSBT_GLOBAL_FALLBACK_LOCKTIME.", "04"},
        {"PSBTv0 but with PSBT_GLOBAL_OUTPUT_COUNT.", "04"},
        {"PSBTv0 but with PSBT_GLOBAL_TX_MODIFIABLE.", "04"},
        {"PSBTv2 missing PSBT_GLOBAL_INPUT_COUNT.", "04"},
        {"PSBTv2 missing PSBT_GLOBAL_OUTPUT_COUNT.", "05"},
        {"PSBTv2 missing PSBT_GLOBAL_TX_VERSION.", "02"},
        {"PSBTv2 missing PSBT_IN_PREVIOUS_TXID.", "0e"},
        {"PSBTv2 missing PSBT_IN_OUTPUT_INDEX.", "0f"},
        {"PSBTv2 missing PSBT_OUT_AMOUNT.", "03"},
        {"PSBTv2 missing PSBT_OUT_SCRIPT.", "04"},
    };
    for (const auto& [description, error] : expected) {
        SCOPED_TRACE(description);
        const Vector* v = std::find_if(std::begin(kInvalid), std::end(kInvalid), [&](const Vector& x) {
            return std::string(x.description) == description;
        });
        ASSERT_NE(v, std::end(kInvalid));
        EXPECT_EQ(run([&] {
                      PsbtV2 p;
                      p.deserialize(fromHex(v->hex));
                      return hex(extractUnsignedTX(p));
                  }),
                  std::string("error: ") + error);
    }
}

} // namespace
