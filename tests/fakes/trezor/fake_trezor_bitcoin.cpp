#include "fake_trezor_bitcoin.h"

#include "fake_trezor_crypto.h"

#include <trezor_messages/messages_bitcoin.pb.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qvfaketrezor {

namespace pb = hw::trezor::messages::bitcoin;

namespace {

constexpr std::uint16_t kSignTx = 15, kTxRequest = 21, kTxAck = 22;
constexpr std::uint16_t kGetPublicKey = 11, kPublicKey = 12;

// A refusal with Failure 3 (data error) unless another code is given.
struct Refused : std::runtime_error {
    explicit Refused(const std::string& message, int code = 3) : std::runtime_error(message), code(code) {}
    int code;
};

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

std::string textOf(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

void putLe(Bytes& out, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void putCompact(Bytes& out, std::uint64_t n) {
    if (n < 0xFD) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else if (n <= 0xFFFF) {
        out.push_back(0xFD);
        putLe(out, n, 2);
    } else if (n <= 0xFFFFFFFF) {
        out.push_back(0xFE);
        putLe(out, n, 4);
    } else {
        out.push_back(0xFF);
        putLe(out, n, 8);
    }
}

void putBytes(Bytes& out, ByteView bytes) {
    putCompact(out, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
}

Bytes reversed(const Bytes& b) {
    return Bytes(b.rbegin(), b.rend());
}

Bytes sha256d(ByteView data) {
    const Bytes once = sha256({data});
    return sha256({once});
}

// A bounds-checked reader of the signer's transaction.
class Reader {
public:
    explicit Reader(const Bytes& bytes) : m_bytes(bytes) {}
    Bytes take(std::size_t n) {
        if (n > m_bytes.size() - m_at)
            throw Refused("signed transaction cut short");
        Bytes out(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at),
                  m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at + n));
        m_at += n;
        return out;
    }
    std::uint64_t le(int size) {
        const Bytes b = take(static_cast<std::size_t>(size));
        std::uint64_t v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = v << 8 | b[static_cast<std::size_t>(i)];
        return v;
    }
    std::uint64_t compact() {
        const std::uint64_t first = le(1);
        if (first < 0xFD)
            return first;
        return le(first == 0xFD ? 2 : first == 0xFE ? 4 : 8);
    }
    Bytes bytes() { return take(static_cast<std::size_t>(compact())); }
    bool done() const { return m_at == m_bytes.size(); }

private:
    const Bytes& m_bytes;
    std::size_t m_at = 0;
};

// --- addresses of the "Bitcoin" coin -------------------------------------------------------------

constexpr const char* kBech32Charset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

std::uint32_t polymod(const Bytes& values) {
    static constexpr std::uint32_t generator[] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
    std::uint32_t chk = 1;
    for (std::uint8_t v : values) {
        const std::uint32_t top = chk >> 25;
        chk = (chk & 0x1ffffff) << 5 ^ v;
        for (int i = 0; i < 5; ++i)
            if ((top >> i) & 1)
                chk ^= generator[i];
    }
    return chk;
}

std::optional<Bytes> segwitScript(const std::string& address) {
    const std::size_t split = address.rfind('1');
    if (split == std::string::npos || address.substr(0, split) != "bc" || address.size() < split + 7)
        return std::nullopt;
    Bytes values = {3, 3, 0, 2, 3}; // "bc" expanded
    Bytes data;
    for (std::size_t i = split + 1; i < address.size(); ++i) {
        const char* at = std::strchr(kBech32Charset, address[i]);
        if (!at || address[i] == '\0')
            return std::nullopt;
        data.push_back(static_cast<std::uint8_t>(at - kBech32Charset));
    }
    values.insert(values.end(), data.begin(), data.end());
    const std::uint8_t witnessVersion = data.front();
    const std::uint32_t constant = witnessVersion == 0 ? 1 : 0x2bc830a3;
    if (polymod(values) != constant)
        return std::nullopt;
    Bytes program;
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 1; i + 6 < data.size(); ++i) {
        acc = acc << 5 | data[i];
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            program.push_back(static_cast<std::uint8_t>(acc >> bits));
        }
    }
    if (bits >= 5 || (acc & ((1u << bits) - 1)) != 0 || program.size() < 2 || program.size() > 40 ||
        witnessVersion > 16 || (witnessVersion == 0 && program.size() != 20 && program.size() != 32))
        return std::nullopt;
    Bytes script{static_cast<std::uint8_t>(witnessVersion == 0 ? 0 : 0x50 + witnessVersion),
                 static_cast<std::uint8_t>(program.size())};
    script.insert(script.end(), program.begin(), program.end());
    return script;
}

