#include "payjoin/psbt.h"

#include "psbt/buffer.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <algorithm>

namespace qvpayjoin {
namespace {

using qvcommon::BufferReader;
using qvcommon::BufferWriter;

constexpr std::uint8_t kInNonWitnessUtxo = 0x00;
constexpr std::uint8_t kInWitnessUtxo = 0x01;
constexpr std::uint8_t kInFinalScriptSig = 0x07;
constexpr std::uint8_t kInFinalScriptWitness = 0x08;

// Runs a parse step and turns the byte tools' errors into this library's deserialisation error.
template <class F> auto reading(const char* what, F&& f) {
    try {
        return f();
    } catch (const PayjoinError&) {
        throw;
    } catch (const std::exception& e) {
        fail(ErrorKind::Deserialization, std::string(what) + ": " + e.what());
    }
}

// Every count is checked against the bytes left, so hostile input cannot ask for a huge allocation.
std::uint64_t boundedCount(BufferReader& r) {
    const std::uint64_t n = r.readVarInt();
    if (n > r.remaining())
        fail(ErrorKind::Deserialization, "count larger than the data");
    return n;
}

std::vector<Bytes> readWitness(BufferReader& r) {
    std::vector<Bytes> items(boundedCount(r));
    for (auto& item : items)
        item = r.readVarSlice();
    return items;
}

void writeWitness(BufferWriter& w, const std::vector<Bytes>& items) {
    w.writeVarInt(items.size());
    for (const auto& item : items)
        w.writeVarSlice(item);
}

Tx parseTx(BufferReader& r) {
    Tx tx;
    tx.version = r.readUInt32();
    std::uint64_t inputCount = boundedCount(r);
    bool segwit = false;
    if (inputCount == 0) {
        if (r.readUInt8() != 0x01)
            fail(ErrorKind::Deserialization, "bad segwit flag");
        segwit = true;
        inputCount = boundedCount(r);
    }
    tx.inputs.resize(inputCount);
    for (auto& in : tx.inputs) {
        in.prevTxid = r.readSlice(32);
        in.prevIndex = r.readUInt32();
        in.scriptSig = r.readVarSlice();
        in.sequence = r.readUInt32();
    }
    tx.outputs.resize(boundedCount(r));
    for (auto& out : tx.outputs) {
        out.value = r.readUInt64();
        out.script = r.readVarSlice();
    }
    if (segwit) {
        for (auto& in : tx.inputs)
            in.witness = readWitness(r);
    }
    tx.locktime = r.readUInt32();
    return tx;
}

const Bytes* find(const qvcommon::PsbtMap& map, std::uint8_t keyType) {
    return map.find(qvcommon::keyText(keyType));
}

bool hasType(const qvcommon::PsbtMap& map, std::uint8_t keyType) {
    return std::any_of(map.entries().begin(), map.entries().end(),
                       [&](const auto& e) { return qvcommon::PsbtV2::isKeyType(e.first, keyType); });
}

} // namespace

bool Tx::hasWitness() const {
    return std::any_of(inputs.begin(), inputs.end(), [](const TxIn& in) { return !in.witness.empty(); });
}

Bytes Tx::serialize(bool withWitness) const {
    const bool segwit = withWitness && hasWitness();
    BufferWriter w;
    w.writeUInt32(version);
    if (segwit) {
        w.writeUInt8(0);
        w.writeUInt8(1);
    }
    w.writeVarInt(inputs.size());
    for (const auto& in : inputs) {
        w.writeSlice(in.prevTxid);
        w.writeUInt32(in.prevIndex);
        w.writeVarSlice(in.scriptSig);
        w.writeUInt32(in.sequence);
    }
    w.writeVarInt(outputs.size());
    for (const auto& out : outputs) {
        w.writeUInt64(out.value);
        w.writeVarSlice(out.script);
    }
    if (segwit) {
        for (const auto& in : inputs)
            writeWitness(w, in.witness);
    }
    w.writeUInt32(locktime);
    return w.take();
}

Tx Tx::parse(ByteView raw) {
    return reading("transaction", [&] {
        BufferReader r(raw);
        Tx tx = parseTx(r);
        if (r.remaining() != 0)
            fail(ErrorKind::Deserialization, "transaction: trailing bytes");
        return tx;
    });
}

std::string Tx::txidHex() const {
    const qvcommon::Hash256 h = qvcommon::doubleSha256(serialize(false));
    Bytes reversed(h.rbegin(), h.rend());
    return qvcommon::toHex(reversed);
}

std::uint64_t Tx::vsize() const {
    const std::uint64_t base = serialize(false).size();
    const std::uint64_t total = serialize(true).size();
    return (base * 3 + total + 3) / 4;
}

Psbt Psbt::parse(ByteView bytes) {
    return reading("PSBT", [&] {
        BufferReader r(bytes);
        qvcommon::readPsbtMagic(r);
        Psbt out;
        qvcommon::PsbtMap global;
        global.deserializeMap(r);
        const Bytes* unsignedTx = find(global, 0x00);
        if (unsignedTx == nullptr)
            fail(ErrorKind::Deserialization, "PSBT: no unsigned transaction");
        out.tx = Tx::parse(*unsignedTx);
        for (const auto& in : out.tx.inputs) {
            if (!in.scriptSig.empty() || !in.witness.empty())
                fail(ErrorKind::Deserialization, "PSBT: the unsigned transaction carries signatures");
        }
        global.erase(qvcommon::keyText(0x00));
        if (const Bytes* version = find(global, 0xFB);
            version != nullptr && qvcommon::readUint32LE(*version) != 0)
            fail(ErrorKind::Deserialization, "PSBT: only version 0 is read");
        out.global = std::move(global);
        out.inputs.resize(out.tx.inputs.size());
        for (auto& map : out.inputs)
            map.deserializeMap(r);
        out.outputs.resize(out.tx.outputs.size());
        for (auto& map : out.outputs)
            map.deserializeMap(r);
        if (r.remaining() != 0)
            fail(ErrorKind::Deserialization, "PSBT: trailing bytes");
        return out;
    });
}

Psbt Psbt::fromBase64(std::string_view text) {
    return parse(base64Decode(text));
}

Bytes Psbt::serialize() const {
    BufferWriter w;
    w.writeSlice(ByteView(qvcommon::kPsbtMagic, sizeof qvcommon::kPsbtMagic));
    qvcommon::PsbtMap global;
    global.set(qvcommon::keyText(0x00), tx.serialize(false));
    for (const auto& [key, value] : this->global.entries())
        global.set(key, value);
    global.serializeMap(w);
    for (const auto& map : inputs)
        map.serializeMap(w);
    for (const auto& map : outputs)
        map.serializeMap(w);
    return w.take();
}

std::string Psbt::toBase64() const {
    return base64Encode(serialize());
}

std::optional<TxOut> Psbt::spentOutput(std::size_t i) const {
    if (const Bytes* w = find(inputs.at(i), kInWitnessUtxo)) {
        return reading("witness UTXO", [&] {
            BufferReader r(*w);
            TxOut out{r.readUInt64(), r.readVarSlice()};
            return std::optional<TxOut>(out);
        });
    }
    if (const Bytes* prev = find(inputs.at(i), kInNonWitnessUtxo)) {
        const Tx previous = Tx::parse(*prev);
        const qvcommon::Hash256 id = qvcommon::doubleSha256(previous.serialize(false));
        if (!std::equal(id.begin(), id.end(), tx.inputs[i].prevTxid.begin(), tx.inputs[i].prevTxid.end()))
            fail(ErrorKind::Deserialization, "previous transaction does not match the input's outpoint");
        if (tx.inputs[i].prevIndex >= previous.outputs.size())
            fail(ErrorKind::Deserialization, "input spends an output the previous transaction lacks");
        return previous.outputs[tx.inputs[i].prevIndex];
    }
    return std::nullopt;
}

std::uint64_t Psbt::fee() const {
    std::uint64_t in = 0;
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        const auto spent = spentOutput(i);
        if (!spent)
            fail(ErrorKind::Deserialization, "input " + std::to_string(i) + " has no UTXO information");
        in += spent->value;
    }
    std::uint64_t out = 0;
    for (const auto& o : tx.outputs)
        out += o.value;
    if (out > in)
        fail(ErrorKind::Deserialization, "outputs spend more than the inputs hold");
    return in - out;
}

