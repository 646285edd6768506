#include "mweb_chain.h"

#include "psbt/buffer.h"
#include "qvcommon/blake3.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/mweb_address.h"
#include "qvcommon/secp256k1.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <limits>

namespace qv::test {

namespace {

using nlohmann::json;
using qvcommon::Bytes;
using qvcommon::ByteView;
using qvcommon::SecureBytes;

constexpr int kRpcTimeoutSeconds = 120;
constexpr std::size_t kKeySize = 33;
// features, Ke, view tag, masked value, masked nonce
constexpr std::size_t kMessageSize = 1 + kKeySize + 1 + 8 + 16;

// n - 2 of secp256k1, big-endian: the exponent of a scalar's inverse.
constexpr std::array<std::uint8_t, 32> kOrderMinusTwo = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE,
    0xBA, 0xAE, 0xDC, 0xE6, 0xAF, 0x48, 0xA0, 0x3B, 0xBF, 0xD2, 0x5E, 0x8C, 0xD0, 0x36, 0x41, 0x3F};

struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0)
            ::close(fd);
    }
};

std::string base64(const std::string& text) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        const unsigned v = unsigned(std::uint8_t(text[i])) << 16 | unsigned(std::uint8_t(text[i + 1])) << 8 |
                           unsigned(std::uint8_t(text[i + 2]));
        for (int s = 18; s >= 0; s -= 6)
            out += kAlphabet[(v >> s) & 63];
    }
    if (i < text.size()) {
        unsigned v = unsigned(std::uint8_t(text[i])) << 16;
        if (i + 1 < text.size())
            v |= unsigned(std::uint8_t(text[i + 1])) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < text.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// One JSON-RPC call to the node on 127.0.0.1: its result, or NodeRefusal with its error message.
json rpc(const MwebChainNode& node, const std::string& method, const json& params) {
    const std::string body =
        json{{"jsonrpc", "1.0"}, {"id", 1}, {"method", method}, {"params", params}}.dump();
    const std::string request = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic " +
                                base64(node.rpcUser + ":" + node.rpcPassword) +
                                "\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                "Content-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    Socket socket;
    socket.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket.fd < 0)
        throw std::runtime_error("litecoind: no socket");
    timeval timeout{kRpcTimeoutSeconds, 0};
    ::setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(socket.fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(node.rpcPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("litecoind: cannot connect to its RPC port");
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(socket.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            throw std::runtime_error("litecoind: the RPC request could not be sent");
        sent += std::size_t(n);
    }
    std::string answer;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t n = ::recv(socket.fd, buffer.data(), buffer.size(), 0);
        if (n < 0)
            throw std::runtime_error("litecoind: the RPC answer did not come");
        if (n == 0)
            break;
        answer.append(buffer.data(), std::size_t(n));
    }
    const std::size_t headerEnd = answer.find("\r\n\r\n");
    if (answer.rfind("HTTP/1.", 0) != 0 || headerEnd == std::string::npos)
        throw std::runtime_error("litecoind: malformed RPC answer");
    const json reply = json::parse(answer.substr(headerEnd + 4), nullptr, false);
    if (!reply.is_object())
        throw std::runtime_error("litecoind: HTTP " + answer.substr(9, 3) + " without a JSON answer");
    if (const auto error = reply.find("error"); error != reply.end() && error->is_object())
        throw MwebChain::NodeRefusal(error->value("message", std::string("refused")));
    return reply.value("result", json());
}

std::array<std::uint8_t, 32> taggedHash(char tag, ByteView data) {
    SecureBytes preimage;
    preimage.reserve(data.size() + 1);
    preimage.push_back(static_cast<std::uint8_t>(tag));
    preimage.insert(preimage.end(), data.begin(), data.end());
    return qvcommon::blake3(preimage);
}

// h^(n-2) mod n by square and multiply, the curve library offering products of scalars only.
SecureBytes scalarInverse(ByteView h) {
    SecureBytes r(32, 0);
    r[31] = 1;
    bool started = false;
    for (const std::uint8_t byte : kOrderMinusTwo)
        for (int bit = 7; bit >= 0; --bit) {
            if (started)
                r = qvcommon::secp256k1::privateKeyTweakMul(r, r);
            if ((byte >> bit) & 1) {
                r = started ? qvcommon::secp256k1::privateKeyTweakMul(r, h) : SecureBytes(h.begin(), h.end());
                started = true;
            }
        }
    return r;
}

// The owned outputs of one mined block.
void collectOwned(const json& block, int height, const std::string& scanSecret, const std::string& hrp,
                  std::vector<Utxo>& into) {
    const auto mweb = block.find("mweb");
    if (mweb == block.end() || !mweb->is_object())
        return;
    for (const json& output : mweb->value("outputs", json::array())) {
        const auto owned = ownedMwebOutput(scanSecret, output.value("message", std::string()),
                                           output.value("receiver_pubkey", std::string()), hrp);
        if (!owned)
            continue;
        Utxo utxo;
        utxo.set_height(height);
        utxo.set_value(owned->value);
        utxo.set_address(owned->address);
        utxo.set_output_id(output.value("output_id", std::string()));
        utxo.set_block_time(block.value("time", 0u));
        into.push_back(std::move(utxo));
    }
}

json blockAt(const MwebChainNode& node, int height) {
    const json hash = rpc(node, "getblockhash", json::array({height}));
    return rpc(node, "getblock", json::array({hash, 2}));
}

} // namespace