std::optional<Bytes> base58Script(const std::string& address) {
    static const std::string alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    Bytes number; // big-endian
    for (char c : address) {
        const std::size_t digit = alphabet.find(c);
        if (digit == std::string::npos)
            return std::nullopt;
        std::uint32_t carry = static_cast<std::uint32_t>(digit);
        for (auto it = number.rbegin(); it != number.rend(); ++it) {
            carry += static_cast<std::uint32_t>(*it) * 58;
            *it = static_cast<std::uint8_t>(carry);
            carry >>= 8;
        }
        for (; carry; carry >>= 8)
            number.insert(number.begin(), static_cast<std::uint8_t>(carry));
    }
    for (std::size_t i = 0; i < address.size() && address[i] == '1'; ++i)
        number.insert(number.begin(), 0);
    if (number.size() != 25)
        return std::nullopt;
    const Bytes payload(number.begin(), number.begin() + 21);
    if (!std::equal(number.begin() + 21, number.end(), sha256d(payload).begin()))
        return std::nullopt;
    const Bytes hash(payload.begin() + 1, payload.end());
    Bytes script;
    if (payload[0] == 0x00) {
        script = {0x76, 0xA9, 0x14};
        script.insert(script.end(), hash.begin(), hash.end());
        script.insert(script.end(), {0x88, 0xAC});
    } else if (payload[0] == 0x05) {
        script = {0xA9, 0x14};
        script.insert(script.end(), hash.begin(), hash.end());
        script.push_back(0x87);
    } else {
        return std::nullopt;
    }
    return script;
}

Bytes scriptOfAddress(const std::string& address) {
    if (auto script = segwitScript(address))
        return *script;
    if (auto script = base58Script(address))
        return *script;
    throw Refused("Invalid address");
}

template <class M> M parse(const Bytes& body) {
    M message;
    if (!message.ParsePartialFromArray(body.data(), static_cast<int>(body.size())))
        throw Refused("Malformed acknowledgement");
    return message;
}

Bytes txRequest(pb::TxRequest::RequestType type, std::optional<std::uint32_t> index,
                const Bytes* hash = nullptr) {
    pb::TxRequest request;
    request.set_request_type(type);
    if (index)
        request.mutable_details()->set_request_index(*index);
    if (hash)
        request.mutable_details()->set_tx_hash(textOf(*hash));
    return bytesOf(request.SerializePartialAsString());
}

} // namespace

Reply FakeTrezorBitcoin::refuse(int code, const std::string& message) {
    m_running = false;
    m_refusal = message;
    return failureReply(code, message);
}

