#include "hardware/ledger_litecoin/transaction.h"

#include "psbt/buffer.h"
#include "qvcommon/encoding.h"

namespace qv::ledger_litecoin {

namespace {

constexpr std::size_t kScriptBlockSize = 50;

void append(Bytes& out, ByteView b) {
    out.insert(out.end(), b.begin(), b.end());
}

} // namespace

Transaction Transaction::fromRaw(std::string_view hex) {
    const Bytes raw = qvcommon::fromHex(hex);
    qvcommon::BufferReader reader(raw);
    Transaction tx;
    tx.version = reader.readSlice(4);
    // Marker 00 and flag 01 after the version announce a witness after the outputs.
    const bool hasWitness = hex.size() >= 12 && hex.substr(8, 4) == "0001";
    if (hasWitness)
        reader.readSlice(2);
    // Counts come from outside: nothing is reserved by them, every read checks what is left.
    const std::uint64_t inputCount = reader.readVarInt();
    for (std::uint64_t i = 0; i < inputCount; ++i) {
        TransactionInput in;
        in.prevout = reader.readSlice(36);
        in.script = reader.readVarSlice();
        in.sequence = reader.readSlice(4);
        tx.inputs.push_back(std::move(in));
    }
    const std::uint64_t outputCount = reader.readVarInt();
    for (std::uint64_t i = 0; i < outputCount; ++i) {
        TransactionOutput out;
        out.amount = reader.readSlice(8);
        out.script = reader.readVarSlice();
        tx.outputs.push_back(std::move(out));
    }
    // The witness is not streamed to the app; the lock time is the last four bytes whatever
    // precedes them.
    if (reader.remaining() < 4)
        throw qvcommon::PsbtError("Cannot read slice out of bounds");
    tx.locktime = Bytes(raw.end() - 4, raw.end());
    return tx;
}

Bytes serializeTransactionOutputs(const std::vector<TransactionOutput>& outputs) {
    Bytes out;
    if (outputs.empty())
        return out;
    append(out, qvcommon::toVarint(outputs.size()));
    for (const TransactionOutput& o : outputs) {
        append(out, o.amount);
        append(out, qvcommon::toVarint(o.script.size()));
        append(out, o.script);
    }
    return out;
}

Bytes serializeWitness(const std::vector<Bytes>& witness) {
    Bytes out;
    if (witness.empty())
        return out;
    append(out, qvcommon::toVarint(witness.size()));
    for (const Bytes& item : witness) {
        append(out, qvcommon::toVarint(item.size()));
        append(out, item);
    }
    return out;
}

Bytes serializeTransaction(const Transaction& tx, bool skipWitness, bool bech32) {
    const bool useWitness = tx.witness.has_value() && !skipWitness;
    Bytes out = tx.version;
    if (useWitness) {
        out.push_back(0x00);
        out.push_back(0x01);
    }
    append(out, qvcommon::toVarint(tx.inputs.size()));
    for (const TransactionInput& in : tx.inputs) {
        append(out, in.prevout);
        if (bech32) {
            out.push_back(0x00);
        } else {
            append(out, qvcommon::toVarint(in.script.size()));
            append(out, in.script);
        }
        append(out, in.sequence);
    }
    append(out, serializeTransactionOutputs(tx.outputs));
    if (!tx.outputs.empty() && tx.locktime) {
        if (useWitness)
            append(out, serializeWitness(*tx.witness));
        append(out, *tx.locktime);
    }
    return out;
}

std::vector<Bytes> scriptBlocks(ByteView script, ByteView sequence) {
    std::vector<Bytes> blocks;
    for (std::size_t offset = 0; offset < script.size(); offset += kScriptBlockSize) {
        const std::size_t n = std::min(kScriptBlockSize, script.size() - offset);
        blocks.emplace_back(script.begin() + offset, script.begin() + offset + n);
    }
    if (blocks.empty())
        blocks.emplace_back();
    append(blocks.back(), sequence);
    return blocks;
}

} // namespace qv::ledger_litecoin
