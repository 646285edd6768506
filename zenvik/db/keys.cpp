#include "db/keys.h"

namespace zenvik::db {
namespace {

Blob checked(const Blob& key, std::size_t size, const char* what) {
    if (key.size() != size)
        throw DecodeError(std::string("invalid ") + what + ": " + std::to_string(key.size()) + " bytes, " +
                          std::to_string(size) + " expected");
    return key;
}

} // namespace

std::uint32_t first_height(const zcash_trees::Network& network, zcash_protocol::NetworkUpgrade upgrade,
                           std::uint32_t birth) {
    const auto activation = network.activation_height(upgrade);
    return activation && *activation > birth ? *activation : birth;
}

std::uint32_t store_account_metadata(Connection& c, const std::string& name, const std::optional<Blob>& icon,
                                     const std::optional<Blob>& seed_fingerprint, std::uint32_t birth,
                                     bool use_internal, bool internal) {
    auto max = c.prepare("SELECT MAX(position) FROM accounts");
    max.step();
    const std::int64_t position = max.is_null(0) ? 1 : max.i64(0) + 1;
    auto insert = c.prepare(
        "INSERT INTO accounts(name, icon, seed_fingerprint, birth, aindex, dindex, def_dindex, position, "
        "use_internal, saved, hidden, internal) VALUES (?, ?, ?, ?, 0, 0, 0, ?, ?, 0, 0, ?)");
    insert.bind_all(name, icon, seed_fingerprint, birth, position, use_internal, internal).run();
    return static_cast<std::uint32_t>(c.last_insert_rowid());
}

std::uint8_t get_account_hw(Connection& c, std::uint32_t account) {
    auto s = c.prepare("SELECT hw FROM accounts WHERE id_account = ?");
    s.bind(1, account);
    if (!s.step())
        throw NoRows();
    return s.u8(0);
}

std::uint32_t get_account_dindex(Connection& c, std::uint32_t account) {
    auto s = c.prepare("SELECT dindex FROM accounts WHERE id_account = ?");
    s.bind(1, account);
    if (!s.step())
        throw NoRows();
    return s.u32(0);
}

void store_block_header(Connection& c, const Blob& hash, std::uint32_t height, std::uint32_t time) {
    // Keeps the row of a height stored before (the key is the height alone).
    c.prepare("INSERT OR IGNORE INTO headers(height, hash, time) VALUES (?, ?, ?)")
        .bind_all(height, hash, time)
        .run();
}

void store_synced_height(Connection& c, std::uint32_t account, std::uint32_t height, std::uint8_t pool) {
    c.prepare("INSERT OR REPLACE INTO sync_heights(account, pool, height) VALUES (?, ?, ?)")
        .bind_all(account, static_cast<std::int64_t>(pool), height)
        .run();
}

void delete_account(Connection& c, std::uint32_t account) {
    static const char* tables[] = {"dkg_params",
                                   "dkg_packages",
                                   "dkg_addresses",
                                   "dkg_state",
                                   "dkg_peers",
                                   "frost_signatures",
                                   "frost_commitments",
                                   "outputs",
                                   "memos",
                                   "witnesses",
                                   "notes",
                                   "spends",
                                   "transactions",
                                   "sync_heights",
                                   "transparent_accounts",
                                   "transparent_address_accounts",
                                   "sapling_accounts",
                                   "orchard_accounts"};
    in_transaction(c, [&] {
        for (const char* table : tables)
            c.prepare(std::string("DELETE FROM ") + table + " WHERE account = ?").bind_all(account).run();
        c.prepare("DELETE FROM accounts WHERE id_account = ?").bind_all(account).run();
    });
}

void init_account_transparent(Connection& c, std::uint32_t account, std::uint32_t birth) {
    c.prepare("INSERT INTO transparent_accounts(account) VALUES (?)").bind_all(account).run();
    store_synced_height(c, account, birth, 0);
}

void init_account_sapling(Connection& c, const zcash_trees::Network& network, std::uint32_t account,
                          std::uint32_t birth) {
    c.prepare("INSERT INTO sapling_accounts(account, xvk) VALUES (?, '')").bind_all(account).run();
    store_synced_height(c, account, first_height(network, zcash_protocol::NetworkUpgrade::Sapling, birth), 1);
}

void init_account_orchard(Connection& c, const zcash_trees::Network& network, std::uint32_t account,
                          std::uint32_t birth) {
    c.prepare("INSERT INTO orchard_accounts(account, xvk) VALUES (?, '')").bind_all(account).run();
    store_synced_height(c, account, first_height(network, zcash_protocol::NetworkUpgrade::Nu5, birth), 2);
}

void store_account_orchard_sk(Connection& c, std::uint32_t account, const Blob& sk) {
    c.prepare("UPDATE orchard_accounts SET xsk = ? WHERE account = ?").bind_all(sk, account).run();
}
void store_account_orchard_vk(Connection& c, std::uint32_t account, const Blob& fvk) {
    c.prepare("UPDATE orchard_accounts SET xvk = ? WHERE account = ?").bind_all(fvk, account).run();
}
void store_account_sapling_sk(Connection& c, std::uint32_t account, const Blob& xsk) {
    c.prepare("UPDATE sapling_accounts SET xsk = ? WHERE account = ?").bind_all(xsk, account).run();
}
void store_account_sapling_vk(Connection& c, std::uint32_t account, const Blob& dfvk,
                              const std::string& address) {
    c.prepare("UPDATE sapling_accounts SET xvk = ?, address = ? WHERE account = ?")
        .bind_all(dfvk, address, account)
        .run();
}
void store_account_transparent_sk(Connection& c, std::uint32_t account, const Blob& xsk) {
    c.prepare("UPDATE transparent_accounts SET xsk = ? WHERE account = ?").bind_all(xsk, account).run();
}
void store_account_transparent_vk(Connection& c, std::uint32_t account, const Blob& xvk) {
    c.prepare("UPDATE transparent_accounts SET xvk = ? WHERE account = ?").bind_all(xvk, account).run();
}
void store_account_transparent_addr(Connection& c, std::uint32_t account, std::uint32_t scope,
                                    std::uint32_t dindex, const std::optional<Blob>& sk, const Blob& pk,
                                    const std::string& address, bool uncompressed) {
    // An address already stored for (account, scope, dindex) is kept.
    c.prepare("INSERT OR IGNORE INTO transparent_address_accounts(account, scope, dindex, sk, pk, address, "
              "uncompressed) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bind_all(account, scope, dindex, sk, pk, address, uncompressed)
        .run();
}

std::optional<OrchardKeys> select_account_orchard(Connection& c, std::uint32_t account) {
    auto s = c.prepare("SELECT xsk, xvk FROM orchard_accounts WHERE account = ?");
    s.bind(1, account);
    if (!s.step())
        return std::nullopt;
    OrchardKeys keys;
    if (!s.is_null(0))
        keys.sk = checked(s.blob(0), 32, "Orchard spending key");
    keys.fvk = checked(s.blob(1), 96, "Orchard full viewing key");
    return keys;
}

std::optional<SaplingKeys> select_account_sapling(Connection& c, std::uint32_t account) {
    auto s = c.prepare("SELECT xsk, xvk, address FROM sapling_accounts WHERE account = ?");
    s.bind(1, account);
    if (!s.step())
        return std::nullopt;
    SaplingKeys keys;
    if (!s.is_null(0))
        keys.xsk = checked(s.blob(0), 169, "Sapling extended spending key");
    keys.dfvk = checked(s.blob(1), 128, "Sapling viewing key");
    keys.address = s.text(2);
    return keys;
}

TransparentKeys select_account_transparent(Connection& c, std::uint32_t account, std::uint32_t dindex) {
    auto s = c.prepare("SELECT xsk, xvk FROM transparent_accounts WHERE account = ?");
    s.bind(1, account);
    TransparentKeys keys;
    if (!s.step())
        return keys;
    if (s.is_null(0) && s.is_null(1)) {
        auto a =
            c.prepare("SELECT address FROM transparent_address_accounts WHERE account = ?1 AND dindex = ?2 "
                      "AND scope = 0");
        a.bind_all(account, dindex);
        if (a.step())
            keys.address = a.text(0);
        return keys;
    }
    if (!s.is_null(0)) {
        Blob xsk = {0x04, 0x88, 0xAD, 0xE4};
        const Blob stored = checked(s.blob(0), 74, "transparent account private key");
        xsk.insert(xsk.end(), stored.begin(), stored.end());
        keys.xsk = xsk;
    }
    if (!s.is_null(1))
        keys.xvk = checked(s.blob(1), 65, "transparent account public key");
    return keys;
}

} // namespace zenvik::db