std::optional<Reply> FakeTrezorBitcoin::answer(std::uint16_t type, const Bytes& body) {
    if (type == kGetPublicKey && m_publicNodeOfPath) {
        pb::GetPublicKey request;
        if (!request.ParsePartialFromArray(body.data(), static_cast<int>(body.size())))
            return refuse(3, "Malformed GetPublicKey");
        if (request.coin_name() != "Bitcoin")
            return refuse(3, "Unsupported coin " + request.coin_name());
        const std::vector<std::uint32_t> path(request.address_n().begin(), request.address_n().end());
        const FakePublicNode node = m_publicNodeOfPath(path);
        pb::PublicKey key;
        key.mutable_node()->set_depth(node.depth);
        key.mutable_node()->set_fingerprint(node.parentFingerprint);
        key.mutable_node()->set_child_num(node.childNumber);
        key.mutable_node()->set_chain_code(textOf(node.chainCode));
        key.mutable_node()->set_public_key(textOf(node.publicKey));
        key.set_xpub(node.xpub);
        key.set_root_fingerprint(node.rootFingerprint);
        const std::string encoded = key.SerializePartialAsString();
        return Reply{kPublicKey, bytesOf(encoded)};
    }
    if (type == kSignTx) {
        pb::SignTx signTx;
        if (!signTx.ParsePartialFromArray(body.data(), static_cast<int>(body.size())))
            return refuse(3, "Malformed SignTx");
        m_inputs.clear();
        m_outputs.clear();
        m_previous.clear();
        m_plan.clear();
        m_at = 0;
        m_streaming = false;
        m_refusal.clear();
        m_signed.clear();
        m_checkedPrevious.clear();
        m_cancel = false;
        m_withhold.reset();
        if (signTx.coin_name() != "Bitcoin")
            return refuse(3, "Unsupported coin " + signTx.coin_name());
        if (signTx.inputs_count() == 0 || signTx.outputs_count() == 0)
            return refuse(3, "Transaction has no inputs or no outputs");
        m_running = true;
        m_version = signTx.version();
        m_lockTime = signTx.lock_time();
        m_inputsCount = signTx.inputs_count();
        m_outputsCount = signTx.outputs_count();
        for (std::uint32_t i = 0; i < m_inputsCount; ++i)
            m_plan.push_back({Kind::input, i});
        const FakeBitcoinScript once = std::exchange(script, FakeBitcoinScript{});
        if (once.askOriginalInput)
            return Reply{kTxRequest, txRequest(pb::TxRequest::TXORIGINPUT, 0)};
        if (once.askInput)
            return Reply{kTxRequest, txRequest(pb::TxRequest::TXINPUT, *once.askInput)};
        m_cancel = once.cancelAtConfirmation;
        m_withhold = once.withholdSignature;
        return next();
    }
    if (type != kTxAck)
        return std::nullopt;
    if (!m_running)
        return refuse(1, "Unexpected message");
    try {
        take(body);
        if (!m_streaming && m_at == m_plan.size())
            finishPhaseOne();
    } catch (const Refused& e) {
        return refuse(e.code, e.what());
    }
    return next();
}

Reply FakeTrezorBitcoin::next() {
    if (m_at < m_plan.size()) {
        const Step& step = m_plan[m_at];
        if (m_streaming)
            return {kTxRequest, step.request};
        switch (step.kind) {
        case Kind::input:
            return {kTxRequest, txRequest(pb::TxRequest::TXINPUT, step.index)};
        case Kind::prevMeta:
            return {kTxRequest, txRequest(pb::TxRequest::TXMETA, std::nullopt, &step.hash)};
        case Kind::prevInput:
            return {kTxRequest, txRequest(pb::TxRequest::TXINPUT, step.index, &step.hash)};
        case Kind::prevOutput:
            return {kTxRequest, txRequest(pb::TxRequest::TXOUTPUT, step.index, &step.hash)};
        case Kind::output:
        case Kind::again:
            return {kTxRequest, txRequest(pb::TxRequest::TXOUTPUT, step.index)};
        }
    }
    // Everything streamed: the lock time is the last chunk.
    m_running = false;
    pb::TxRequest finished;
    finished.set_request_type(pb::TxRequest::TXFINISHED);
    Bytes lockTime;
    putLe(lockTime, m_lockTime, 4);
    finished.mutable_serialized()->set_serialized_tx(textOf(lockTime));
    return {kTxRequest, bytesOf(finished.SerializePartialAsString())};
}