bool Psbt::isFinalized(std::size_t i) const {
    return hasType(inputs.at(i), kInFinalScriptSig) || hasType(inputs.at(i), kInFinalScriptWitness);
}

bool Psbt::inputHas(std::size_t i, std::uint8_t keyType) const {
    return hasType(inputs.at(i), keyType);
}

bool Psbt::outputHas(std::size_t i, std::uint8_t keyType) const {
    return hasType(outputs.at(i), keyType);
}

Tx Psbt::extractTx() const {
    Tx out = tx;
    for (std::size_t i = 0; i < out.inputs.size(); ++i) {
        if (const Bytes* sig = find(inputs[i], kInFinalScriptSig))
            out.inputs[i].scriptSig = *sig;
        if (const Bytes* wit = find(inputs[i], kInFinalScriptWitness)) {
            out.inputs[i].witness = reading("final witness", [&] {
                BufferReader r(*wit);
                return readWitness(r);
            });
        }
    }
    return out;
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64Encode(ByteView data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{data[i]} << 16) |
                                (i + 1 < data.size() ? data[i + 1] << 8 : 0) |
                                (i + 2 < data.size() ? data[i + 2] : 0);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(i + 1 < data.size() ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < data.size() ? kAlphabet[n & 63] : '=');
    }
    return out;
}

Bytes base64Decode(std::string_view text) {
    // Surrounding white space (a trailing line break) is tolerated; anything else must be Base64.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    if (text.size() % 4 != 0)
        fail(ErrorKind::Deserialization, "Base64 text of a length that is not a multiple of 4");
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t n = 0;
        int pad = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            std::uint32_t v = 0;
            if (c == '=' && i + 4 == text.size() && j >= 2) {
                ++pad;
            } else {
                const char* p = std::find(kAlphabet, kAlphabet + 64, c);
                if (p == kAlphabet + 64 || pad > 0)
                    fail(ErrorKind::Deserialization, "not Base64 text");
                v = static_cast<std::uint32_t>(p - kAlphabet);
            }
            n = (n << 6) | v;
        }
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (pad < 2)
            out.push_back(static_cast<std::uint8_t>(n >> 8));
        if (pad < 1)
            out.push_back(static_cast<std::uint8_t>(n));
    }
    return out;
}

} // namespace qvpayjoin
