#include "wallets/bitcoin/tx/transaction.h"

#include "psbt/buffer.h"
#include "qvcommon/encoding.h"

#include <algorithm>

namespace qv::btc {

using qvcommon::BufferReader;
using qvcommon::BufferWriter;
using qvcommon::Bytes;
using qvcommon::ByteView;
using qvcommon::PsbtError;

namespace {

// Smallest encodings: an input is outpoint (36) + script length (1) + sequence (4); an output is
// value (8) + script length (1); a witness stack is its count (1).
constexpr std::size_t kMinInputSize = 41;
constexpr std::size_t kMinOutputSize = 9;

std::size_t checkedCount(BufferReader& r, std::size_t minSize, const char* what) {
    const std::uint64_t n = r.readVarInt();
    if (n > r.remaining() / minSize)
        throw PsbtError(std::string("Transaction declares more ") + what + " than its bytes hold");
    return static_cast<std::size_t>(n);
}

void writeBody(BufferWriter& w, const Transaction& tx) {
    w.writeVarInt(tx.inputs.size());
    for (const TxInput& in : tx.inputs) {
        w.writeSlice(in.prevTxid);
        w.writeUInt32(in.prevIndex);
        w.writeVarSlice(in.scriptSig);
        w.writeUInt32(in.sequence);
    }
    w.writeVarInt(tx.outputs.size());
    for (const TxOutput& out : tx.outputs) {
        w.writeUInt64(out.value);
        w.writeVarSlice(out.script);
    }
}

} // namespace

bool Transaction::hasWitness() const {
    return std::ranges::any_of(inputs, [](const TxInput& in) { return !in.witness.empty(); });
}

Bytes Transaction::serialize(bool withWitness) const {
    const bool segwit = withWitness && hasWitness();
    BufferWriter w;
    w.writeUInt32(version);
    if (segwit) {
        w.writeUInt8(0x00);
        w.writeUInt8(0x01);
    }
    writeBody(w, *this);
    if (segwit) {
        for (const TxInput& in : inputs) {
            w.writeVarInt(in.witness.size());
            for (const Bytes& item : in.witness)
                w.writeVarSlice(item);
        }
    }
    w.writeUInt32(locktime);
    return w.take();
}

Transaction Transaction::parse(ByteView raw) {
    BufferReader r(raw);
    Transaction tx;
    tx.version = r.readUInt32();
    bool segwit = false;
    if (r.remaining() >= 2 && raw[r.offset()] == 0x00 && raw[r.offset() + 1] == 0x01) {
        segwit = true;
        r.readView(2);
    }
    const std::size_t inputs = checkedCount(r, kMinInputSize, "inputs");
    tx.inputs.resize(inputs);
    for (TxInput& in : tx.inputs) {
        in.prevTxid = r.readSlice(32);
        in.prevIndex = r.readUInt32();
        in.scriptSig = r.readVarSlice();
        in.sequence = r.readUInt32();
    }
    const std::size_t outputs = checkedCount(r, kMinOutputSize, "outputs");
    tx.outputs.resize(outputs);
    for (TxOutput& out : tx.outputs) {
        out.value = r.readUInt64();
        out.script = r.readVarSlice();
    }
    if (segwit) {
        for (TxInput& in : tx.inputs) {
            const std::size_t items = checkedCount(r, 1, "witness items");
            in.witness.resize(items);
            for (Bytes& item : in.witness)
                item = r.readVarSlice();
        }
        // The marker promises witnesses; a segwit form without any is not a valid encoding.
        if (!tx.hasWitness())
            throw PsbtError("Transaction has a segwit marker but no witness");
    }
    tx.locktime = r.readUInt32();
    if (r.remaining() != 0)
        throw PsbtError("Transaction has trailing bytes");
    return tx;
}

qvcommon::Hash256 Transaction::txid() const {
    return qvcommon::doubleSha256(serialize(false));
}

std::string Transaction::txidHex() const {
    return txidToHex(txid());
}

Bytes txidFromHex(std::string_view displayHex) {
    Bytes b = qvcommon::fromHex(displayHex);
    if (b.size() != 32)
        throw PsbtError("Invalid transaction id");
    std::ranges::reverse(b);
    return b;
}

std::string txidToHex(ByteView internalOrder) {
    Bytes b(internalOrder.begin(), internalOrder.end());
    std::ranges::reverse(b);
    return qvcommon::toHex(b);
}

} // namespace qv::btc