void FakeTrezorBitcoin::take(const Bytes& body) {
    const Step step = m_plan.at(m_at);
    switch (step.kind) {
    case Kind::input: {
        const auto ack = parse<pb::TxAckInput>(body);
        const pb::TxInput& in = ack.tx().input();
        if (!ack.has_tx() || !ack.tx().has_input())
            throw Refused("Expected an input");
        if (in.script_type() != pb::SPENDWITNESS)
            throw Refused("Unsupported input script type");
        if (in.prev_hash().size() != 32 || !in.has_prev_index() || !in.has_amount())
            throw Refused("Incomplete input");
        m_inputs.push_back({std::vector<std::uint32_t>(in.address_n().begin(), in.address_n().end()),
                            bytesOf(in.prev_hash()), in.prev_index(), in.sequence(), in.amount(), body});
        if (m_inputs.size() == m_inputsCount) {
            std::vector<Step> metas;
            for (const Input& input : m_inputs)
                if (std::none_of(metas.begin(), metas.end(),
                                 [&](const Step& s) { return s.hash == input.prevHash; }))
                    metas.push_back({Kind::prevMeta, 0, input.prevHash});
            for (std::uint32_t k = 0; k < m_outputsCount; ++k)
                metas.push_back({Kind::output, k});
            m_plan.insert(m_plan.end(), metas.begin(), metas.end());
        }
        break;
    }
    case Kind::prevMeta: {
        const auto ack = parse<pb::TxAckPrevMeta>(body);
        const pb::PrevTx& meta = ack.tx();
        if (!ack.has_tx() || !meta.has_version() || !meta.has_lock_time() || !meta.has_inputs_count() ||
            !meta.has_outputs_count())
            throw Refused("Incomplete previous transaction metadata");
        if (meta.extra_data_len() != 0)
            throw Refused("Extra data not expected for this coin");
        if (meta.inputs_count() == 0 || meta.outputs_count() == 0)
            throw Refused("Previous transaction without inputs or outputs");
        m_previous[step.hash] =
            Previous{meta.version(), meta.lock_time(), meta.inputs_count(), meta.outputs_count(), {}, {}, {}};
        std::vector<Step> parts;
        for (std::uint32_t j = 0; j < meta.inputs_count(); ++j)
            parts.push_back({Kind::prevInput, j, step.hash});
        for (std::uint32_t k = 0; k < meta.outputs_count(); ++k)
            parts.push_back({Kind::prevOutput, k, step.hash});
        m_plan.insert(m_plan.begin() + static_cast<std::ptrdiff_t>(m_at + 1), parts.begin(), parts.end());
        break;
    }
    case Kind::prevInput: {
        const auto ack = parse<pb::TxAckPrevInput>(body);
        const pb::PrevInput& in = ack.tx().input();
        if (!ack.has_tx() || in.prev_hash().size() != 32 || !in.has_prev_index() || !in.has_script_sig() ||
            !in.has_sequence())
            throw Refused("Incomplete previous input");
        Bytes serialized = reversed(bytesOf(in.prev_hash()));
        putLe(serialized, in.prev_index(), 4);
        putBytes(serialized, bytesOf(in.script_sig()));
        putLe(serialized, in.sequence(), 4);
        m_previous[step.hash].inputs.push_back(std::move(serialized));
        break;
    }
    case Kind::prevOutput: {
        const auto ack = parse<pb::TxAckPrevOutput>(body);
        const pb::PrevOutput& out = ack.tx().output();
        if (!ack.has_tx() || !out.has_amount() || !out.has_script_pubkey())
            throw Refused("Incomplete previous output");
        Previous& prev = m_previous[step.hash];
        prev.outputs.emplace_back(out.amount(), bytesOf(out.script_pubkey()));
        if (prev.outputs.size() == prev.outputsCount) {
            // The legacy serialization hashes to the txid the device asked for, or the host lied.
            Bytes raw;
            putLe(raw, prev.version, 4);
            putCompact(raw, prev.inputs.size());
            for (const Bytes& in : prev.inputs)
                raw.insert(raw.end(), in.begin(), in.end());
            putCompact(raw, prev.outputs.size());
            for (const auto& [amount, script] : prev.outputs) {
                putLe(raw, amount, 8);
                putBytes(raw, script);
            }
            putLe(raw, prev.lockTime, 4);
            if (reversed(sha256d(raw)) != step.hash)
                throw Refused("Encountered invalid prevhash");
            prev.raw = std::move(raw);
            m_checkedPrevious.push_back(hex(step.hash));
        }
        break;
    }
    case Kind::output: {
        const auto ack = parse<pb::TxAckOutput>(body);
        const pb::TxOutput& out = ack.tx().output();
        if (!ack.has_tx() || !out.has_amount())
            throw Refused("Incomplete output");
        if (out.has_address() == (out.address_n_size() > 0))
            throw Refused("Output needs either an address or a path");
        Bytes script = out.has_address() ? scriptOfAddress(out.address())
                                         : m_keys.scriptOfPath(std::vector<std::uint32_t>(
                                               out.address_n().begin(), out.address_n().end()));
        m_outputs.push_back({out.amount(), std::move(script), body});
        break;
    }
    case Kind::again: {
        const Bytes& before =
            step.isOutput ? m_outputs.at(step.index).encoded : m_inputs.at(step.index).encoded;
        if (body != before)
            throw Refused("Transaction has changed during signing");
        break;
    }
    }
    ++m_at;
}

