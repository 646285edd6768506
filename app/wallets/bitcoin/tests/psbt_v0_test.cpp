// Version-0 PSBTs: the published BIP-174/371 vectors, the builder's entries, and the finaliser's
// handling of inputs that are not the wallet's.

#include "wallets/bitcoin/psbt/psbt_signer.h"
#include "wallets/bitcoin/psbt/psbt_transaction_build.h"
#include "wallets/bitcoin/psbt/psbt_utils.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/script_templates.h"

#include "qvcommon/bip32.h"
#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace qvcommon;
using namespace qv::btc;

struct Vector {
    const char* description;
    const char* hex;
};

const Vector kValid[] = {
#include "bip174_valid.inc"
};
const Vector kInvalid[] = {
#include "bip174_invalid.inc"
};

std::string errorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const PsbtError& e) {
        return e.what();
    }
    return "";
}

// Every published valid PSBT reads; written back it is the same bytes with the version entry (0)
// added at the end of the global map.
TEST(PsbtV0Test, PublishedValidPsbtsReadAndWriteBack) {
    for (const Vector& v : kValid) {
        SCOPED_TRACE(v.description);
        PsbtV2 psbt;
        const Bytes original = fromHex(v.hex);
        ASSERT_EQ(errorOf([&] { PsbtSigner::deserializeV0(psbt, original); }), "");
        // The global map ends where the first input map starts: find it by re-reading.
        BufferReader r(original);
        readPsbtMagic(r);
        PsbtMap globals;
        globals.deserializeMap(r);
        std::string expected = toHex(ByteView(original).subspan(0, r.offset() - 1));
        if (!globals.contains("fb"))
            expected += "01fb0400000000";
        expected += toHex(ByteView(original).subspan(r.offset() - 1));
        EXPECT_EQ(toHex(asPsbtV0(psbt)), expected);
    }
}

TEST(PsbtV0Test, MalformedPsbtsAreRefused) {
    const std::pair<const char*, const char*> refused[] = {
        {"Network transaction, not PSBT format", "Invalid magic bytes"},
        {"PSBT missing outputs", "Cannot read slice out of bounds"},
        {"PSBT where one input has a filled scriptSig in the unsigned tx",
         "Unsigned transaction must not carry script sigs or witnesses"},
        {"PSBT where inputs and outputs are provided but without an unsigned tx", "00"},
        {"PSBT with unsigned tx serialized with witness serialization format",
         "Transaction has a segwit marker but no witness"},
        {"PSBT with an invalid value data due to its size being not the stated size",
         "Transaction has a segwit marker but no witness"},
    };
    for (const auto& [description, error] : refused) {
        SCOPED_TRACE(description);
        const Vector* v = std::find_if(std::begin(kInvalid), std::end(kInvalid), [&](const Vector& x) {
            return std::string(x.description) == description;
        });
        ASSERT_NE(v, std::end(kInvalid));
        PsbtV2 psbt;
        EXPECT_EQ(errorOf([&] { PsbtSigner::deserializeV0(psbt, fromHex(v->hex)); }), error);
    }
    PsbtV2 psbt;
    EXPECT_EQ(errorOf([&] { PsbtSigner::deserializeV0(psbt, view("psbu\xff")); }), "Invalid magic bytes");
}

// --- builder --------------------------------------------------------------------------------------

const auto kRoot = bip32::ExtendedKey::fromSeed(fromHex("000102030405060708090a0b0c0d0e0f"));
const Bytes kFingerprint = fromHex("00000000");

std::string keyHex(std::uint32_t index) {
    return toHex(kRoot.derivePath("m/84'/1'/0'/0/" + std::to_string(index)).publicKey());
}

PSBTReadyUtxoWithAddress input(UtxoScriptType type, std::uint32_t index) {
    PSBTReadyUtxoWithAddress in;
    in.utxo.txHash = std::string(62, '0') + "01";
    in.utxo.vout = index;
    in.utxo.value = 100000;
    in.utxo.scriptType = type;
    in.utxo.ownerPublicKey = keyHex(index);
    in.utxo.ownerScript = Bytes{0x00, 0x14};
    in.rawTx = "0200";
    in.derivationPath = "m/84'/1'/0'/0/" + std::to_string(index);
    in.masterFingerprint = kFingerprint;
    in.publicKey = keyHex(index);
    return in;
}

