#include "wallets/bitcoin/tx/sighash.h"

#include "psbt/buffer.h"

namespace qv::btc {

using qvcommon::BufferWriter;
using qvcommon::ByteView;
using qvcommon::Hash256;
using qvcommon::PsbtError;

namespace {

void writeOutpoint(BufferWriter& w, const TxInput& in) {
    w.writeSlice(in.prevTxid);
    w.writeUInt32(in.prevIndex);
}

void writeOutput(BufferWriter& w, const TxOutput& out) {
    w.writeUInt64(out.value);
    w.writeVarSlice(out.script);
}

Hash256 one() {
    Hash256 h{};
    h[0] = 1;
    return h;
}

void checkInput(const Transaction& tx, std::size_t input) {
    if (input >= tx.inputs.size())
        throw PsbtError("Signature hash of input " + std::to_string(input) + " of a transaction with " +
                        std::to_string(tx.inputs.size()) + " inputs");
}

} // namespace

SignatureHasher::SignatureHasher(const Transaction& tx) : m_tx(tx) {
    BufferWriter prevouts, sequences, outputs;
    for (const TxInput& in : tx.inputs) {
        writeOutpoint(prevouts, in);
        sequences.writeUInt32(in.sequence);
    }
    for (const TxOutput& out : tx.outputs)
        writeOutput(outputs, out);
    m_single.prevouts = qvcommon::sha256(prevouts.buffer());
    m_single.sequences = qvcommon::sha256(sequences.buffer());
    m_single.outputs = qvcommon::sha256(outputs.buffer());
    m_doublePrevouts = qvcommon::sha256(m_single.prevouts);
    m_doubleSequences = qvcommon::sha256(m_single.sequences);
    m_doubleOutputs = qvcommon::sha256(m_single.outputs);
}

Hash256 SignatureHasher::legacy(std::size_t input, ByteView scriptCode, std::uint32_t hashType) const {
    checkInput(m_tx, input);
    const std::uint32_t base = hashType & 0x1F;
    const bool anyoneCanPay = hashType & kSighashAnyoneCanPay;
    if (base == kSighashSingle && input >= m_tx.outputs.size())
        return one();

    BufferWriter w;
    w.writeUInt32(m_tx.version);
    w.writeVarInt(anyoneCanPay ? 1 : m_tx.inputs.size());
    for (std::size_t i = 0; i < m_tx.inputs.size(); ++i) {
        if (anyoneCanPay && i != input)
            continue;
        const TxInput& in = m_tx.inputs[i];
        writeOutpoint(w, in);
        w.writeVarSlice(i == input ? scriptCode : ByteView{});
        const bool zeroSequence = i != input && (base == kSighashNone || base == kSighashSingle);
        w.writeUInt32(zeroSequence ? 0 : in.sequence);
    }
    if (base == kSighashNone) {
        w.writeVarInt(0);
    } else if (base == kSighashSingle) {
        w.writeVarInt(input + 1);
        for (std::size_t i = 0; i < input; ++i) {
            w.writeUInt64(0xFFFFFFFFFFFFFFFFull);
            w.writeVarInt(0);
        }
        writeOutput(w, m_tx.outputs[input]);
    } else {
        w.writeVarInt(m_tx.outputs.size());
        for (const TxOutput& out : m_tx.outputs)
            writeOutput(w, out);
    }
    w.writeUInt32(m_tx.locktime);
    w.writeUInt32(hashType);
    return qvcommon::doubleSha256(w.buffer());
}

Hash256 SignatureHasher::forkId(std::size_t input, ByteView scriptCode, std::uint64_t amount,
                                std::uint32_t hashType) const {
    const std::uint32_t base = hashType & 0x1F;
    const bool known = (hashType & ~std::uint32_t{0x1F | kSighashForkId | kSighashAnyoneCanPay}) == 0 &&
                       base >= kSighashAll && base <= kSighashSingle;
    if (!known || !(hashType & kSighashForkId))
        throw PsbtError("Fork-id signature hash with hash type " + std::to_string(hashType));
    // The fork id (0) sits in the upper 24 bits of the hash type, which leaves it unchanged.
    return witnessV0(input, scriptCode, amount, hashType);
}

Hash256 SignatureHasher::witnessV0(std::size_t input, ByteView scriptCode, std::uint64_t amount,
                                   std::uint32_t hashType) const {
    checkInput(m_tx, input);
    const std::uint32_t base = hashType & 0x1F;
    const bool anyoneCanPay = hashType & kSighashAnyoneCanPay;
    const Hash256 zero{};
    const TxInput& in = m_tx.inputs[input];

    Hash256 outputs = zero;
    if (base != kSighashSingle && base != kSighashNone) {
        outputs = m_doubleOutputs;
    } else if (base == kSighashSingle && input < m_tx.outputs.size()) {
        BufferWriter one;
        writeOutput(one, m_tx.outputs[input]);
        outputs = qvcommon::doubleSha256(one.buffer());
    }

    BufferWriter w;
    w.writeUInt32(m_tx.version);
    w.writeSlice(anyoneCanPay ? zero : m_doublePrevouts);
    w.writeSlice(anyoneCanPay || base == kSighashSingle || base == kSighashNone ? zero : m_doubleSequences);
    writeOutpoint(w, in);
    w.writeVarSlice(scriptCode);
    w.writeUInt64(amount);
    w.writeUInt32(in.sequence);
    w.writeSlice(outputs);
    w.writeUInt32(m_tx.locktime);
    w.writeUInt32(hashType);
    return qvcommon::doubleSha256(w.buffer());
}

void SignatureHasher::setSpentOutputs(std::vector<TxOutput> spentOutputs) {
    if (spentOutputs.size() != m_tx.inputs.size())
        throw PsbtError("Taproot signature hashes need the spent output of every input");
    BufferWriter amounts, scripts;
    for (const TxOutput& out : spentOutputs) {
        amounts.writeUInt64(out.value);
        scripts.writeVarSlice(out.script);
    }
    m_amounts = qvcommon::sha256(amounts.buffer());
    m_scripts = qvcommon::sha256(scripts.buffer());
    m_spent = std::move(spentOutputs);
}

Hash256 SignatureHasher::taprootKeyPath(std::size_t input, std::uint8_t hashType,
                                        std::optional<ByteView> annex) const {
    checkInput(m_tx, input);
    if (m_spent.size() != m_tx.inputs.size())
        throw PsbtError("Taproot signature hashes need the spent output of every input");
    const std::uint8_t base = hashType & 0x03;
    const bool anyoneCanPay = hashType & kSighashAnyoneCanPay;
    if (!(hashType <= 0x03 || (hashType >= 0x81 && hashType <= 0x83)))
        throw PsbtError("Invalid taproot signature hash type " + std::to_string(hashType));
    if (base == kSighashSingle && input >= m_tx.outputs.size())
        throw PsbtError("SIGHASH_SINGLE without a matching output");

    BufferWriter w;
    w.writeUInt8(0x00); // epoch
    w.writeUInt8(hashType);
    w.writeUInt32(m_tx.version);
    w.writeUInt32(m_tx.locktime);
    if (!anyoneCanPay) {
        w.writeSlice(m_single.prevouts);
        w.writeSlice(m_amounts);
        w.writeSlice(m_scripts);
        w.writeSlice(m_single.sequences);
    }
    if (base != kSighashNone && base != kSighashSingle)
        w.writeSlice(m_single.outputs);
    w.writeUInt8(annex ? 1 : 0); // key path: no extension
    if (anyoneCanPay) {
        const TxInput& in = m_tx.inputs[input];
        writeOutpoint(w, in);
        writeOutput(w, m_spent[input]);
        w.writeUInt32(in.sequence);
    } else {
        w.writeUInt32(static_cast<std::uint32_t>(input));
    }
    if (annex) {
        BufferWriter a;
        a.writeVarSlice(*annex);
        w.writeSlice(qvcommon::sha256(a.buffer()));
    }
    if (base == kSighashSingle) {
        BufferWriter one;
        writeOutput(one, m_tx.outputs[input]);
        w.writeSlice(qvcommon::sha256(one.buffer()));
    }
    return qvcommon::taggedHash("TapSighash", w.buffer());
}

} // namespace qv::btc
