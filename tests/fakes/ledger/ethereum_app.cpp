#include "ethereum_app.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <optional>

namespace qv::test {

using qvcommon::Bytes;
using qvcommon::ByteView;

namespace {

constexpr std::uint16_t kOk = 0x9000;
constexpr std::uint16_t kBadData = 0x6A80;
constexpr std::uint16_t kBadIns = 0x6D00;
constexpr std::uint16_t kBadCla = 0x6E00;
constexpr std::uint16_t kBadLength = 0x6700;

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void appendBigEndian32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

Bytes withStatus(Bytes data, std::uint16_t status) {
    data.push_back(std::uint8_t(status >> 8));
    data.push_back(std::uint8_t(status));
    return data;
}

// A packed path (count, then 4 bytes a level) at the start of data; its size through `used`.
std::optional<std::vector<std::uint32_t>> readPath(ByteView data, std::size_t& used) {
    if (data.empty())
        return std::nullopt;
    const std::size_t count = data[0];
    if (count == 0 || count > 10 || data.size() < 1 + 4 * count)
        return std::nullopt;
    std::vector<std::uint32_t> path;
    for (std::size_t i = 0; i < count; ++i)
        path.push_back(bigEndian32(data.data() + 1 + 4 * i));
    used = 1 + 4 * count;
    return path;
}

// One RLP item: where its payload starts, how long it is, whether it is a list.
struct RlpItem {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool list = false;
    std::size_t end() const { return offset + length; }
};

std::optional<RlpItem> rlpItem(ByteView data, std::size_t at) {
    if (at >= data.size())
        return std::nullopt;
    const std::uint8_t b = data[at];
    auto longForm = [&](std::size_t lengthOfLength, bool list) -> std::optional<RlpItem> {
        if (lengthOfLength > 4 || at + 1 + lengthOfLength > data.size())
            return std::nullopt;
        std::size_t length = 0;
        for (std::size_t i = 0; i < lengthOfLength; ++i)
            length = length << 8 | data[at + 1 + i];
        return RlpItem{at + 1 + lengthOfLength, length, list};
    };
    if (b < 0x80)
        return RlpItem{at, 1, false};
    if (b <= 0xb7)
        return RlpItem{at + 1, std::size_t(b - 0x80), false};
    if (b <= 0xbf)
        return longForm(b - 0xb7, false);
    if (b <= 0xf7)
        return RlpItem{at + 1, std::size_t(b - 0xc0), true};
    return longForm(b - 0xf7, true);
}

// The items of the list that starts at `at`; none when it does not parse.
std::optional<std::vector<RlpItem>> rlpList(ByteView data, std::size_t at) {
    const auto list = rlpItem(data, at);
    if (!list || !list->list || list->end() != data.size())
        return std::nullopt;
    std::vector<RlpItem> items;
    for (std::size_t p = list->offset; p < list->end();) {
        const auto item = rlpItem(data, p);
        if (!item || item->end() > list->end())
            return std::nullopt;
        items.push_back(*item);
        p = item->end();
    }
    return items;
}

std::uint64_t integerOf(ByteView data, const RlpItem& item) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < item.length && i < 8; ++i)
        value = value << 8 | data[item.offset + i];
    return value;
}

Bytes vrs(std::uint8_t v, const Bytes& signature) {
    Bytes out{v};
    out.insert(out.end(), signature.begin(), signature.begin() + 64);
    return out;
}

} // namespace

Bytes signTokenDescription(ByteView signingKey, const std::string& ticker, ByteView contract, std::uint32_t decimals,
                           std::uint32_t chainId) {
    Bytes signed_(ticker.begin(), ticker.end());
    signed_.insert(signed_.end(), contract.begin(), contract.end());
    appendBigEndian32(signed_, decimals);
    appendBigEndian32(signed_, chainId);
    const qvcommon::Hash256 hash = qvcommon::sha256(signed_);
    return qvcommon::secp256k1::signDer(signingKey, hash);
}

FakeEthereumApp::FakeEthereumApp(ByteView seed, Bytes tokenKey)
    : m_master(qvcommon::bip32::ExtendedKey::fromSeed(seed)), m_tokenKey(std::move(tokenKey)) {}