std::vector<std::string> keyTypes(const PsbtMap& map) {
    std::vector<std::string> out;
    for (const auto& [key, value] : map.entries())
        out.push_back(key.substr(0, 2));
    return out;
}

PSBTReadyBitcoinOutput output(std::int64_t value) {
    return PSBTReadyBitcoinOutput::fromOutput(
        {"addr", fromHex("0014" + std::string(40, 'e')), value, false, false});
}

TEST(PsbtBuildTest, WritesTheInputFormsAndChangeDerivations) {
    PSBTReadyBitcoinOutput change = output(500);
    change.output.isChange = true;
    change.derivationPath = "m/84'/1'/0'/1/0";
    change.publicKey = keyHex(9);
    change.masterFingerprint = kFingerprint;
    PSBTReadyBitcoinOutput changeWithoutPath = output(600);
    changeWithoutPath.output.isChange = true;

    const PSBTTransactionBuild build({input(UtxoScriptType::p2pkh, 0), input(UtxoScriptType::p2wpkh, 1),
                                      input(UtxoScriptType::p2shP2wpkh, 2), input(UtxoScriptType::p2tr, 3),
                                      input(UtxoScriptType::p2shP2wsh, 4)},
                                     {change, changeWithoutPath}, 0);
    const PsbtV2& p = build.psbt;
    EXPECT_EQ(toHex(p.getGlobal(0x03)), "00000000");
    EXPECT_EQ(toHex(p.getInputPreviousTxid(0)), "01" + std::string(62, '0'));
    EXPECT_EQ(*p.getInputSequence(0), 0xFFFFFFFDu);

    using V = std::vector<std::string>;
    EXPECT_EQ(keyTypes(p.inputMaps[0]), (V{"0e", "0f", "10", "00", "06"}));
    EXPECT_EQ(keyTypes(p.inputMaps[1]), (V{"0e", "0f", "10", "00", "06", "01"}));
    EXPECT_EQ(keyTypes(p.inputMaps[2]), (V{"0e", "0f", "10", "00", "06", "01", "04"}));
    EXPECT_EQ(keyTypes(p.inputMaps[3]), (V{"0e", "0f", "10", "00", "06", "01", "16", "17"}));
    EXPECT_EQ(keyTypes(p.inputMaps[4]), (V{"0e", "0f", "10", "00", "06", "01", "04"}));

    EXPECT_EQ(toHex(*p.getInputRedeemScript(2)), toHex(p2wpkhScriptOfKey(fromHex(keyHex(2)))));
    EXPECT_EQ(p.getInputRedeemScript(2)->size(), 22u);
    EXPECT_EQ(toHex(*p.getInputRedeemScript(4)),
              toHex(p2wshScriptOf(singleKeyMultisigScript(fromHex(keyHex(4))))));
    const auto derivation = p.getInputBip32Derivation(1, fromHex(keyHex(1)));
    ASSERT_TRUE(derivation);
    EXPECT_EQ(derivation->path, (std::vector<std::uint32_t>{0x80000054, 0x80000001, 0x80000000, 0, 1}));
    // Taproot: the x-only key without leaf hashes, and the internal key.
    const std::string xOnly = keyHex(3).substr(2);
    EXPECT_EQ(toHex(*p.getInputOptional(3, 0x16, fromHex(xOnly))), "00"
                                                                   "00000000"
                                                                   "54000080"
                                                                   "01000080"
                                                                   "00000080"
                                                                   "00000000"
                                                                   "03000000");
    EXPECT_EQ(toHex(*p.getInputOptional(3, 0x17)), xOnly);

    EXPECT_EQ(keyTypes(p.outputMaps[0]), (V{"04", "03", "02"}));
    EXPECT_EQ(p.getOutputBip32Derivation(0, fromHex(keyHex(9))).path.back(), 0u);
    EXPECT_EQ(keyTypes(p.outputMaps[1]), (V{"04", "03"}));
}

