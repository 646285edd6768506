#include "psbt/psbt_conversion.h"

#include "qvcommon/hash.h"

#include <set>

namespace qvcommon {

namespace {

// Counts are read from the container; they may come from outside, so each is held against the
// maps that exist before anything is written for it.
std::size_t checkedCount(std::uint64_t count, std::size_t maps, const std::string& what) {
    if (count > maps)
        throw PsbtError("PSBT declares " + std::to_string(count) + " " + what + " but holds " +
                        std::to_string(maps));
    return static_cast<std::size_t>(count);
}

void writeInputsAndOutputs(BufferWriter& w, const PsbtV2& psbt, bool withScriptSigs) {
    const std::size_t inputs = checkedCount(psbt.getGlobalInputCount(), psbt.inputMaps.size(), "inputs");
    w.writeVarInt(inputs);
    for (std::size_t i = 0; i < inputs; ++i) {
        const Bytes txid = psbt.getInputPreviousTxid(i);
        if (txid.size() != 32)
            throw PsbtError("Invalid previous txid length for input " + std::to_string(i));
        w.writeSlice(txid);
        w.writeUInt32(psbt.getInputOutputIndex(i));
        w.writeVarSlice(withScriptSigs ? psbt.getInputFinalScriptsig(i).value_or(Bytes{}) : Bytes{});
        w.writeUInt32(psbt.getInputSequence(i).value_or(0xFFFFFFFFu));
    }
    const std::size_t outputs = checkedCount(psbt.getGlobalOutputCount(), psbt.outputMaps.size(), "outputs");
    w.writeVarInt(outputs);
    for (std::size_t i = 0; i < outputs; ++i) {
        w.writeUInt64(static_cast<std::uint64_t>(psbt.getOutputAmount(i)));
        w.writeVarSlice(psbt.getOutputScript(i));
    }
}

Bytes witnessStack(std::initializer_list<ByteView> items) {
    BufferWriter w;
    w.writeVarInt(items.size());
    for (ByteView item : items)
        w.writeVarSlice(item);
    return w.take();
}

bool isP2wshProgram(ByteView script) {
    return script.size() == 34 && script[0] == 0x00 && script[1] == 0x20;
}

// The 1-of-1 witness script the wallet spends P2WSH outputs with: OP_1 key OP_1 OP_CHECKMULTISIG.
Bytes singleKeyWitnessScript(ByteView pubkey) {
    BufferWriter w;
    w.writeUInt8(0x51);
    writePush(w, pubkey);
    w.writeUInt8(0x51);
    w.writeUInt8(0xAE);
    return w.take();
}

} // namespace

Bytes extractUnsignedTX(const PsbtV2& psbt) {
    BufferWriter w;
    w.writeUInt32(psbt.getGlobalTxVersion());
    writeInputsAndOutputs(w, psbt, false);
    w.writeUInt32(psbt.getGlobalFallbackLocktime().value_or(0));
    return w.take();
}

void writePush(BufferWriter& w, ByteView data) {
    const std::size_t n = data.size();
    if (n <= 75) {
        w.writeUInt8(static_cast<std::uint32_t>(n));
    } else if (n <= 0xFF) {
        w.writeUInt8(0x4C);
        w.writeUInt8(static_cast<std::uint32_t>(n));
    } else if (n <= 0xFFFF) {
        w.writeUInt8(0x4D);
        w.writeUInt8(static_cast<std::uint32_t>(n));
        w.writeUInt8(static_cast<std::uint32_t>(n >> 8));
    } else {
        throw PsbtError("Push of " + std::to_string(n) + " bytes is too long");
    }
    w.writeSlice(data);
}

void clearFinalizedInput(PsbtV2& psbt, std::size_t i) {
    psbt.deleteInputEntries(
        i, {PSBTIn::bip32Derivation, PSBTIn::partialSig, PSBTIn::tapBip32Derivation, PSBTIn::tapKeySig});
    if (psbt.getInputWitnessUtxo(i) && psbt.getInputNonWitnessUtxo(i))
        psbt.deleteInputEntries(i, {PSBTIn::nonWitnessUTXO});
}

Bytes asPsbtV0(PsbtV2& psbt) {
    const std::set<std::string> globalExcluded = {keyText(0x02), keyText(0x03), keyText(0x04), keyText(0x05),
                                                  keyText(0x06)};
    const std::set<std::string> inputExcluded = {keyText(0x0E), keyText(0x0F), keyText(0x10)};
    const std::set<std::string> outputExcluded = {keyText(0x03), keyText(0x04)};
    auto writeFiltered = [](BufferWriter& w, const PsbtMap& map, const std::set<std::string>& excluded) {
        PsbtMap out;
        for (const auto& [key, value] : map.entries())
            if (!excluded.contains(key))
                out.set(key, value);
        out.serializeMap(w);
    };

    BufferWriter w;
    w.writeSlice(kPsbtMagic);
    psbt.setGlobalPsbtVersion();
    PsbtMap globals;
    globals.set(keyText(keyByte(PSBTGlobal::unsignedTx)), extractUnsignedTX(psbt));
    for (const auto& [key, value] : psbt.globalMap.entries())
        if (!globalExcluded.contains(key) && key != keyText(keyByte(PSBTGlobal::unsignedTx)))
            globals.set(key, value);
    globals.serializeMap(w);
    for (const PsbtMap& m : psbt.inputMaps)
        writeFiltered(w, m, inputExcluded);
    for (const PsbtMap& m : psbt.outputMaps)
        writeFiltered(w, m, outputExcluded);
    return w.take();
}

void finalizeInput(PsbtV2& psbt, std::size_t i, UnsignedInput whenUnsigned,
                   std::string_view emptyRedeemMessage) {
    const std::string index = std::to_string(i);
    const std::vector<Bytes> pubkeys = psbt.getInputKeyDatas(i, PSBTIn::partialSig);
    const std::optional<Bytes> tapSig = psbt.getInputTapKeySig(i);
    if (pubkeys.empty() && !tapSig) {
        if (whenUnsigned == UnsignedInput::leave)
            return;
        throw PsbtError("No signature for input " + index + " present");
    }
    if (pubkeys.empty()) {
        if (tapSig->size() != 64 && tapSig->size() != 65)
            throw PsbtError("Unexpected length of schnorr signature.");
        psbt.setInputFinalScriptwitness(i, witnessStack({*tapSig}));
    } else {
        if (pubkeys.size() > 1)
            throw PsbtError("Expected exactly one signature, got " + std::to_string(pubkeys.size()));
        if (tapSig)
            throw PsbtError("Both taproot and non-taproot signatures present.");
        const Bytes& pubkey = pubkeys[0];
        const std::optional<Bytes> sig = psbt.getInputPartialSig(i, pubkey);
        if (!sig)
            throw PsbtError("Expected partial signature for input " + index);
        const std::optional<WitnessUtxo> witnessUtxo = psbt.getInputWitnessUtxo(i);
        if (!witnessUtxo) {
            BufferWriter scriptSig;
            writePush(scriptSig, *sig);
            writePush(scriptSig, pubkey);
            psbt.setInputFinalScriptsig(i, scriptSig.buffer());
        } else {
            const std::optional<Bytes> redeem = psbt.getInputRedeemScript(i);
            if (redeem && redeem->empty())
                throw PsbtError(std::string(emptyRedeemMessage) + index);
            // A P2WSH output (bare or inside P2SH) is spent through its witness script, which the
            // stack must carry after the signature; the leading empty item feeds CHECKMULTISIG's
            // extra pop.
            const Bytes& program = redeem ? *redeem : witnessUtxo->script;
            if (isP2wshProgram(program)) {
                const Bytes witnessScript = singleKeyWitnessScript(pubkey);
                const Hash256 digest = sha256(witnessScript);
                if (!listEquals(digest, ByteView(program).subspan(2)))
                    throw PsbtError("Unsupported witness script for input " + index);
                psbt.setInputFinalScriptwitness(i, witnessStack({ByteView{}, *sig, witnessScript}));
            } else {
                psbt.setInputFinalScriptwitness(i, witnessStack({*sig, pubkey}));
            }
            if (redeem) {
                BufferWriter scriptSig;
                writePush(scriptSig, *redeem);
                psbt.setInputFinalScriptsig(i, scriptSig.buffer());
            }
        }
    }
    clearFinalizedInput(psbt, i);
}

void finalize(PsbtV2& psbt) {
    const std::size_t inputs = checkedCount(psbt.getGlobalInputCount(), psbt.inputMaps.size(), "inputs");
    for (std::size_t i = 0; i < inputs; ++i)
        finalizeInput(psbt, i, UnsignedInput::fail,
                      "Expected non-empty redeemscript. Can't finalize intput ");
}

Bytes extract(const PsbtV2& psbt) {
    const std::size_t inputs = checkedCount(psbt.getGlobalInputCount(), psbt.inputMaps.size(), "inputs");
    bool segwit = false;
    for (std::size_t i = 0; i < inputs && !segwit; ++i)
        segwit = psbt.getInputOptional(i, keyByte(PSBTIn::finalScriptwitness)).has_value();

    BufferWriter w;
    w.writeUInt32(psbt.getGlobalTxVersion());
    if (segwit) {
        w.writeUInt8(0x00);
        w.writeUInt8(0x01);
    }
    writeInputsAndOutputs(w, psbt, true);
    if (segwit) {
        for (std::size_t i = 0; i < inputs; ++i) {
            // A legacy input carries an empty witness; a segwit input without one is not final.
            if (!psbt.getInputWitnessUtxo(i) &&
                !psbt.getInputOptional(i, keyByte(PSBTIn::finalScriptwitness)))
                w.writeVarInt(0);
            else
                w.writeSlice(psbt.getInputFinalScriptwitness(i));
        }
    }
    w.writeUInt32(psbt.getGlobalFallbackLocktime().value_or(0));
    return w.take();
}

} // namespace qvcommon