void FakeTrezorBitcoin::finishPhaseOne() {
    std::uint64_t in = 0, out = 0;
    for (const Input& input : m_inputs) {
        const Previous& prev = m_previous.at(input.prevHash);
        if (input.prevIndex >= prev.outputs.size())
            throw Refused("Invalid prev_index");
        const auto& [amount, script] = prev.outputs[input.prevIndex];
        if (amount != input.amount)
            throw Refused("Invalid amount specified");
        if (m_keys.scriptOfPath(input.path) != script)
            throw Refused("Input does not match scriptPubKey");
        in += input.amount;
    }
    for (const Output& output : m_outputs)
        out += output.amount;
    if (out > in)
        throw Refused("Not enough funds", 10);
    if (m_cancel)
        throw Refused("Cancelled", 4);

    Bytes inputsPart, outputsPart;
    std::vector<Bytes> inputChunks, outputChunks;
    for (const Input& input : m_inputs) {
        Bytes chunk = reversed(input.prevHash);
        putLe(chunk, input.prevIndex, 4);
        chunk.push_back(0x00); // empty script: every input is native segwit
        putLe(chunk, input.sequence, 4);
        inputChunks.push_back(chunk);
    }
    for (const Output& output : m_outputs) {
        Bytes chunk;
        putLe(chunk, output.amount, 8);
        putBytes(chunk, output.script);
        outputChunks.push_back(chunk);
    }
    Bytes unsignedTx;
    putLe(unsignedTx, m_version, 4);
    putCompact(unsignedTx, m_inputs.size());
    for (const Bytes& c : inputChunks)
        unsignedTx.insert(unsignedTx.end(), c.begin(), c.end());
    putCompact(unsignedTx, m_outputs.size());
    for (const Bytes& c : outputChunks)
        unsignedTx.insert(unsignedTx.end(), c.begin(), c.end());
    putLe(unsignedTx, m_lockTime, 4);

    // A version-0 PSBT: the unsigned transaction, and for each input its previous transaction and
    // the output it spends.
    Bytes psbt = {'p', 's', 'b', 't', 0xFF, 0x01, 0x00};
    putBytes(psbt, unsignedTx);
    psbt.push_back(0x00);
    for (const Input& input : m_inputs) {
        const Previous& prev = m_previous.at(input.prevHash);
        psbt.insert(psbt.end(), {0x01, 0x00});
        putBytes(psbt, prev.raw);
        Bytes utxo;
        putLe(utxo, input.amount, 8);
        putBytes(utxo, prev.outputs[input.prevIndex].second);
        psbt.insert(psbt.end(), {0x01, 0x01});
        putBytes(psbt, utxo);
        psbt.push_back(0x00);
    }
    for (std::size_t k = 0; k < m_outputs.size(); ++k)
        psbt.push_back(0x00);

    Bytes signedTx;
    try {
        signedTx = m_keys.signPsbt(psbt);
    } catch (const std::exception& e) {
        throw Refused(std::string("Signing failed: ") + e.what());
    }
    // The signer's transaction is the one the device built, with a witness of two items per input.
    Reader reader(signedTx);
    Bytes stripped;
    putLe(stripped, reader.le(4), 4);
    if (reader.le(1) != 0x00 || reader.le(1) != 0x01)
        throw Refused("Signer returned no witness transaction");
    const std::uint64_t inputs = reader.compact();
    putCompact(stripped, inputs);
    for (std::uint64_t i = 0; i < inputs; ++i) {
        const Bytes outpoint = reader.take(36);
        stripped.insert(stripped.end(), outpoint.begin(), outpoint.end());
        putBytes(stripped, reader.bytes());
        putLe(stripped, reader.le(4), 4);
    }
    const std::uint64_t outputs = reader.compact();
    putCompact(stripped, outputs);
    for (std::uint64_t k = 0; k < outputs; ++k) {
        putLe(stripped, reader.le(8), 8);
        putBytes(stripped, reader.bytes());
    }
    std::vector<Bytes> witnesses, signatures;
    for (std::uint64_t i = 0; i < inputs; ++i) {
        const std::uint64_t items = reader.compact();
        if (items != 2)
            throw Refused("Signer left an input without a key-hash witness");
        const Bytes signature = reader.bytes();
        const Bytes key = reader.bytes();
        if (signature.size() < 9 || signature.back() != 0x01)
            throw Refused("Signer's signature is not SIGHASH_ALL");
        Bytes witness{0x02};
        putBytes(witness, signature);
        putBytes(witness, key);
        witnesses.push_back(witness);
        signatures.emplace_back(signature.begin(), signature.end() - 1);
    }
    putLe(stripped, reader.le(4), 4);
    if (!reader.done() || stripped != unsignedTx)
        throw Refused("Signer returned another transaction");
    m_signed = signedTx;

    // The stream: header and inputs, outputs, then each input's witness with its signature.
    std::vector<Step> stream;
    for (std::uint32_t i = 0; i < m_inputs.size(); ++i) {
        Bytes chunk;
        if (i == 0) {
            putLe(chunk, m_version, 4);
            chunk.insert(chunk.end(), {0x00, 0x01});
            putCompact(chunk, m_inputs.size());
        }
        chunk.insert(chunk.end(), inputChunks[i].begin(), inputChunks[i].end());
        pb::TxRequest request;
        request.set_request_type(pb::TxRequest::TXINPUT);
        request.mutable_details()->set_request_index(i);
        request.mutable_serialized()->set_serialized_tx(textOf(chunk));
        stream.push_back({Kind::again, i, {}, bytesOf(request.SerializePartialAsString()), false});
    }
    for (std::uint32_t k = 0; k < m_outputs.size(); ++k) {
        Bytes chunk;
        if (k == 0)
            putCompact(chunk, m_outputs.size());
        chunk.insert(chunk.end(), outputChunks[k].begin(), outputChunks[k].end());
        pb::TxRequest request;
        request.set_request_type(pb::TxRequest::TXOUTPUT);
        request.mutable_details()->set_request_index(k);
        request.mutable_serialized()->set_serialized_tx(textOf(chunk));
        stream.push_back({Kind::again, k, {}, bytesOf(request.SerializePartialAsString()), true});
    }
    for (std::uint32_t i = 0; i < m_inputs.size(); ++i) {
        pb::TxRequest request;
        request.set_request_type(pb::TxRequest::TXINPUT);
        request.mutable_details()->set_request_index(i);
        if (m_withhold != i) {
            request.mutable_serialized()->set_signature_index(i);
            request.mutable_serialized()->set_signature(textOf(signatures[i]));
        }
        request.mutable_serialized()->set_serialized_tx(textOf(witnesses[i]));
        stream.push_back({Kind::again, i, {}, bytesOf(request.SerializePartialAsString()), false});
    }
    m_plan = std::move(stream);
    m_at = 0;
    m_streaming = true;
}

} // namespace qvfaketrezor
