#include "vault/crypto.h"
#include "bridge/wire.h"

#include "qvcommon/bip39.h"
#include "qvcommon/cipher.h"
#include "qvcommon/hash.h"
#include "qvcommon/random.h"

#include <argon2.h>
#include <sodium.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace zenvik::vault::crypto {

using qvcommon::ByteView;
using qvcommon::Bytes;
using qvcommon::SecureBytes;

namespace {

constexpr std::string_view kShortRead = "failed to fill whole buffer";

// Reads fields in order from a byte slice; running out is the short-read error.
class Cursor {
public:
    explicit Cursor(ByteView bytes) : m_bytes(bytes) {}
    ByteView take(std::size_t n) {
        if (m_bytes.size() - m_pos < n) throw VaultError(std::string(kShortRead));
        ByteView out = m_bytes.subspan(m_pos, n);
        m_pos += n;
        return out;
    }
    template <std::size_t N> void into(std::array<std::uint8_t, N>& out) {
        ByteView b = take(N);
        std::copy(b.begin(), b.end(), out.begin());
    }
    std::uint32_t u32() {
        ByteView b = take(4);
        return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
    }
    std::uint16_t u16() {
        ByteView b = take(2);
        return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
    }

private:
    ByteView m_bytes;
    std::size_t m_pos = 0;
};

template <class Out> void putU32(Out& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
template <class Out> void putU16(Out& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
template <class Out, class In> void put(Out& out, const In& in) { out.insert(out.end(), in.begin(), in.end()); }

SecureBytes seal(ByteView key, ByteView plain, std::array<std::uint8_t, 12>& nonce) {
    try {
        SecureBytes n = qvcommon::secureRandom(12);
        std::copy(n.begin(), n.end(), nonce.begin());
        Bytes sealed = qvcommon::chacha20Poly1305Encrypt(key, nonce, plain);
        return SecureBytes(sealed.begin(), sealed.end());
    } catch (const std::exception& e) {
        throw VaultError(std::string("Encryption failed: ") + e.what());
    }
}

SecureBytes prfKey(ByteView prfOutput) {
    std::array<std::uint8_t, 16> personal{};
    std::copy(kPrfPersonal.begin(), kPrfPersonal.end(), personal.begin());
    Bytes k = qvcommon::blake2b(prfOutput, 32, {}, {}, personal);
    SecureBytes out(k.begin(), k.end());
    sodium_memzero(k.data(), k.size());
    return out;
}

std::array<std::uint8_t, 20> deviceKey(std::string_view deviceId) {
    return qvcommon::ripemd160(qvcommon::view(deviceId));
}

// BLAKE2b keyed with the X25519 shared secret; a low-order peer key (no shared secret) is an error.
SecureBytes accountKey(ByteView secret, ByteView peerPublic) {
    SecureBytes shared(crypto_scalarmult_BYTES);
    if (sodium_init() < 0 || crypto_scalarmult(shared.data(), secret.data(), peerPublic.data()) != 0)
        throw qvcommon::CryptoError("X25519: the public key has no shared secret with this key");
    Bytes k = qvcommon::blake2b({}, 32, shared, {}, qvcommon::view(kAccountPersonal));
    SecureBytes out(k.begin(), k.end());
    sodium_memzero(k.data(), k.size());
    return out;
}

LogEntry decodeEntry(ByteView bytes) {
    Cursor c(bytes);
    std::uint8_t tag = c.take(1)[0];
    switch (tag) {
    case 0: {
        InitEntry e;
        c.into(e.master_pk);
        c.into(e.nonce);
        c.into(e.sealed_sk);
        c.into(e.salt);
        return e;
    }
    case 1: {
        DeviceEntry e;
        c.into(e.device_key);
        c.into(e.nonce);
        c.into(e.sealed_sk);
        return e;
    }
    case 2: {
        std::uint16_t len = c.u16();
        Cursor body(c.take(len));
        AccountEntry e;
        body.into(e.ephemeral_pk);
        body.into(e.nonce);
        ByteView rest = body.take(len - std::min<std::size_t>(len, 44));
        e.sealed_payload.assign(rest.begin(), rest.end());
        return e;
    }
    default: throw VaultError("Invalid LogEntry tag: " + std::to_string(tag));
    }
}

} // namespace

void write_to(const LogEntry& entry, Bytes& out) {
    if (const auto* e = std::get_if<InitEntry>(&entry)) {
        out.push_back(0);
        put(out, e->master_pk);
        put(out, e->nonce);
        put(out, e->sealed_sk);
        put(out, e->salt);
    } else if (const auto* d = std::get_if<DeviceEntry>(&entry)) {
        out.push_back(1);
        put(out, d->device_key);
        put(out, d->nonce);
        put(out, d->sealed_sk);
    } else {
        const auto& a = std::get<AccountEntry>(entry);
        out.push_back(2);
        putU16(out, static_cast<std::uint16_t>(44 + a.sealed_payload.size()));
        put(out, a.ephemeral_pk);
        put(out, a.nonce);
        put(out, a.sealed_payload);
    }
}

AccountPayload AccountPayload::read_from(ByteView bytes) {
    Cursor c(bytes);
    AccountPayload p;
    p.revision = c.u32();
    std::uint16_t n = c.u16();
    ByteView name = c.take(n);
    c.into(p.entropy);
    p.aindex = c.u32();
    p.use_internal = c.take(1)[0] != 0;
    p.birth_height = c.u32();
    p.name.assign(name.begin(), name.end());
    if (!wire::is_valid_utf8(p.name)) throw VaultError("Invalid name: invalid utf-8 sequence");
    return p;
}

void AccountPayload::write_to(SecureBytes& out) const {
    putU32(out, revision);
    putU16(out, static_cast<std::uint16_t>(name.size()));
    put(out, name);
    put(out, entropy);
    putU32(out, aindex);
    out.push_back(use_internal ? 1 : 0);
    putU32(out, birth_height);
}

SecureBytes derive_key_from_password(std::string_view password, ByteView salt) {
    SecureBytes key(32);
    int rc = argon2_hash(3, 65536, 2, password.data(), password.size(), salt.data(), salt.size(), key.data(),
                         key.size(), nullptr, 0, Argon2_id, ARGON2_VERSION_13);
    if (rc != ARGON2_OK) throw VaultError(std::string("Argon2 hashing failed: ") + argon2_error_message(rc));
    return key;
}

SecureBytes decrypt_sk(ByteView key, ByteView nonce, ByteView sealed) {
    return qvcommon::chacha20Poly1305Decrypt(key, nonce, sealed);
}

Bytes derive_master_key(std::string_view password) {
    InitEntry e;
    SecureBytes salt = qvcommon::secureRandom(16);
    std::copy(salt.begin(), salt.end(), e.salt.begin());
    SecureBytes key = derive_key_from_password(password, e.salt);
    SecureBytes sk = qvcommon::secureRandom(32);
    if (sodium_init() < 0 || crypto_scalarmult_base(e.master_pk.data(), sk.data()) != 0)
        throw VaultError("Encryption failed: X25519 failed");
    SecureBytes sealed = seal(key, sk, e.nonce);
    std::copy(sealed.begin(), sealed.end(), e.sealed_sk.begin());
    Bytes out;
    write_to(e, out);
    return out;
}

Bytes register_device(ByteView data, std::string_view password, std::string_view deviceId, ByteView prfOutput) {
    if (data.empty()) throw VaultError(std::string(kShortRead));
    std::size_t len = data[0] == 0 ? kInitSize : kDeviceSize;
    if (data[0] > 2) throw VaultError("Invalid LogEntry tag: " + std::to_string(data[0]));
    if (data[0] == 2) {
        if (data.size() < 3) throw VaultError(std::string(kShortRead));
        len = 3 + ((std::size_t{data[1]} << 8) | data[2]);
    }
    if (data.size() < len) throw VaultError(std::string(kShortRead));
    LogEntry first = decodeEntry(data.first(len));
    const auto* init = std::get_if<InitEntry>(&first);
    if (!init) throw VaultError("Expected Init entry");

    SecureBytes key = derive_key_from_password(password, init->salt);
    SecureBytes sk;
    try {
        sk = decrypt_sk(key, init->nonce, init->sealed_sk);
    } catch (const std::exception& e) {
        throw VaultError(std::string("Wrong vault password: ") + e.what());
    }
    DeviceEntry d;
    d.device_key = deviceKey(deviceId);
    SecureBytes pk = prfKey(prfOutput);
    SecureBytes sealed = seal(pk, sk, d.nonce);
    std::copy(sealed.begin(), sealed.end(), d.sealed_sk.begin());
    Bytes out;
    write_to(d, out);
    return out;
}

Bytes encrypt_account(const AccountPayload& payload, ByteView masterPk) {
    // The entry's 16-bit length would wrap for a longer name and store an entry no reader can find.
    if (payload.name.size() > kMaxNameBytes) throw VaultError("Account name too long");
    SecureBytes plain;
    payload.write_to(plain);
    AccountEntry e;
    SecureBytes ephemeral = qvcommon::secureRandom(32);
    if (sodium_init() < 0 || crypto_scalarmult_base(e.ephemeral_pk.data(), ephemeral.data()) != 0)
        throw VaultError("Encryption failed: X25519 failed");
    SecureBytes key;
    try {
        key = accountKey(ephemeral, masterPk);
    } catch (const std::exception& ex) {
        throw VaultError(std::string("Encryption failed: ") + ex.what());
    }
    SecureBytes sealed = seal(key, plain, e.nonce);
    e.sealed_payload.assign(sealed.begin(), sealed.end());
    Bytes out;
    write_to(e, out);
    return out;
}

std::vector<LogEntry> parse_entries(ByteView data) {
    std::vector<LogEntry> entries;
    std::size_t offset = 0;
    while (offset < data.size()) {
        std::uint8_t tag = data[offset];
        std::size_t len;
        if (tag == 0) {
            len = kInitSize;
        } else if (tag == 1) {
            len = kDeviceSize;
        } else if (tag == 2) {
            if (data.size() - offset < 3) {
                spdlog::warn("parse_entries: truncated Account entry header at offset {}, stopping", offset);
                break;
            }
            len = 3 + ((std::size_t{data[offset + 1]} << 8) | data[offset + 2]);
        } else {
            spdlog::warn("parse_entries: invalid tag {} at offset {}, skipping byte", tag, offset);
            ++offset;
            continue;
        }
        std::size_t remaining = data.size() - offset;
        if (remaining < len) {
            spdlog::warn("parse_entries: truncated entry (tag={}) at offset {}, expected {} bytes, got {}", tag, offset,
                         len, remaining);
            break;
        }
        try {
            entries.push_back(decodeEntry(data.subspan(offset, len)));
        } catch (const VaultError& e) {
            spdlog::warn("parse_entries: skipping corrupt entry (tag={}) at offset {}: {}", tag, offset, e.what());
        }
        offset += len;
    }
    return entries;
}

std::vector<RestoredAccount> decrypt_accounts(const std::vector<LogEntry>& entries, ByteView sk) {
    if (sk.size() != 32) throw VaultError("Invalid sk length");
    // Keyed by (entropy, account index); a plain list so the entropy copies can be wiped at the end.
    std::vector<std::pair<std::pair<std::array<std::uint8_t, 32>, std::uint32_t>, RestoredAccount>> found;
    for (const LogEntry& entry : entries) {
        const auto* a = std::get_if<AccountEntry>(&entry);
        if (!a) continue;
        SecureBytes plain;
        try {
            SecureBytes key = accountKey(sk, a->ephemeral_pk);
            plain = qvcommon::chacha20Poly1305Decrypt(key, a->nonce, a->sealed_payload);
        } catch (const std::exception& e) {
            spdlog::warn("Skipping corrupt account entry: {}", e.what());
            continue;
        }
        AccountPayload p;
        try {
            p = AccountPayload::read_from(plain);
        } catch (const std::exception& e) {
            spdlog::warn("Skipping account entry with invalid payload: {}", e.what());
            continue;
        }
        RestoredAccount r;
        try {
            qvcommon::SecureString words = qvcommon::bip39::entropyToMnemonic(p.entropy);
            r.seed.assign(words.begin(), words.end());
        } catch (const std::exception& e) {
            spdlog::warn("Skipping account entry with invalid entropy: {}", e.what());
            continue;
        }
        spdlog::info("Recovered account: name={}, aindex={}, use_internal={}, birth_height={}", p.name, p.aindex,
                     p.use_internal, p.birth_height);
        r.revision = p.revision;
        r.name = p.name;
        r.aindex = p.aindex;
        r.use_internal = p.use_internal;
        r.birth_height = p.birth_height;
        auto key = std::make_pair(p.entropy, p.aindex);
        sodium_memzero(p.entropy.data(), p.entropy.size());
        auto it = std::find_if(found.begin(), found.end(), [&](const auto& f) { return f.first == key; });
        if (it == found.end()) {
            found.emplace_back(key, std::move(r));
        } else if (r.revision > it->second.revision) {
            it->second = std::move(r);
        }
        sodium_memzero(key.first.data(), key.first.size());
    }
    std::vector<RestoredAccount> out;
    out.reserve(found.size());
    for (auto& [k, v] : found) {
        sodium_memzero(k.first.data(), k.first.size());
        out.push_back(std::move(v));
    }
    return out;
}

std::vector<RestoredAccount> recover(ByteView data, std::string_view password) {
    std::vector<LogEntry> entries = parse_entries(data);
    auto it = std::find_if(entries.begin(), entries.end(), [](const LogEntry& e) { return std::holds_alternative<InitEntry>(e); });
    if (it == entries.end()) throw VaultError("No Init LogEntry found");
    const auto& init = std::get<InitEntry>(*it);
    SecureBytes key = derive_key_from_password(password, init.salt);
    SecureBytes sk;
    try {
        sk = decrypt_sk(key, init.nonce, init.sealed_sk);
    } catch (const std::exception& e) {
        throw VaultError(std::string("Decryption failed: ") + e.what());
    }
    spdlog::info("Recovered sk via master password ({} bytes)", sk.size());
    return decrypt_accounts(entries, sk);
}

std::vector<RestoredAccount> recover_with_prf(ByteView data, std::string_view deviceId, ByteView prfOutput) {
    std::vector<LogEntry> entries = parse_entries(data);
    const auto dk = deviceKey(deviceId);
    SecureBytes pk = prfKey(prfOutput);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const auto* d = std::get_if<DeviceEntry>(&*it);
        if (!d || d->device_key != dk) continue;
        SecureBytes sk;
        try {
            sk = decrypt_sk(pk, d->nonce, d->sealed_sk);
        } catch (const std::exception&) {
            continue; // an older registration of the same device may still open
        }
        spdlog::info("Recovered sk via PRF ({} bytes)", sk.size());
        return decrypt_accounts(entries, sk);
    }
    throw VaultError("No matching device entry found");
}

} // namespace zenvik::vault::crypto