std::string FakeEthereumApp::addressAt(const std::vector<std::uint32_t>& path) const {
    const auto key = m_master.derivePath(std::span<const std::uint32_t>(path));
    const Bytes uncompressed = qvcommon::secp256k1::serializePublicKey(key.publicKey(), false);
    const qvcommon::Hash256 hash = qvcommon::keccak256(ByteView(uncompressed.data() + 1, 64));
    return "0x" + qvcommon::toHex(ByteView(hash.data() + 12, 20));
}

Bytes FakeEthereumApp::answer(ByteView apdu) {
    if (apdu.size() < 4)
        return ledgerStatus(kBadLength);
    if (apdu[0] != 0xE0)
        return ledgerStatus(kBadCla);
    const std::uint8_t ins = apdu[1];
    const std::uint8_t p1 = apdu[2];
    const std::uint8_t p2 = apdu[3];
    if (ins == 0x06)
        return apdu.size() == 4 ? withStatus(Bytes{0x00, 0x01, 0x0a, 0x02}, kOk) : ledgerStatus(kBadLength);
    if (apdu.size() < 5 || apdu[4] != apdu.size() - 5)
        return ledgerStatus(kBadLength);
    const ByteView data(apdu.data() + 5, apdu.size() - 5);
    switch (ins) {
    case 0x02:
        return address(data, p2 == 0x01);
    case 0x04:
        return signTransactionChunk(p1, data);
    case 0x08:
        return signMessageChunk(p1, data);
    case 0x0A:
        return provideToken(data);
    default:
        return ledgerStatus(kBadIns);
    }
}

Bytes FakeEthereumApp::address(ByteView data, bool withChainCode) const {
    std::size_t used = 0;
    const auto path = readPath(data, used);
    if (!path || used != data.size())
        return ledgerStatus(kBadData);
    const auto key = m_master.derivePath(std::span<const std::uint32_t>(*path));
    const Bytes publicKey = qvcommon::secp256k1::serializePublicKey(key.publicKey(), false);
    const std::string text = addressAt(*path).substr(2);
    Bytes reply{std::uint8_t(publicKey.size())};
    reply.insert(reply.end(), publicKey.begin(), publicKey.end());
    reply.push_back(std::uint8_t(text.size()));
    reply.insert(reply.end(), text.begin(), text.end());
    if (withChainCode)
        reply.insert(reply.end(), key.chainCode().begin(), key.chainCode().end());
    return withStatus(std::move(reply), kOk);
}