std::optional<OwnedMwebOutput> ownedMwebOutput(const std::string& scanSecret, const std::string& messageHex,
                                               const std::string& receiverKeyHex, const std::string& hrp) {
    namespace secp = qvcommon::secp256k1;
    try {
        const Bytes message = qvcommon::fromHex(messageHex);
        const Bytes receiverKey = qvcommon::fromHex(receiverKeyHex);
        // Feature bit 1: the standard fields are there; without them the output cannot be scanned.
        if (message.size() < kMessageSize || !(message[0] & 1) || receiverKey.size() != kKeySize)
            return std::nullopt;
        const ByteView secret(reinterpret_cast<const std::uint8_t*>(scanSecret.data()), scanSecret.size());
        const ByteView senderKey = ByteView(message).subspan(1, kKeySize);
        const std::uint8_t viewTag = message[1 + kKeySize];
        const ByteView maskedValue = ByteView(message).subspan(2 + kKeySize, 8);
        const ByteView maskedNonce = ByteView(message).subspan(2 + kKeySize + 8, 16);

        const SecureBytes shared = qvcommon::toSecure(secp::publicKeyTweakMul(senderKey, secret));
        if (taggedHash('T', shared)[0] != viewTag)
            return std::nullopt;
        const auto t = taggedHash('D', shared);
        const Bytes spendKey = secp::publicKeyTweakMul(receiverKey, scalarInverse(taggedHash('O', t)));
        const Bytes scanKey = secp::publicKeyTweakMul(spendKey, secret);

        const auto valueMask = taggedHash('Y', t);
        const auto nonceMask = taggedHash('X', t);
        std::uint64_t value = 0;
        Bytes preimage = scanKey;
        preimage.insert(preimage.end(), spendKey.begin(), spendKey.end());
        for (int i = 0; i < 8; ++i) {
            const std::uint8_t b = maskedValue[std::size_t(i)] ^ valueMask[std::size_t(i)];
            value |= std::uint64_t(b) << (8 * i);
            preimage.push_back(b);
        }
        for (std::size_t i = 0; i < 16; ++i)
            preimage.push_back(maskedNonce[i] ^ nonceMask[i]);
        const Bytes expected = secp::publicKeyTweakMul(spendKey, taggedHash('S', preimage));
        if (!std::equal(expected.begin(), expected.end(), senderKey.begin(), senderKey.end()))
            return std::nullopt;
        Bytes payload = scanKey;
        payload.insert(payload.end(), spendKey.begin(), spendKey.end());
        return OwnedMwebOutput{value, qvcommon::mweb::encodeStealthAddress(hrp, payload)};
    } catch (const qvcommon::CryptoError&) {
        return std::nullopt;
    }
}

StatusResponse MwebChain::status() const {
    const json info = rpc(m_node, "getblockchaininfo", json::array());
    const int height = info.value("blocks", 0);
    const json header =
        rpc(m_node, "getblockheader", json::array({info.value("bestblockhash", std::string())}));
    StatusResponse status;
    status.set_block_header_height(height);
    status.set_mweb_header_height(height);
    status.set_mweb_utxos_height(height);
    status.set_block_time(header.value("time", 0u));
    return status;
}

int MwebChain::tipHeight() const {
    return rpc(m_node, "getblockcount", json::array()).get<int>();
}

std::vector<Utxo> MwebChain::ownedOutputs(int from, int to, const std::string& scanSecret,
                                          const std::string& hrp) const {
    std::vector<Utxo> owned;
    for (int height = std::max(from, 0); height <= to; ++height)
        collectOwned(blockAt(m_node, height), height, scanSecret, hrp, owned);
    return owned;
}

std::vector<std::string> MwebChain::spent(const std::vector<std::string>& ids) {
    const std::lock_guard lock(m_mutex);
    const int tip = tipHeight();
    for (int height = m_inputsHeight + 1; height <= tip; ++height) {
        const json block = blockAt(m_node, height);
        const auto mweb = block.find("mweb");
        if (mweb != block.end() && mweb->is_object())
            for (const json& input : mweb->value("inputs", json::array()))
                m_spent.insert(input.is_string() ? input.get<std::string>()
                                                 : input.value("output_id", std::string()));
        m_inputsHeight = height;
    }
    std::vector<std::string> found;
    for (const std::string& id : ids)
        if (m_spent.contains(id))
            found.push_back(id);
    return found;
}

