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

namespace {

constexpr std::uint8_t kWitnessFlag = 0x01;
constexpr std::uint8_t kMwebFlag = 0x08;

// At least the bytes serializeAs writes (every count taken at its longest, 9 bytes): an id is hashed from
// one buffer grown once, not from one reallocated along the way.
std::size_t sizeAtMost(const Transaction& tx, std::uint8_t flags) {
    constexpr std::size_t kCount = 9;
    std::size_t n = 4 + 2 + kCount + kCount + 4;
    for (const TxInput& in : tx.inputs) {
        n += 32 + 4 + kCount + in.scriptSig.size() + 4;
        if (flags & kWitnessFlag) {
            n += kCount;
            for (const Bytes& item : in.witness)
                n += kCount + item.size();
        }
    }
    for (const TxOutput& out : tx.outputs)
        n += 8 + kCount + out.script.size();
    if ((flags & kMwebFlag) && tx.mwebBody)
        n += 1 + tx.mwebBody->size();
    return n + 1;
}

Bytes serializeAs(const Transaction& tx, bool witness, bool mweb) {
    std::uint8_t flags = 0;
    if (witness && tx.hasWitness())
        flags |= kWitnessFlag;
    if (mweb && tx.hasMwebFlag)
        flags |= kMwebFlag;
    BufferWriter w;
    w.reserve(sizeAtMost(tx, flags));
    w.writeUInt32(tx.version);
    if (flags != 0) {
        w.writeUInt8(0x00);
        w.writeUInt8(flags);
    }
    writeBody(w, tx);
    if (flags & kWitnessFlag) {
        for (const TxInput& in : tx.inputs) {
            w.writeVarInt(in.witness.size());
            for (const Bytes& item : in.witness)
                w.writeVarSlice(item);
        }
    }
    if (flags & kMwebFlag) {
        w.writeUInt8(tx.mwebBody ? 1 : 0);
        if (tx.mwebBody)
            w.writeSlice(*tx.mwebBody);
    }
    w.writeUInt32(tx.locktime);
    return w.take();
}

} // namespace

Bytes Transaction::serialize(bool withWitness) const {
    return serializeAs(*this, withWitness, withWitness);
}

Transaction Transaction::parse(ByteView raw, TxEncoding encoding) {
    BufferReader r(raw);
    Transaction tx;
    tx.version = r.readUInt32();
    std::uint8_t flags = 0;
    if (r.remaining() >= 2 && raw[r.offset()] == 0x00) {
        const std::uint8_t next = raw[r.offset() + 1];
        // Litecoin, like the node, takes any non-zero byte after an empty input count as flags; the
        // standard form knows the witness flag alone, and reads anything else as the legacy form.
        if (next == kWitnessFlag || (encoding == TxEncoding::litecoin && next != 0)) {
            flags = next;
            r.readView(2);
        }
    }
    if (flags & ~(kWitnessFlag | kMwebFlag))
        throw PsbtError("Transaction has unknown optional data");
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
    if (flags & kWitnessFlag) {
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
    if (flags & kMwebFlag) {
        tx.hasMwebFlag = true;
        const std::uint8_t present = r.readUInt8();
        if (present > 1)
            throw PsbtError("Transaction has an invalid MWEB presence byte");
        if (present == 1) {
            // The body runs up to the lock time; an empty one is no body at all.
            if (r.remaining() <= 4)
                throw PsbtError("Transaction has an empty MWEB body");
            tx.mwebBody = r.readSlice(r.remaining() - 4);
        }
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
    // litecoind's witness hash leaves the MWEB part out, as the weight does.
    return qvcommon::doubleSha256(serializeAs(*this, true, false));
}

std::string Transaction::wtxidHex() const {
    return txidToHex(wtxid());
}

std::size_t Transaction::weight() const {
    return serialize(false).size() * 3 + serializeAs(*this, true, false).size();
}

TxEncoding encodingOf(const Network& network) {
    return network.coin == Coin::litecoin ? TxEncoding::litecoin : TxEncoding::standard;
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

std::uint64_t relayDustThreshold(ByteView script, std::uint64_t feePerKvB) {
    if (!script.empty() && script[0] == kOpReturn)
        return 0;
    BufferWriter w;
    w.writeVarInt(script.size());
    const std::uint64_t outputSize = 8 + w.take().size() + script.size();
    // A witness program: a version opcode (OP_0, OP_1..OP_16) and one push of 2 to 40 bytes.
    const bool witnessProgram = script.size() >= 4 && script.size() <= 42 &&
                                (script[0] == 0x00 || (script[0] >= 0x51 && script[0] <= 0x60)) &&
                                std::size_t(script[1]) + 2 == script.size();
    // Input bytes: outpoint 36, script length 1, sequence 4, and the unlocking data (a signature and a
    // key: 107 bytes, a quarter of that in a witness).
    const std::uint64_t spendSize = witnessProgram ? 32 + 4 + 1 + 107 / 4 + 4 : 32 + 4 + 1 + 107 + 4;
    return (outputSize + spendSize) * feePerKvB / 1000;
}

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
