#include "fake_bitcoin_app.h"

#include "wallets/bitcoin/tx/script_templates.h"
#include "wallets/bitcoin/tx/sighash.h"

#include "psbt/bip_path.h"
#include "psbt/buffer.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace qv::test {

using qvcommon::BufferReader;
using qvcommon::Bytes;
using qvcommon::ByteView;

namespace {

Bytes hashOf(ByteView data) {
    const auto h = qvcommon::sha256(data);
    return Bytes(h.begin(), h.end());
}
Bytes leafHash(ByteView data) {
    Bytes b{0x00};
    b.insert(b.end(), data.begin(), data.end());
    return hashOf(b);
}
Bytes nodeHash(ByteView l, ByteView r) {
    Bytes b{0x01};
    b.insert(b.end(), l.begin(), l.end());
    b.insert(b.end(), r.begin(), r.end());
    return hashOf(b);
}
std::uint64_t splitOf(std::uint64_t n) {
    std::uint64_t p = 1;
    while (p * 2 < n)
        p *= 2;
    return p;
}
// The root a leaf and its proof (lowest sibling first) give in a left-complete tree of `size`.
Bytes rootFromProof(std::uint64_t size, std::uint64_t index, const Bytes& leaf,
                    const std::vector<Bytes>& proof, std::size_t used) {
    if (size == 1) {
        if (used != 0)
            throw std::runtime_error("the proof is longer than the tree is high");
        return leaf;
    }
    if (used == 0)
        throw std::runtime_error("the proof is shorter than the tree is high");
    const std::uint64_t k = splitOf(size);
    const Bytes& sibling = proof[used - 1];
    if (index < k)
        return nodeHash(rootFromProof(k, index, leaf, proof, used - 1), sibling);
    return nodeHash(sibling, rootFromProof(size - k, index - k, leaf, proof, used - 1));
}

struct Commitment {
    std::uint64_t size = 0;
    Bytes keysRoot, valuesRoot;
};
Commitment readCommitment(BufferReader& r) {
    Commitment c;
    c.size = r.readVarInt();
    c.keysRoot = r.readSlice(32);
    c.valuesRoot = r.readSlice(32);
    return c;
}

} // namespace

// The device side of one request, on a thread of its own so that it reads as the app's code does:
// each ask() interrupts the request with E0 00 and waits for the host's continuation.
class DeviceSession {
public:
    struct Aborted {};
    explicit DeviceSession(std::function<Bytes(DeviceSession&)> body) : m_body(std::move(body)) {}
    ~DeviceSession() {
        {
            std::lock_guard lock(m_mutex);
            m_aborting = true;
            m_hostTurn = false;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    Bytes start() {
        m_thread = std::thread([this] {
            Bytes final;
            try {
                final = m_body(*this);
            } catch (const Aborted&) {
                return;
            } catch (const std::exception& e) {
                rejection = e.what();
                final = {0x6A, 0x80};
            }
            std::lock_guard lock(m_mutex);
            m_toHost = std::move(final);
            m_done = true;
            m_hostTurn = true;
            m_cv.notify_all();
        });
        return waitForDevice();
    }
    Bytes resume(Bytes response) {
        {
            std::lock_guard lock(m_mutex);
            m_fromHost = std::move(response);
            m_hostTurn = false;
        }
        m_cv.notify_all();
        return waitForDevice();
    }
    bool done() const { return m_done; }

    // Device thread: one client command; the host's response.
    Bytes ask(Bytes command) {
        asked.push_back(command.at(0));
        command.push_back(0xE0);
        command.push_back(0x00);
        std::unique_lock lock(m_mutex);
        m_toHost = std::move(command);
        m_hostTurn = true;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return !m_hostTurn || m_aborting; });
        if (m_aborting)
            throw Aborted{};
        return std::move(m_fromHost);
    }

    std::string rejection;
    std::vector<std::uint8_t> asked;

private:
    Bytes waitForDevice() {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_hostTurn; });
        return m_toHost;
    }

    std::function<Bytes(DeviceSession&)> m_body;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_hostTurn = false;
    bool m_aborting = false;
    bool m_done = false;
    Bytes m_toHost, m_fromHost;
    std::thread m_thread;
};