Bytes FakeEthereumApp::signTransactionChunk(std::uint8_t p1, ByteView data) {
    if (p1 == 0x00) {
        std::size_t used = 0;
        const auto path = readPath(data, used);
        if (!path)
            return ledgerStatus(kBadData);
        m_pendingIns = 0x04;
        m_path = *path;
        m_buffer.assign(data.begin() + std::ptrdiff_t(used), data.end());
    } else if (p1 == 0x80 && m_pendingIns == 0x04) {
        m_buffer.insert(m_buffer.end(), data.begin(), data.end());
    } else {
        return ledgerStatus(kBadData);
    }
    if (m_buffer.empty())
        return ledgerStatus(kOk);
    // Typed transactions start with their type byte; the RLP list follows.
    const bool typed = m_buffer[0] < 0x7f;
    const std::size_t listAt = typed ? 1 : 0;
    const auto list = rlpItem(m_buffer, listAt);
    if (!list || !list->list) {
        m_pendingIns = 0;
        return ledgerStatus(kBadData);
    }
    if (m_buffer.size() < list->end())
        return ledgerStatus(kOk); // more chunks to come
    m_pendingIns = 0;
    const auto items = rlpList(m_buffer, listAt);
    if (!items)
        return ledgerStatus(kBadData);

    // Where the fields are: legacy [nonce, gasPrice, gas, to, value, data, chainId, 0, 0], type 1
    // [chainId, nonce, gasPrice, gas, to, value, data, accessList], type 2 one fee more.
    const std::uint8_t type = typed ? m_buffer[0] : 0;
    std::size_t toIndex = 3, dataIndex = 5;
    std::optional<std::size_t> chainIndex;
    if (type == 1) {
        toIndex = 4, dataIndex = 6, chainIndex = 0;
    } else if (type == 2) {
        toIndex = 5, dataIndex = 7, chainIndex = 0;
    } else if (typed) {
        return ledgerStatus(kBadData);
    } else if (items->size() == 9) {
        chainIndex = 6;
    } else if (items->size() != 6) {
        return ledgerStatus(kBadData);
    }
    if (items->size() <= dataIndex)
        return ledgerStatus(kBadData);
    const std::uint64_t chainId = chainIndex ? integerOf(m_buffer, (*items)[*chainIndex]) : 0;

    // An ERC-20 transfer needs its token's description first.
    const RlpItem& to = (*items)[toIndex];
    const RlpItem& input = (*items)[dataIndex];
    const Bytes transfer{0xa9, 0x05, 0x9c, 0xbb};
    if (input.length >= 4 && std::equal(transfer.begin(), transfer.end(), m_buffer.begin() + std::ptrdiff_t(input.offset))) {
        const std::string contract = qvcommon::toHex(ByteView(m_buffer.data() + to.offset, to.length));
        if (!describedTokens.count({std::uint32_t(chainId), contract}))
            return ledgerStatus(kBadData);
    }

    const auto key = m_master.derivePath(std::span<const std::uint32_t>(m_path));
    const Bytes signature = qvcommon::secp256k1::signRecoverable(key.privateKey(), qvcommon::keccak256(m_buffer));
    const std::uint8_t recovery = signature[64];
    // One v byte: a typed transaction's parity, EIP-155's v cut to its low byte, or 27/28.
    std::uint8_t v = recovery;
    if (!typed)
        v = chainIndex ? std::uint8_t((chainId * 2 + 35 + recovery) & 0xff) : std::uint8_t(27 + recovery);
    return withStatus(vrs(v, signature), kOk);
}

Bytes FakeEthereumApp::signMessageChunk(std::uint8_t p1, ByteView data) {
    if (p1 == 0x00) {
        std::size_t used = 0;
        const auto path = readPath(data, used);
        if (!path || data.size() < used + 4)
            return ledgerStatus(kBadData);
        m_pendingIns = 0x08;
        m_path = *path;
        m_messageLength = bigEndian32(data.data() + used);
        m_buffer.assign(data.begin() + std::ptrdiff_t(used + 4), data.end());
    } else if (p1 == 0x80 && m_pendingIns == 0x08) {
        m_buffer.insert(m_buffer.end(), data.begin(), data.end());
    } else {
        return ledgerStatus(kBadData);
    }
    if (m_buffer.size() > m_messageLength) {
        m_pendingIns = 0;
        return ledgerStatus(kBadData);
    }
    if (m_buffer.size() < m_messageLength)
        return ledgerStatus(kOk);
    m_pendingIns = 0;
    const std::string prefix = "\x19" "Ethereum Signed Message:\n" + std::to_string(m_messageLength);
    Bytes signed_(prefix.begin(), prefix.end());
    signed_.insert(signed_.end(), m_buffer.begin(), m_buffer.end());
    const auto key = m_master.derivePath(std::span<const std::uint32_t>(m_path));
    const Bytes signature = qvcommon::secp256k1::signRecoverable(key.privateKey(), qvcommon::keccak256(signed_));
    return withStatus(vrs(std::uint8_t(27 + signature[64]), signature), kOk);
}

Bytes FakeEthereumApp::provideToken(ByteView data) {
    if (data.empty())
        return ledgerStatus(kBadData);
    const std::size_t tickerLength = data[0];
    const std::size_t fixed = 1 + tickerLength + 20 + 8;
    if (data.size() <= fixed)
        return ledgerStatus(kBadData);
    const qvcommon::Hash256 hash = qvcommon::sha256(ByteView(data.data() + 1, fixed - 1));
    const ByteView signature(data.data() + fixed, data.size() - fixed);
    if (!qvcommon::secp256k1::verifyDer(m_tokenKey, hash, signature))
        return ledgerStatus(kBadData);
    const ByteView contract(data.data() + 1 + tickerLength, 20);
    describedTokens.insert({bigEndian32(data.data() + 1 + tickerLength + 24), qvcommon::toHex(contract)});
    return ledgerStatus(kOk);
}

} // namespace qv::test
