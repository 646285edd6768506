#include "wallets/bitcoin/psbt/psbt_signer.h"

#include "wallets/bitcoin/tx/script_templates.h"

#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <algorithm>

namespace qv::btc {

using qvcommon::BufferReader;
using qvcommon::Bytes;
using qvcommon::ByteView;
using qvcommon::PsbtError;
using qvcommon::PsbtV2;

bool isNativeSegwit(UtxoScriptType type) {
    return type == UtxoScriptType::p2wpkh || type == UtxoScriptType::p2wsh || type == UtxoScriptType::p2tr;
}

bool isP2shSegwit(UtxoScriptType type) {
    return type == UtxoScriptType::p2shP2wpkh || type == UtxoScriptType::p2shP2wsh;
}

void PsbtSigner::deserializeV0(PsbtV2& psbt, ByteView bytes) {
    BufferReader r(bytes);
    qvcommon::readPsbtMagic(r);
    psbt.globalMap.deserializeMap(r);
    const Transaction tx =
        Transaction::parse(psbt.getGlobal(qvcommon::keyByte(qvcommon::PSBTGlobal::unsignedTx)));
    // The unsigned transaction defines what gets signed; one that carries signatures already would
    // be rebuilt without them and so change its id.
    if (tx.hasWitness() ||
        std::ranges::any_of(tx.inputs, [](const TxInput& in) { return !in.scriptSig.empty(); }))
        throw PsbtError("Unsigned transaction must not carry script sigs or witnesses");
    psbt.setGlobalInputCount(tx.inputs.size());
    psbt.setGlobalOutputCount(tx.outputs.size());
    psbt.setGlobalTxVersion(tx.version);
    psbt.setGlobalFallbackLocktime(tx.locktime);
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        psbt.inputMaps.emplace_back();
        psbt.inputMaps.back().deserializeMap(r);
        psbt.setInputOutputIndex(i, tx.inputs[i].prevIndex);
        psbt.setInputPreviousTxId(i, tx.inputs[i].prevTxid);
        psbt.setInputSequence(i, tx.inputs[i].sequence);
    }
    for (std::size_t i = 0; i < tx.outputs.size(); ++i) {
        psbt.outputMaps.emplace_back();
        psbt.outputMaps.back().deserializeMap(r);
        psbt.setOutputAmount(i, static_cast<std::int64_t>(tx.outputs[i].value));
        psbt.setOutputScript(i, tx.outputs[i].script);
    }
}

Bytes PsbtSigner::findLockingScript(const UtxoWithOwner& utxo, bool previousOutputScript) {
    const Bytes key = qvcommon::fromHex(utxo.ownerPublicKey);
    switch (utxo.scriptType) {
    case UtxoScriptType::p2pk:
        return p2pkScript(key);
    case UtxoScriptType::p2pkh:
        return p2pkhScriptOfKey(key);
    case UtxoScriptType::p2wpkh:
        return previousOutputScript ? p2wpkhScriptOfKey(key) : p2pkhScriptOfKey(key);
    case UtxoScriptType::p2wsh:
        return previousOutputScript ? p2wshScriptOf(singleKeyMultisigScript(key))
                                    : singleKeyMultisigScript(key);
    case UtxoScriptType::p2tr:
        // A silent-payment output's key is already the output key.
        if (utxo.isSilentPayment) {
            const Bytes compressed = qvcommon::secp256k1::serializePublicKey(key, true);
            return qvcommon::fromHex("5120" + qvcommon::toHex(ByteView(compressed).subspan(1)));
        }
        return p2trScriptOfKey(key);
    case UtxoScriptType::mweb:
        return {};
    case UtxoScriptType::p2shP2pkh:
        return previousOutputScript ? p2shScriptOf(p2pkhScriptOfKey(key)) : p2pkhScriptOfKey(key);
    case UtxoScriptType::p2shP2wpkh:
        return previousOutputScript ? p2shScriptOf(p2wpkhScriptOfKey(key)) : p2pkhScriptOfKey(key);
    case UtxoScriptType::p2shP2wsh:
        return previousOutputScript ? p2shScriptOf(p2wshScriptOf(singleKeyMultisigScript(key)))
                                    : singleKeyMultisigScript(key);
    case UtxoScriptType::p2shP2pk:
        return previousOutputScript ? p2shScriptOf(p2pkScript(key)) : p2pkScript(key);
    case UtxoScriptType::unknown:
        break;
    }
    throw PsbtError("invalid bitcoin address type");
}

bool InputFinalizer::isFinalized(const PsbtV2& psbt, std::size_t i) {
    return psbt.getInputFinalScriptsig(i).has_value() ||
           psbt.getInputOptional(i, qvcommon::keyByte(qvcommon::PSBTIn::finalScriptwitness)).has_value();
}

void InputFinalizer::finalizeV0(PsbtV2& psbt) {
    const std::uint64_t inputs = psbt.getGlobalInputCount();
    if (inputs > psbt.inputMaps.size())
        throw PsbtError("PSBT declares " + std::to_string(inputs) + " inputs but holds " +
                        std::to_string(psbt.inputMaps.size()));
    for (std::size_t i = 0; i < inputs; ++i) {
        if (isFinalized(psbt, i))
            continue;
        qvcommon::finalizeInput(psbt, i, qvcommon::UnsignedInput::leave,
                                "Expected non-empty redeemscript. Can't finalize input ");
    }
}

} // namespace qv::btc
