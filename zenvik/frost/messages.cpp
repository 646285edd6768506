#include "frost/messages.h"

#include "bridge/dispatch.h"
#include "frost/record.h"

#include "zcash_protocol/blake2.h"

#include <sodium.h>

#include <algorithm>
#include <string>

namespace zenvik::frost {

namespace {

using bridge::EngineError;

using record::Reader;
using record::Writer;

Bytes prefixed(std::string_view prefix, const Bytes& record) {
    Bytes out(prefix.begin(), prefix.end());
    out.insert(out.end(), record.begin(), record.end());
    return out;
}

// The record bytes of each stored memo of the account that is arbitrary data under the prefix.
std::vector<Bytes> records_under(db::Connection& c, std::uint32_t account, std::string_view prefix) {
    std::vector<Bytes> out;
    if (prefix.size() != 4)
        return out;
    auto s = c.prepare("SELECT memo_bytes FROM memos WHERE account = ?");
    s.bind(1, account);
    while (s.step()) {
        Bytes memo = s.blob(0);
        if (memo.size() > kMemoSize)
            continue;
        memo.resize(kMemoSize, 0);
        if (memo[0] != 0xFF || !std::equal(prefix.begin(), prefix.end(), memo.begin() + 1))
            continue;
        out.emplace_back(memo.begin() + 5, memo.end());
    }
    return out;
}

} // namespace

Bytes encode(const FrostMessage& m) {
    Writer w;
    w.le<std::uint8_t>(m.from_id);
    w.bytes(m.data);
    if (m.signature) {
        w.le<std::uint8_t>(1);
        w.raw(*m.signature);
    }
    return w.take();
}

Bytes encode(const FrostSigMessage& m) {
    Writer w;
    w.raw(m.sighash);
    w.le(m.from_id);
    w.le(m.idx);
    w.bytes(m.data);
    w.le<std::uint8_t>(m.signature ? 1 : 0);
    if (m.signature)
        w.raw(*m.signature);
    return w.take();
}

Bytes encode_with_prefix(const FrostMessage& m, std::string_view prefix) {
    return prefixed(prefix, encode(m));
}

Bytes encode_with_prefix(const FrostSigMessage& m, std::string_view prefix) {
    return prefixed(prefix, encode(m));
}

std::optional<FrostMessage> decode_frost_message(std::span<const std::uint8_t> bytes) {
    try {
        Reader r(bytes);
        FrostMessage m;
        m.from_id = r.le<std::uint8_t>();
        m.data = r.bytes();
        // Anything but a signature's tag after the value is padding: the message is unsigned.
        if (r.left() >= 65 && r.le<std::uint8_t>() == 1) {
            const auto sig = r.take(64);
            m.signature.emplace();
            std::copy(sig.begin(), sig.end(), m.signature->begin());
        }
        return m;
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

std::optional<FrostSigMessage> decode_frost_sig_message(std::span<const std::uint8_t> bytes) {
    try {
        Reader r(bytes);
        FrostSigMessage m;
        const auto sighash = r.take(32);
        std::copy(sighash.begin(), sighash.end(), m.sighash.begin());
        m.from_id = r.le<std::uint16_t>();
        m.idx = r.le<std::uint32_t>();
        m.data = r.bytes();
        const auto tag = r.le<std::uint8_t>();
        if (tag > 1)
            return std::nullopt;
        if (tag == 1) {
            const auto sig = r.take(64);
            m.signature.emplace();
            std::copy(sig.begin(), sig.end(), m.signature->begin());
        }
        return m;
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

Bytes signed_bytes(const FrostSigMessage& m) {
    Writer w;
    w.raw(m.sighash);
    w.be(m.from_id);
    w.be(m.idx);
    w.raw(m.data);
    return w.take();
}

DkgSession dkg_session(std::uint8_t n, std::uint8_t t, const std::vector<std::string>& addresses) {
    Writer w;
    w.le(n);
    w.le(t);
    for (const std::string& address : addresses)
        w.bytes(Bytes(address.begin(), address.end()));
    const Bytes input = w.take();
    std::array<std::uint8_t, 16> personal{};
    const std::string_view p = "ZenvikFrostDkgSn";
    std::copy(p.begin(), p.end(), personal.begin());
    const auto hash = zcash_protocol::blake2b(32, personal, {std::span<const std::uint8_t>(input)});
    DkgSession session{};
    std::copy(hash.begin(), hash.end(), session.begin());
    return session;
}

Bytes dkg_signed_bytes(const DkgSession& session, std::string_view prefix, const FrostMessage& m) {
    Writer w;
    w.raw(session);
    w.raw(std::span(reinterpret_cast<const std::uint8_t*>(prefix.data()), prefix.size()));
    w.le(m.from_id);
    w.raw(m.data);
    return w.take();
}

void sign_dkg_message(FrostMessage& m, const DkgSession& session, std::string_view prefix,
                      const std::array<std::uint8_t, 32>& seed) {
    std::array<std::uint8_t, 32> pk{};
    std::array<std::uint8_t, 64> sk{};
    crypto_sign_seed_keypair(pk.data(), sk.data(), seed.data());
    const Bytes bytes = dkg_signed_bytes(session, prefix, m);
    std::array<std::uint8_t, 64> sig{};
    crypto_sign_detached(sig.data(), nullptr, bytes.data(), bytes.size(), sk.data());
    sodium_memzero(sk.data(), sk.size());
    m.signature = sig;
}

bool verify_dkg_message(const FrostMessage& m, const DkgSession& session, std::string_view prefix,
                        const VerifyingKey& key) {
    if (!m.signature)
        return false;
    const Bytes bytes = dkg_signed_bytes(session, prefix, m);
    return crypto_sign_verify_detached(m.signature->data(), bytes.data(), bytes.size(), key.data()) == 0;
}

Bytes to_arb_memo(std::span<const std::uint8_t> bytes) {
    Bytes out{0xFF};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

std::vector<FrostMessage> decode_dkg_memos(db::Connection& c, std::uint32_t account,
                                           std::string_view prefix) {
    std::vector<FrostMessage> out;
    for (const Bytes& record : records_under(c, account, prefix))
        if (auto m = decode_frost_message(record))
            out.push_back(std::move(*m));
    return out;
}

std::vector<FrostSigMessage> decode_memos(db::Connection& c, std::uint32_t account, std::string_view prefix) {
    std::vector<FrostSigMessage> out;
    for (const Bytes& record : records_under(c, account, prefix))
        if (auto m = decode_frost_sig_message(record))
            out.push_back(std::move(*m));
    return out;
}

Bytes indexed_to_bytes(std::span<const Indexed> list) {
    Writer w;
    w.le<std::uint64_t>(list.size());
    for (const auto& item : list) {
        w.le(item.idx);
        w.bytes(item.data);
    }
    return w.take();
}

std::vector<Indexed> indexed_from_bytes(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    // Each item takes at least 12 bytes: a count beyond that is refused before anything is reserved.
    const std::size_t n = r.count(12);
    std::vector<Indexed> out;
    for (std::size_t i = 0; i < n; ++i) {
        Indexed item;
        item.idx = r.le<std::uint32_t>();
        item.data = r.bytes();
        out.push_back(std::move(item));
    }
    if (r.left() != 0)
        Reader::fail();
    return out;
}

VerifyingKey verifying_key_from_bytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != 32)
        throw EngineError("Invalid VerifyingKey length: expected 32, got " + std::to_string(bytes.size()));
    // Strict: a canonical encoding of a point of the prime-order group, not of small order.
    if (crypto_core_ed25519_is_valid_point(bytes.data()) != 1)
        throw EngineError("Invalid VerifyingKey: not a valid point");
    VerifyingKey key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

Recipients broadcast(const std::string& address, Bytes payload) {
    return {{address, std::move(payload)}};
}

Recipients per_peer(const std::map<std::uint8_t, ::frost::dkg::Round2Package<Suite>>& packages,
                    const std::vector<std::string>& addresses) {
    Recipients out;
    for (const auto& [index, package] : packages) {
        if (index == 0 || index > addresses.size())
            throw EngineError("no address for participant " + std::to_string(index));
        out.emplace_back(addresses[index - 1], ::frost::codec::to_bytes(package));
    }
    return out;
}

} // namespace zenvik::frost
