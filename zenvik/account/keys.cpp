// The read side of an account's keys: the stored keys decoded, its seed, viewing key, pools and fingerprint.

#include "account/account.h"

#include "db/keys.h"

#include "qvcommon/bip39.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

namespace zenvik::account {

namespace {

using bridge::EngineError;

// The stored key of one column, none when the row or the value is missing.
std::optional<Blob> key_column(db::Connection& c, const char* sql, std::uint32_t account) {
    auto s = c.prepare(sql);
    s.bind(1, account);
    if (!s.step() || s.is_null(0))
        return std::nullopt;
    return s.blob(0);
}

template <class F> auto decoded(const char* what, F&& f) {
    try {
        return f();
    } catch (const std::exception& e) {
        throw db::DecodeError(std::string("invalid stored ") + what + ": " + e.what());
    }
}

} // namespace

std::optional<std::array<std::uint8_t, 32>> get_orchard_sk(db::Connection& c, std::uint32_t account) {
    const auto raw = key_column(c, "SELECT xsk FROM orchard_accounts WHERE account = ?", account);
    if (!raw)
        return std::nullopt;
    if (raw->size() != 32)
        throw db::DecodeError("invalid stored Orchard spending key");
    std::array<std::uint8_t, 32> sk{};
    std::copy(raw->begin(), raw->end(), sk.begin());
    if (!zcash_protocol::OrchardFullViewingKey::from_spending_key(sk))
        throw db::DecodeError("invalid stored Orchard spending key");
    return sk;
}

std::optional<zcash_protocol::OrchardFullViewingKey> get_orchard_vk(db::Connection& c,
                                                                    std::uint32_t account) {
    const auto raw = key_column(c, "SELECT xvk FROM orchard_accounts WHERE account = ?", account);
    if (!raw)
        return std::nullopt;
    if (raw->size() < 96)
        throw db::DecodeError("invalid stored Orchard full viewing key");
    return decoded("Orchard full viewing key", [&] {
        return zcash_protocol::OrchardFullViewingKey::from_bytes(std::span(raw->data(), 96));
    });
}

std::optional<zcash_protocol::SaplingExtendedSpendingKey> get_sapling_sk(db::Connection& c,
                                                                         std::uint32_t account) {
    const auto raw = key_column(c, "SELECT xsk FROM sapling_accounts WHERE account = ?", account);
    if (!raw)
        return std::nullopt;
    return decoded("Sapling extended spending key",
                   [&] { return zcash_protocol::SaplingExtendedSpendingKey::from_bytes(*raw); });
}

std::optional<zcash_protocol::SaplingDiversifiableFullViewingKey> get_sapling_vk(db::Connection& c,
                                                                                 std::uint32_t account) {
    const auto raw = key_column(c, "SELECT xvk FROM sapling_accounts WHERE account = ?", account);
    if (!raw)
        return std::nullopt;
    if (raw->size() != 128)
        throw db::DecodeError("invalid stored Sapling viewing key");
    return decoded("Sapling viewing key",
                   [&] { return zcash_protocol::SaplingDiversifiableFullViewingKey::from_bytes(*raw); });
}

std::optional<wire::Seed> get_account_seed(db::Connection& c, std::uint32_t account) {
    auto s = c.prepare("SELECT seed, passphrase, aindex FROM accounts WHERE id_account = ?");
    s.bind(1, account);
    if (!s.step())
        throw db::NoRows();
    if (s.is_null(0))
        return std::nullopt;
    wire::Seed seed;
    seed.mnemonic = s.text(0);
    seed.phrase = s.text(1);
    seed.aindex = s.u32(2);
    return seed;
}

std::string get_account_ufvk(const zcash_trees::Network& network, db::Connection& c, std::uint32_t account,
                             std::uint8_t pools) {
    return as_engine_errors([&] {
        const auto dindex = db::get_account_dindex(c, account);
        const auto t = db::select_account_transparent(c, account, dindex);
        const auto s = db::select_account_sapling(c, account);
        const auto o = db::select_account_orchard(c, account);
        zcash_protocol::UnifiedFullViewingKey k;
        if ((pools & kPoolTransparent) && t.xvk)
            k.transparent = zcash_protocol::TransparentKey::from_bytes(*t.xvk);
        if ((pools & kPoolSapling) && s)
            k.sapling = zcash_protocol::SaplingDiversifiableFullViewingKey::from_bytes(s->dfvk);
        if ((pools & kPoolOrchard) && o)
            k.orchard = zcash_protocol::OrchardFullViewingKey::from_bytes(o->fvk);
        if (!k.transparent && !k.sapling && !k.orchard)
            throw EngineError("Viewing key has no receivers");
        if (!k.sapling && !k.orchard) {
            // A unified key cannot be transparent only: the account key goes out as a BIP-32 public key.
            if (!qvcommon::secp256k1::isValidPublicKey(std::span(t.xvk->data() + 32, 33)))
                throw EngineError("invalid transparent account public key");
            Blob raw = {0x04, 0x88, 0xB2, 0x1E, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0};
            raw.insert(raw.end(), t.xvk->begin(), t.xvk->end());
            return qvcommon::base58CheckEncode(raw);
        }
        return k.encode(network.network_type());
    });
}

std::uint8_t get_account_pools(db::Connection& c, std::uint32_t account) {
    const auto dindex = db::get_account_dindex(c, account);
    const auto t = db::select_account_transparent(c, account, dindex);
    const auto s = db::select_account_sapling(c, account);
    const auto o = db::select_account_orchard(c, account);
    std::uint8_t pools = 0;
    if (t.xvk || t.address)
        pools |= kPoolTransparent;
    if (s)
        pools |= kPoolSapling;
    if (o)
        pools |= kPoolOrchard | 8;
    return pools;
}

std::optional<std::string> get_account_fingerprint(db::Connection& c, std::uint32_t account) {
    auto s = c.prepare("SELECT seed_fingerprint FROM accounts WHERE id_account = ?");
    s.bind(1, account);
    if (!s.step())
        throw db::NoRows();
    if (s.is_null(0))
        return std::nullopt;
    const auto fp = s.blob(0);
    if (fp.size() < 4)
        throw db::DecodeError("invalid stored seed fingerprint");
    return qvcommon::toHex(std::span(fp.data(), 4));
}

bool has_transparent_pub_key(db::Connection& c, std::uint32_t account) {
    auto s = c.prepare("SELECT xvk FROM transparent_accounts WHERE account = ?1");
    s.bind(1, account);
    return s.step() && !s.is_null(0);
}

std::string print_keys_text(const zcash_trees::Network& network, db::Connection& c, std::uint32_t account) {
    auto s = c.prepare("SELECT seed, passphrase, aindex FROM accounts WHERE id_account = ?");
    s.bind(1, account);
    if (!s.step())
        throw db::NoRows();
    if (s.is_null(0))
        throw EngineError("Account has no seed phrase");
    const std::string phrase = s.text(0), passphrase = s.text(1);
    const std::uint32_t aindex = s.u32(2);
    if (!key::is_valid_phrase(phrase))
        throw EngineError("Invalid seed phrase");
    if (aindex >= 0x80000000u)
        throw EngineError("Invalid account index");
    return as_engine_errors([&] {
        const auto nt = network.network_type();
        const auto seed = key::phrase_seed(phrase, passphrase);
        const std::uint32_t coin = zcash_protocol::network_constants(nt).coin_type;
        zcash_protocol::UnifiedFullViewingKey k;
        k.transparent = zcash_protocol::TransparentKey::from_bytes(
            transparent_account_xvk(transparent_account_xprv(seed, coin, aindex)));
        k.sapling = zcash_protocol::SaplingExtendedSpendingKey::account(seed, coin, aindex).to_dfvk();
        k.orchard =
            zcash_protocol::OrchardExtendedSpendingKey::account(seed, coin, aindex).to_full_viewing_key();
        std::string out;
        if (k.sapling)
            out += "Has Sapling\n";
        if (k.orchard)
            out += "Has Orchard\n";
        out += "Unified Full Viewing Key: " + k.encode(nt) + "\n";
        return out;
    });
}

} // namespace zenvik::account
