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

qvcommon::Hash256 Transaction::wtxid() const {
    return qvcommon::doubleSha256(serialize(true));
}

std::string Transaction::wtxidHex() const {
    return txidToHex(wtxid());
}

std::size_t Transaction::weight() const {
    return serialize(false).size() * 3 + serialize(true).size();
}

std::size_t Transaction::vsize() const {
    return (weight() + 3) / 4;
}

namespace {

constexpr std::uint8_t kOpReturn = 0x6a;
constexpr std::uint8_t kOpPushData1 = 0x4c;
constexpr std::uint8_t kOpPushData4 = 0x4e;

struct ScriptOp {
    std::uint8_t opcode = 0;
    std::optional<ByteView> data; // set for pushes
};

// Walks the script's operations; false once a push runs past the end.
template <class Visit> bool walkScript(ByteView script, Visit visit) {
    std::size_t i = 0;
    while (i < script.size()) {
        const std::uint8_t op = script[i++];
        ScriptOp step{op, std::nullopt};
        if (op <= kOpPushData4) {
            std::size_t len = op;
            if (op >= kOpPushData1) {
                const std::size_t width = op == kOpPushData1 ? 1 : op == kOpPushData1 + 1 ? 2 : 4;
                if (script.size() - i < width)
                    return false;
                len = 0;
                for (std::size_t b = 0; b < width; ++b)
                    len |= std::size_t(script[i + b]) << (8 * b);
                i += width;
            }
            if (script.size() - i < len)
                return false;
            step.data = script.subspan(i, len);
            i += len;
        }
        if (!visit(step))
            return true;
    }
    return true;
}

} // namespace

bool containsOpReturn(ByteView script) {
    bool found = false;
    walkScript(script, [&](const ScriptOp& op) {
        found = op.opcode == kOpReturn;
        return !found;
    });
    return found;
}

std::optional<Bytes> opReturnPayload(ByteView script) {
    bool seen = false;
    std::optional<Bytes> payload;
    walkScript(script, [&](const ScriptOp& op) {
        if (!seen) {
            seen = op.opcode == kOpReturn;
            return true;
        }
        if (op.data)
            payload = Bytes(op.data->begin(), op.data->end());
        return false;
    });
    return payload;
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