namespace {

// The app's side of the client commands, each answer checked.
class HostData {
public:
    explicit HostData(DeviceSession& s) : m_s(s) {}

    Bytes preimage(const Bytes& hash) {
        Bytes cmd{0x40, 0x00};
        cmd.insert(cmd.end(), hash.begin(), hash.end());
        const Bytes r = m_s.ask(cmd);
        BufferReader reader(r);
        const std::uint64_t length = reader.readVarInt();
        const std::uint8_t n = reader.readUInt8();
        if (n > length || reader.remaining() != n)
            throw std::runtime_error("malformed preimage answer");
        Bytes data = reader.readSlice(n);
        while (data.size() < length) {
            const Bytes more = this->more(1);
            data.insert(data.end(), more.begin(), more.end());
        }
        if (data.size() != length || hashOf(data) != hash)
            throw std::runtime_error("the preimage does not hash to what was asked");
        return data;
    }

    // The leaf hash at index, proven against the root.
    Bytes leaf(const Bytes& root, std::uint64_t size, std::uint64_t index) {
        Bytes cmd{0x41};
        cmd.insert(cmd.end(), root.begin(), root.end());
        const Bytes s = qvcommon::toVarint(size), i = qvcommon::toVarint(index);
        cmd.insert(cmd.end(), s.begin(), s.end());
        cmd.insert(cmd.end(), i.begin(), i.end());
        const Bytes r = m_s.ask(cmd);
        BufferReader reader(r);
        const Bytes leafHash = reader.readSlice(32);
        const std::uint8_t proofLength = reader.readUInt8();
        const std::uint8_t n = reader.readUInt8();
        if (n > proofLength || reader.remaining() != 32u * n)
            throw std::runtime_error("malformed proof answer");
        std::vector<Bytes> proof;
        for (int k = 0; k < n; ++k)
            proof.push_back(reader.readSlice(32));
        while (proof.size() < proofLength) {
            const Bytes more = this->more(32);
            for (std::size_t at = 0; at < more.size(); at += 32)
                proof.emplace_back(more.begin() + static_cast<std::ptrdiff_t>(at),
                                   more.begin() + static_cast<std::ptrdiff_t>(at + 32));
        }
        if (proof.size() != proofLength || rootFromProof(size, index, leafHash, proof, proof.size()) != root)
            throw std::runtime_error("the Merkle proof does not lead to the committed root");
        return leafHash;
    }

    Bytes element(const Bytes& root, std::uint64_t size, std::uint64_t index) {
        const Bytes p = preimage(leaf(root, size, index));
        if (p.empty() || p[0] != 0x00)
            throw std::runtime_error("a leaf preimage without its 00 prefix");
        return Bytes(p.begin() + 1, p.end());
    }

    std::optional<std::uint64_t> indexOf(const Bytes& root, std::uint64_t size, const Bytes& hash) {
        Bytes cmd{0x42};
        cmd.insert(cmd.end(), root.begin(), root.end());
        cmd.insert(cmd.end(), hash.begin(), hash.end());
        const Bytes r = m_s.ask(cmd);
        BufferReader reader(r);
        const std::uint8_t found = reader.readUInt8();
        const std::uint64_t index = reader.readVarInt();
        if (reader.remaining() != 0 || found > 1)
            throw std::runtime_error("malformed leaf index answer");
        if (!found)
            return std::nullopt;
        if (index >= size || leaf(root, size, index) != hash)
            throw std::runtime_error("the leaf index does not hold that leaf");
        return index;
    }

    std::optional<Bytes> get(const Commitment& map, const Bytes& key) {
        const auto index = indexOf(map.keysRoot, map.size, leafHash(key));
        if (!index)
            return std::nullopt;
        return element(map.valuesRoot, map.size, *index);
    }
    Bytes require(const Commitment& map, const Bytes& key) {
        auto v = get(map, key);
        if (!v)
            throw std::runtime_error("a required PSBT field is missing: " + qvcommon::toHex(key));
        return *v;
    }
    std::vector<Bytes> keys(const Commitment& map) {
        std::vector<Bytes> out;
        for (std::uint64_t k = 0; k < map.size; ++k)
            out.push_back(element(map.keysRoot, map.size, k));
        return out;
    }

