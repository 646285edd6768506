#include "wallets/bitcoin/psbt/psbt_transaction_build.h"

#include "wallets/bitcoin/tx/script_templates.h"
#include "wallets/bitcoin/tx/transaction.h"

#include "core_services/print_v.h"
#include "psbt/bip_path.h"
#include "qvcommon/encoding.h"

#include <QByteArray>

namespace qv::btc {

using qvcommon::BIPPath;
using qvcommon::Bytes;

namespace {

// Opts in to replace-by-fee (BIP-125) and leaves the locktime in force.
constexpr std::uint32_t kSequence = 0xFFFFFFFD;

std::vector<std::uint32_t> pathOf(const std::string& text) {
    return BIPPath::fromString(text).path();
}

} // namespace

PSBTReadyBitcoinOutput PSBTReadyBitcoinOutput::fromOutput(const BitcoinOutput& output) {
    PSBTReadyBitcoinOutput ready;
    ready.output = output;
    return ready;
}

PSBTTransactionBuild::PSBTTransactionBuild(const std::vector<PSBTReadyUtxoWithAddress>& inputs,
                                           const std::vector<PSBTReadyBitcoinOutput>& outputs,
                                           std::uint32_t locktime) {
    psbt.setGlobalTxVersion(2);
    psbt.setGlobalFallbackLocktime(locktime);
    psbt.setGlobalInputCount(inputs.size());
    psbt.setGlobalOutputCount(outputs.size());

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const PSBTReadyUtxoWithAddress& input = inputs[i];
        psbt.setInputPreviousTxId(i, txidFromHex(input.utxo.txHash));
        psbt.setInputOutputIndex(i, input.utxo.vout);
        psbt.setInputSequence(i, kSequence);
        if (isNativeSegwit(input.utxo.scriptType))
            setInputSegwit(i, input);
        else if (isP2shSegwit(input.utxo.scriptType))
            setInputP2shSegwit(i, input);
        else
            setInputP2pkh(i, input);
    }

    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const PSBTReadyBitcoinOutput& out = outputs[i];
        psbt.setOutputScript(i, out.output.script);
        psbt.setOutputAmount(i, out.output.value);
        if (out.output.isChange && out.derivationPath && out.publicKey && out.masterFingerprint)
            psbt.setOutputBip32Derivation(i, qvcommon::fromHex(*out.publicKey), *out.masterFingerprint,
                                          pathOf(*out.derivationPath));
        if (out.outputInfo)
            setDnssecProof(i, *out.outputInfo);
    }
}

void PSBTTransactionBuild::setDnssecProof(std::size_t i, const OutputInfo& info) {
    const auto name = info.extra.find("bip353_name");
    const auto proof = info.extra.find("bip353_proof");
    if (name == info.extra.end() || proof == info.extra.end())
        return;
    try {
        const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
            QByteArray::fromStdString(proof->second), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw qvcommon::PsbtError("the proof is not Base64");
        const std::string& nameBytes = name->second;
        // One length byte holds the name.
        if (nameBytes.size() >= 256) {
            printV("BIP353 name is too long, skipping");
            return;
        }
        qvcommon::BufferWriter w;
        w.writeUInt8(static_cast<std::uint32_t>(nameBytes.size()));
        w.writeSlice(qvcommon::view(nameBytes));
        w.writeSlice(qvcommon::ByteView(reinterpret_cast<const std::uint8_t*>(decoded.decoded.constData()),
                                        static_cast<std::size_t>(decoded.decoded.size())));
        psbt.setOutputDnssecProof(i, w.buffer());
    } catch (const std::exception& e) {
        printV(std::string("Error setting DNSSEC proof: ") + e.what());
    }
}

void PSBTTransactionBuild::setInputP2pkh(std::size_t i, const PSBTReadyUtxoWithAddress& input) {
    psbt.setInputNonWitnessUtxo(i, qvcommon::fromHex(input.rawTx));
    psbt.setInputBip32Derivation(i, qvcommon::fromHex(input.publicKey), input.masterFingerprint,
                                 pathOf(input.derivationPath));
}

void PSBTTransactionBuild::setInputSegwit(std::size_t i, const PSBTReadyUtxoWithAddress& input) {
    setInputP2pkh(i, input);
    psbt.setInputWitnessUtxo(i, qvcommon::toUint64LE(static_cast<std::uint64_t>(input.utxo.value)),
                             input.utxo.ownerScript);
    // Taproot signers find their key through the x-only derivation and the internal key. A
    // silent-payment output's key is not tweaked, so it has no internal key to announce.
    if (input.utxo.scriptType == UtxoScriptType::p2tr && !input.utxo.isSilentPayment) {
        const Bytes key = qvcommon::fromHex(input.publicKey);
        const Bytes xOnly(key.begin() + 1, key.end());
        psbt.setInputTapBip32Derivation(i, xOnly, input.masterFingerprint, pathOf(input.derivationPath));
        psbt.setInputTapInternalKey(i, xOnly);
    }
}

void PSBTTransactionBuild::setInputP2shSegwit(std::size_t i, const PSBTReadyUtxoWithAddress& input) {
    setInputSegwit(i, input);
    const Bytes key = qvcommon::fromHex(input.publicKey);
    psbt.setInputRedeemScript(i, input.utxo.scriptType == UtxoScriptType::p2shP2wsh
                                     ? p2wshScriptOf(singleKeyMultisigScript(key))
                                     : p2wpkhScriptOfKey(key));
}

} // namespace qv::btc