CreateResponse emulatedPegIn(const std::string& rawTx, const std::string& payeeScript,
                             std::uint64_t mwebFee) {
    constexpr std::uint8_t kWitnessFlag = 0x01;
    constexpr std::uint8_t kMwebFlag = 0x08;
    constexpr std::size_t kMwebScriptSize = 66;
    const ByteView raw(reinterpret_cast<const std::uint8_t*>(rawTx.data()), rawTx.size());
    const ByteView payee(reinterpret_cast<const std::uint8_t*>(payeeScript.data()), payeeScript.size());
    struct Input {
        ByteView prevout, script;
        std::uint32_t sequence = 0;
        std::vector<ByteView> witness;
    };
    std::vector<Input> inputs;
    std::vector<std::pair<std::uint64_t, Bytes>> outputs;
    std::vector<std::size_t> replaced;
    std::uint32_t version = 0;
    std::uint32_t locktime = 0;
    try {
        qvcommon::BufferReader r(raw);
        version = r.readUInt32();
        std::uint8_t flags = 0;
        if (r.remaining() >= 2 && raw[r.offset()] == 0x00) {
            r.readUInt8();
            flags = r.readUInt8();
            if (flags == 0 || (flags & ~(kWitnessFlag | kMwebFlag)) != 0)
                throw std::invalid_argument("unknown transaction flags");
        }
        const std::uint64_t inputCount = r.readVarInt();
        if (inputCount == 0 || inputCount > r.remaining() / 41)
            throw std::invalid_argument("bad input count");
        for (std::uint64_t i = 0; i < inputCount; ++i) {
            Input in;
            in.prevout = r.readView(36);
            in.script = r.readVarView();
            in.sequence = r.readUInt32();
            inputs.push_back(in);
        }
        const std::uint64_t outputCount = r.readVarInt();
        if (outputCount > r.remaining() / 9)
            throw std::invalid_argument("bad output count");
        for (std::uint64_t i = 0; i < outputCount; ++i) {
            const std::uint64_t value = r.readUInt64();
            const ByteView script = r.readVarView();
            if (script.size() == kMwebScriptSize) {
                replaced.push_back(std::size_t(i));
                if (value > std::numeric_limits<std::uint64_t>::max() - mwebFee)
                    throw std::invalid_argument("an output value overflows with the MWEB fee");
                outputs.emplace_back(value + mwebFee, Bytes(payee.begin(), payee.end()));
            } else {
                outputs.emplace_back(value, Bytes(script.begin(), script.end()));
            }
        }
        if (flags & kWitnessFlag)
            for (Input& in : inputs) {
                const std::uint64_t items = r.readVarInt();
                if (items > r.remaining())
                    throw std::invalid_argument("bad witness count");
                for (std::uint64_t k = 0; k < items; ++k)
                    in.witness.push_back(r.readVarView());
            }
        // What the wallet hands over carries no MWEB part of its own; one that does is dropped.
        if ((flags & kMwebFlag) && r.remaining() > 4)
            r.readView(r.remaining() - 4);
        locktime = r.readUInt32();
        if (r.remaining() != 0)
            throw std::invalid_argument("bytes after the lock time");
    } catch (const qvcommon::PsbtError& e) {
        throw std::invalid_argument(std::string("not a transaction: ") + e.what());
    }

    CreateResponse answer;
    for (const std::size_t i : replaced) {
        // Made up: nothing on the chain will ever carry these ids.
        Bytes seed(raw.begin(), raw.end());
        seed.push_back(std::uint8_t(i));
        answer.add_output_id(qvcommon::toHex(qvcommon::sha256(seed)));
    }
    const bool withWitness =
        std::any_of(inputs.begin(), inputs.end(), [](const Input& in) { return !in.witness.empty(); });
    qvcommon::BufferWriter w;
    w.writeUInt32(version);
    if (withWitness) {
        w.writeUInt8(0x00);
        w.writeUInt8(kWitnessFlag);
    }
    w.writeVarInt(inputs.size());
    for (const Input& in : inputs) {
        w.writeSlice(in.prevout);
        w.writeVarSlice(in.script);
        w.writeUInt32(in.sequence);
    }
    w.writeVarInt(outputs.size());
    for (const auto& [value, script] : outputs) {
        w.writeUInt64(value);
        w.writeVarSlice(script);
    }
    if (withWitness)
        for (const Input& in : inputs) {
            w.writeVarInt(in.witness.size());
            for (const ByteView item : in.witness)
                w.writeVarSlice(item);
        }
    w.writeUInt32(locktime);
    const Bytes out = w.take();
    answer.set_raw_tx(std::string(out.begin(), out.end()));
    return answer;
}

std::string MwebChain::broadcast(const std::string& rawTx) const {
    const ByteView bytes(reinterpret_cast<const std::uint8_t*>(rawTx.data()), rawTx.size());
    return rpc(m_node, "sendrawtransaction", json::array({qvcommon::toHex(bytes)})).get<std::string>();
}

} // namespace qv::test