    void yield(const Bytes& data) {
        Bytes cmd{0x10};
        cmd.insert(cmd.end(), data.begin(), data.end());
        if (!m_s.ask(cmd).empty())
            throw std::runtime_error("a yield is answered with nothing");
    }

private:
    Bytes more(std::size_t elementSize) {
        const Bytes r = m_s.ask({0xA0});
        BufferReader reader(r);
        const std::uint8_t n = reader.readUInt8();
        const std::uint8_t s = reader.readUInt8();
        if (n == 0 || s != elementSize || reader.remaining() != std::size_t{n} * s)
            throw std::runtime_error("malformed get-more-elements answer");
        return reader.readSlice(reader.remaining());
    }

    DeviceSession& m_s;
};

Bytes withOk(Bytes data) {
    data.push_back(0x90);
    data.push_back(0x00);
    return data;
}

std::vector<std::uint32_t> readPath(BufferReader& r) {
    const std::uint8_t n = r.readUInt8();
    std::vector<std::uint32_t> levels;
    for (int k = 0; k < n; ++k) {
        const Bytes b = r.readSlice(4);
        levels.push_back(static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
                         static_cast<std::uint32_t>(b[2]) << 8 | b[3]);
    }
    return levels;
}

std::uint64_t readLE(const Bytes& b) {
    std::uint64_t v = 0;
    for (std::size_t k = b.size(); k-- > 0;)
        v = v << 8 | b[k];
    return v;
}

} // namespace

FakeBitcoinApp::FakeBitcoinApp(qvcommon::bip32::ExtendedKey root, std::uint32_t xpubVersion)
    : m_root(std::move(root)), m_xpubVersion(xpubVersion) {}

FakeBitcoinApp::~FakeBitcoinApp() = default;

Bytes FakeBitcoinApp::fingerprint() const {
    const std::uint32_t f = m_root.fingerprint();
    return {static_cast<std::uint8_t>(f >> 24), static_cast<std::uint8_t>(f >> 16),
            static_cast<std::uint8_t>(f >> 8), static_cast<std::uint8_t>(f)};
}

std::string FakeBitcoinApp::xpub(const std::string& path) const {
    return m_root.derivePath(path).neutered().toXpub(m_xpubVersion);
}

Bytes FakeBitcoinApp::settle(Bytes reply) {
    if (m_session && m_session->done()) {
        if (!m_session->rejection.empty())
            rejections.push_back(m_session->rejection);
        commandsAsked.insert(commandsAsked.end(), m_session->asked.begin(), m_session->asked.end());
        m_session.reset();
    }
    return reply;
}

Bytes FakeBitcoinApp::answer(ByteView apdu) {
    if (apdu.size() < 5 || apdu[4] != apdu.size() - 5)
        return ledgerStatus(0x6700);
    if (apdu[0] == 0xF8 && apdu[1] == 0x01) {
        if (!m_session)
            return ledgerStatus(0x6985); // nothing is interrupted
        return settle(m_session->resume(Bytes(apdu.begin() + 5, apdu.end())));
    }
    if (apdu[0] != 0xE1)
        return ledgerStatus(0x6E00);
    m_session.reset(); // a new request abandons an interrupted one
    try {
        return start(apdu);
    } catch (const std::exception& e) {
        rejections.push_back(e.what());
        return ledgerStatus(0x6A80);
    }
}