TEST(PsbtBuildTest, PaymentNameProofsUpTo255Bytes) {
    auto withName = [](std::size_t length, const std::string& proof) {
        PSBTReadyBitcoinOutput out = output(1000);
        out.outputInfo =
            OutputInfo{"addr", "addr", {{"bip353_name", std::string(length, 'n')}, {"bip353_proof", proof}}};
        return out;
    };
    const PSBTTransactionBuild build({input(UtxoScriptType::p2wpkh, 0)},
                                     {withName(255, "AAEC"), withName(256, "AAEC"), withName(3, "%%%")});
    const auto proof = build.psbt.outputMaps[0].find("35");
    ASSERT_TRUE(proof);
    EXPECT_EQ(proof->size(), 1u + 255u + 3u);
    EXPECT_EQ((*proof)[0], 255);
    EXPECT_EQ(toHex(ByteView(*proof).subspan(256)), "000102");
    EXPECT_FALSE(build.psbt.outputMaps[1].contains("35"));
    EXPECT_FALSE(build.psbt.outputMaps[2].contains("35"));
}

TEST(PsbtBuildTest, BadKeysAndPathsFailTheBuild) {
    PSBTReadyUtxoWithAddress shortKey = input(UtxoScriptType::p2wpkh, 0);
    shortKey.publicKey = shortKey.publicKey.substr(2);
    EXPECT_EQ(errorOf([&] { PSBTTransactionBuild({shortKey}, {output(1)}); }), "Invalid pubkey length: 32");
    PSBTReadyUtxoWithAddress badPath = input(UtxoScriptType::p2wpkh, 0);
    badPath.derivationPath = "m/84'/x";
    EXPECT_THROW(PSBTTransactionBuild({badPath}, {output(1)}), std::exception);
}

// A version-0 PSBT built here, with one input the wallet does not sign: the finaliser leaves that
// input as it is and finalises the other; the id is the unsigned transaction's.
TEST(PsbtV0Test, FinaliserLeavesUnsignedInputsAndIdsComeFromTheUnsignedTransaction) {
    PSBTTransactionBuild build({input(UtxoScriptType::p2wpkh, 0), input(UtxoScriptType::p2wpkh, 1)},
                               {output(1)});
    PsbtV2& p = build.psbt;
    p.setInputPartialSig(1, fromHex(keyHex(1)), fromHex("30440201"));
    const Bytes v0 = asPsbtV0(p);
    PsbtV2 read;
    PsbtSigner::deserializeV0(read, v0);
    InputFinalizer::finalizeV0(read);
    EXPECT_FALSE(InputFinalizer::isFinalized(read, 0));
    EXPECT_TRUE(read.getInputBip32Derivation(0, fromHex(keyHex(0))).has_value());
    EXPECT_TRUE(InputFinalizer::isFinalized(read, 1));

    const QString base64 = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(v0.data()), static_cast<qsizetype>(v0.size())).toBase64());
    const std::string id = toHex(doubleSha256(extractUnsignedTX(p)));
    std::string reversed;
    for (std::size_t i = id.size(); i >= 2; i -= 2)
        reversed += id.substr(i - 2, 2);
    EXPECT_EQ(getTxIdFromPsbtV0(base64).toStdString(), reversed);
}

} // namespace

namespace {

TEST(PsbtUtilsTest, OutputAmountCountsOnlyTheWalletsAddresses) {
    using namespace qv::btc;
    const Bytes mine = p2wpkhScriptOfKey(fromHex(keyHex(0)));
    const Bytes other = p2pkhScriptOfKey(fromHex(keyHex(1)));
    Transaction tx;
    tx.inputs.push_back({Bytes(32, 1), 0, {}, 0xFFFFFFFF, {}});
    tx.outputs = {{1500, mine}, {2500, other}, {700, mine}, {0, fromHex("6a0100")}};
    const QString raw = QString::fromStdString(toHex(tx.serialize()));
    const QString myAddress =
        QString::fromStdString(encodeAddress(destinationOfScript(mine), litecoinRegtest()));
    EXPECT_EQ(getOutputAmountFromTx(raw, litecoinRegtest(), {myAddress}), "2200");
    EXPECT_EQ(getOutputAmountFromTx(raw, litecoinRegtest(), {}), "0");
    // The same script on another network is another address.
    EXPECT_EQ(getOutputAmountFromTx(raw, bitcoinMainnet(), {myAddress}), "0");
}

} // namespace
