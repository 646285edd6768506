#pragma once
// Test helpers: transactions with stand-in signatures (the library checks structure, never
// signatures), and a directory that serves mailboxes through its OHTTP gateway in memory.

#include "payjoin/directory.h"
#include "payjoin/psbt.h"

#include "qvcommon/bhttp.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/ohttp.h"
#include "qvcommon/secp256k1.h"

#include <map>
#include <string>

namespace payjoin_test {

using namespace qvpayjoin;
using qvcommon::Bytes;

inline Bytes p2wpkhScript(std::uint8_t seed) {
    const Bytes priv(32, seed);
    const auto h = qvcommon::hash160(qvcommon::secp256k1::publicKeyFromPrivate(priv));
    Bytes script(22, 0x00);
    script[1] = 0x14;
    std::copy(h.begin(), h.end(), script.begin() + 2);
    return script;
}

inline std::string regtestAddress(std::uint8_t seed) {
    const Bytes s = p2wpkhScript(seed);
    return qvcommon::segwitAddressEncode("bcrt", 0, qvcommon::ByteView(s).subspan(2));
}

inline Bytes witnessUtxo(std::uint64_t value, const Bytes& script) {
    Bytes v(8);
    for (int i = 0; i < 8; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    v.push_back(static_cast<std::uint8_t>(script.size()));
    v.insert(v.end(), script.begin(), script.end());
    return v;
}

// A P2WPKH witness of the usual size: a 72-byte signature and a 33-byte key.
inline Bytes standInWitness() {
    Bytes w{0x02, 72};
    w.insert(w.end(), 72, 0x30);
    w.push_back(33);
    w.insert(w.end(), 33, 0x02);
    return w;
}

inline TxIn input(std::uint8_t txidByte, std::uint32_t index) {
    TxIn in;
    in.prevTxid = Bytes(32, txidByte);
    in.prevIndex = index;
    in.sequence = 0xFFFFFFFD;
    return in;
}

// The sender's signed original: one input of 100 000 from seed 1, paying `amount` to seed 9's
// address and the rest minus a fee of 1000 back to seed 2.
inline Psbt original(std::uint64_t amount = 50000) {
    Psbt p;
    p.tx.inputs = {input(0xAA, 0)};
    p.tx.outputs = {{amount, p2wpkhScript(9)}, {100000 - amount - 1000, p2wpkhScript(2)}};
    p.inputs.resize(1);
    p.inputs[0].set(qvcommon::keyText(0x01), witnessUtxo(100000, p2wpkhScript(1)));
    p.inputs[0].set(qvcommon::keyText(0x08), standInWitness());
    p.outputs.resize(2);
    return p;
}

// A receiver's answer to an original: its coin of 30 000 (seed 9) added and finalised, the payment
// grown by it, the sender's inputs emptied as the protocol asks.
inline Psbt withReceiverCoin(const Psbt& originalPsbt) {
    Psbt p = originalPsbt;
    for (auto& map : p.inputs)
        map = qvcommon::PsbtMap{};
    TxIn coin = input(0xBB, 1);
    coin.sequence = p.tx.inputs[0].sequence;
    p.tx.inputs.push_back(coin);
    qvcommon::PsbtMap m;
    m.set(qvcommon::keyText(0x01), witnessUtxo(30000, p2wpkhScript(9)));
    m.set(qvcommon::keyText(0x08), standInWitness());
    p.inputs.push_back(m);
    p.tx.outputs[0].value += 30000;
    return p;
}

// A signer that finalises the inputs it knows by their spent script.
inline std::string standInSigner(const std::string& base64, const Bytes& ourScript) {
    Psbt p = Psbt::fromBase64(base64);
    for (std::size_t i = 0; i < p.inputs.size(); ++i) {
        const auto spent = p.spentOutput(i);
        if (spent && spent->script == ourScript)
            p.inputs[i].set(qvcommon::keyText(0x08), standInWitness());
    }
    return p.toBase64();
}

// Mailboxes behind an OHTTP gateway, answering one encapsulated request at a time.
class MemoryDirectory {
public:
    MemoryDirectory()
        : m_key(qvcommon::hpke::generateKeyPair(qvcommon::hpke::Kem::Secp256k1Sha256)),
          m_config{1, qvcommon::hpke::Kem::Secp256k1Sha256, m_key.publicKey, {{}}} {}

    const qvcommon::ohttp::KeyConfig& keys() const { return m_config; }
    std::string url() const { return "https://directory.example"; }

    Bytes handle(const Request& request) {
        ++hits;
        const qvcommon::ohttp::GatewayExchange exchange(m_config, m_key.privateKey, request.body);
        const auto inner = qvcommon::bhttp::decodeRequest(exchange.request());
        lastPath = inner.path;
        qvcommon::bhttp::Response response;
        std::string box = inner.path.substr(1);
        for (auto& c : box)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (inner.method == "GET") {
            auto it = m_boxes.find(box);
            if (it == m_boxes.end()) {
                response.status = 202;
            } else {
                response.content = it->second;
            }
        } else {
            m_boxes[box] = inner.content;
        }
        return exchange.sealResponse(qvcommon::bhttp::encodeResponse(response, 8144));
    }

    void put(const std::string& box, Bytes content) { m_boxes[box] = std::move(content); }
    int hits = 0;
    std::string lastPath;

private:
    qvcommon::hpke::KeyPair m_key;
    qvcommon::ohttp::KeyConfig m_config;
    std::map<std::string, Bytes> m_boxes;
};

} // namespace payjoin_test