Bytes FakeBitcoinApp::start(ByteView apdu) {
    const Bytes data(apdu.begin() + 5, apdu.end());
    BufferReader r(data);
    switch (apdu[1]) {
    case 0x05:
        return withOk(fingerprint());
    case 0x00: {
        if (r.readUInt8() > 1)
            throw std::runtime_error("bad display flag");
        const auto levels = readPath(r);
        if (r.remaining())
            throw std::runtime_error("trailing key request data");
        const std::string key = xpub(qvcommon::BIPPath(levels).toString());
        return withOk(Bytes(key.begin(), key.end()));
    }
    case 0x10: {
        const auto levels = readPath(r);
        const std::uint64_t length = r.readVarInt();
        const Bytes root = r.readSlice(32);
        if (r.remaining())
            throw std::runtime_error("trailing message request data");
        const auto key = m_root.derivePath(qvcommon::BIPPath(levels).toString());
        m_session = std::make_unique<DeviceSession>([key, length, root](DeviceSession& s) {
            HostData host(s);
            Bytes message;
            const std::uint64_t chunks = (length + 63) / 64;
            for (std::uint64_t k = 0; k < chunks; ++k) {
                const Bytes chunk = host.element(root, chunks, k);
                message.insert(message.end(), chunk.begin(), chunk.end());
            }
            if (message.size() != length)
                throw std::runtime_error("the message chunks do not add up to its length");
            Bytes signed_ = qvcommon::toBytes("\x18"
                                              "Bitcoin Signed Message:\n");
            const Bytes len = qvcommon::toVarint(length);
            signed_.insert(signed_.end(), len.begin(), len.end());
            signed_.insert(signed_.end(), message.begin(), message.end());
            const auto hash = qvcommon::doubleSha256(signed_);
            const Bytes rsv = qvcommon::secp256k1::signRecoverable(key.privateKey(), hash);
            Bytes out{static_cast<std::uint8_t>(27 + 4 + rsv[64])};
            out.insert(out.end(), rsv.begin(), rsv.begin() + 64);
            return withOk(out);
        });
        return settle(m_session->start());
    }
    case 0x04: {
        const Commitment global = readCommitment(r);
        const std::uint64_t inputCount = r.readVarInt();
        const Bytes inputsRoot = r.readSlice(32);
        const std::uint64_t outputCount = r.readVarInt();
        const Bytes outputsRoot = r.readSlice(32);
        const Bytes policyId = r.readSlice(32);
        const Bytes hmac = r.readSlice(32);
        if (r.remaining() || hmac != Bytes(32, 0))
            throw std::runtime_error("only the unregistered default policy is signed here");
        m_session = std::make_unique<DeviceSession>([this, global, inputCount, inputsRoot, outputCount,
                                                     outputsRoot, policyId](DeviceSession& s) {
            HostData host(s);
            // The policy: wpkh(@0) over this device's own account key.
            const Bytes policy = host.preimage(policyId);
            BufferReader pr(policy);
            if (pr.readUInt8() != 0x01 || pr.readUInt8() != 0x00)
                throw std::runtime_error("unsupported policy version or a named policy");
            const Bytes tmpl = pr.readVarSlice();
            if (std::string(tmpl.begin(), tmpl.end()) != "wpkh(@0)" || pr.readVarInt() != 1)
                throw std::runtime_error("only wpkh(@0) with one key is a default policy");
            const Bytes keysRoot = pr.readSlice(32);
            if (pr.remaining())
                throw std::runtime_error("trailing policy bytes");
            const Bytes keyBytes = host.element(keysRoot, 1, 0);
            const std::string key(keyBytes.begin(), keyBytes.end());
            policyKeys.push_back(key);
            const auto close = key.find(']');
            if (key.size() < 14 || key[0] != '[' || close == std::string::npos || key.substr(9, 1) != "/" ||
                !key.ends_with("/**"))
                throw std::runtime_error("malformed key information");
            const std::string account = "m" + key.substr(9, close - 9);
            if (key.substr(1, 8) != qvcommon::toHex(fingerprint()) ||
                key.substr(close + 1, key.size() - close - 4) != xpub(account))
                throw std::runtime_error("the policy's key is not this device's");

            // The transaction, piece by piece.
            btc::Transaction tx;
            tx.version = static_cast<std::uint32_t>(readLE(host.require(global, {0x02})));
            if (qvcommon::intFromVarint(host.require(global, {0x04})) != inputCount ||
                qvcommon::intFromVarint(host.require(global, {0x05})) != outputCount)
                throw std::runtime_error("the counts differ from the global map");
            if (auto lock = host.get(global, {0x03}))
                tx.locktime = static_cast<std::uint32_t>(readLE(*lock));
            struct Input {
                Commitment map;
                btc::TxOutput spent;
                std::vector<Bytes> keys;
            };
            std::vector<Input> inputs;
            for (std::uint64_t i = 0; i < inputCount; ++i) {
                const Bytes c = host.element(inputsRoot, inputCount, i);
                BufferReader cr(c);
                Input in{readCommitment(cr), {}, {}};
                btc::TxInput txin;
                txin.prevTxid = host.require(in.map, {0x0E});
                txin.prevIndex = static_cast<std::uint32_t>(readLE(host.require(in.map, {0x0F})));
                if (auto seq = host.get(in.map, {0x10}))
                    txin.sequence = static_cast<std::uint32_t>(readLE(*seq));
                const Bytes utxo = host.require(in.map, {0x01});
                BufferReader ur(utxo);
                in.spent.value = readLE(ur.readSlice(8));
                in.spent.script = ur.readVarSlice();
                in.keys = host.keys(in.map);
                tx.inputs.push_back(txin);
                inputs.push_back(std::move(in));
            }
            for (std::uint64_t o = 0; o < outputCount; ++o) {
                const Bytes c = host.element(outputsRoot, outputCount, o);
                BufferReader cr(c);
                const Commitment map = readCommitment(cr);
                btc::TxOutput out;
                out.value = readLE(host.require(map, {0x03}));
                out.script = host.require(map, {0x04});
                tx.outputs.push_back(out);
            }
            btc::SignatureHasher hasher(tx);
            std::vector<btc::TxOutput> spent;
            for (const Input& in : inputs)
                spent.push_back(in.spent);
            hasher.setSpentOutputs(spent);

            for (std::size_t i = 0; i < inputs.size(); ++i) {
                for (const Bytes& k : inputs[i].keys) {
                    if (k.empty() || (k[0] != 0x06 && k[0] != 0x16))
                        continue;
                    const Bytes pub(k.begin() + 1, k.end());
                    Bytes value = host.require(inputs[i].map, k);
                    BufferReader vr(value);
                    if (k[0] == 0x16 && vr.readVarInt() != 0)
                        continue; // script-path keys are not signed here
                    if (vr.readSlice(4) != fingerprint())
                        continue;
                    std::vector<std::uint32_t> levels;
                    while (vr.remaining())
                        levels.push_back(static_cast<std::uint32_t>(readLE(vr.readSlice(4))));
                    const auto child = m_root.derivePath(qvcommon::BIPPath(levels).toString());
                    Bytes signature;
                    if (k[0] == 0x06) {
                        if (child.publicKey() != pub || inputs[i].spent.script != btc::p2wpkhScriptOfKey(pub))
                            throw std::runtime_error("a derivation that is not this input's key");
                        const auto h = hasher.witnessV0(i, btc::p2pkhScriptOfKey(pub), inputs[i].spent.value,
                                                        btc::kSighashAll);
                        signature = qvcommon::secp256k1::signDer(child.privateKey(), h);
                        signature.push_back(btc::kSighashAll);
                    } else {
                        const Bytes xonly(child.publicKey().begin() + 1, child.publicKey().end());
                        if (xonly != pub || inputs[i].spent.script != btc::p2trScriptOfKey(pub))
                            throw std::runtime_error("a taproot derivation that is not this input's key");
                        const auto tweak = qvcommon::taggedHash("TapTweak", xonly);
                        const auto tweaked = qvcommon::secp256k1::privateKeyXOnlyTweakAdd(
                            child.privateKey(), child.publicKey(), tweak);
                        const auto h = hasher.taprootKeyPath(i, btc::kSighashDefault);
                        signature = qvcommon::secp256k1::schnorrSignWithAux(tweaked, h, {});
                    }
                    Bytes yielded{static_cast<std::uint8_t>(i)};
                    yielded.insert(yielded.end(), signature.begin(), signature.end());
                    host.yield(yielded);
                    ++signaturesYielded;
                }
            }
            return withOk({});
        });
        return settle(m_session->start());
    }
    default:
        return ledgerStatus(0x6D00);
    }
}

} // namespace qv::test
