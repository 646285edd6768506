#include "db/schema.h"

#include "init/log.h"

#include "zcash_protocol/address.h"

#include <algorithm>
#include <charconv>

namespace zenvik::db {

const DefaultCategory kDefaultCategories[15] = {
    {"Salary", true},
    {"Investment Income/Mining", true},
    {"Rental/Property Income", true},
    {"Other Income", true},
    {"Housing & Utilities", false},
    {"Food & Groceries", false},
    {"Restaurants & Coffee", false},
    {"Transportation & Hotels", false},
    {"Health & Insurance", false},
    {"Debt & Financial Obligations", false},
    {"Education & Training", false},
    {"Entertainment & Lifestyle", false},
    {"Personal & Family Care", false},
    {"Savings & Investments", false},
    {"Other Expenses", false},
};

std::optional<std::string> get_prop(Connection& c, const std::string& key) {
    auto s = c.prepare("SELECT value FROM props WHERE key = ?");
    s.bind(1, key);
    if (!s.step())
        return std::nullopt;
    return s.text(0);
}

void put_prop(Connection& c, const std::string& key, const std::string& value) {
    c.prepare("INSERT OR REPLACE INTO props(key, value) VALUES (?, ?)").bind_all(key, value).run();
}

namespace {

// A column addition fails on a database that has the column already; that failure is expected.
void tolerant(Connection& c, const char* sql) {
    try {
        c.exec(sql);
    } catch (const SqlError&) {
    }
}

// The SQLite inside SQLCipher 3 has no table-valued pragmas: the pragma's rows are read one by one.
bool has_column(Connection& c, const char* table, const char* column) {
    auto s = c.prepare(std::string("PRAGMA table_info(") + table + ")");
    while (s.step())
        if (s.text(1) == column)
            return true;
    return false;
}

bool table_exists(Connection& c, const char* name) {
    auto s = c.prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
    s.bind(1, name);
    return s.step();
}

// The stored version, refused when it is not a 16-bit decimal number or is newer than this engine's.
void check_stored_version(Connection& c) {
    if (!table_exists(c, "props"))
        return;
    const auto stored = get_prop(c, "version");
    if (!stored)
        return;
    std::uint16_t version = 0;
    const char* begin = stored->data();
    const char* end = begin + stored->size();
    const auto res = std::from_chars(begin, end, version);
    if (stored->empty())
        throw bridge::EngineError("cannot parse integer from empty string");
    if (res.ec == std::errc::result_out_of_range)
        throw bridge::EngineError("number too large to fit in target type");
    if (res.ec != std::errc{} || res.ptr != end)
        throw bridge::EngineError("invalid digit found in string");
    if (version > kSchemaVersion)
        throw bridge::EngineError("This app version only supports up to db version " +
                                  std::to_string(kSchemaVersion));
}

} // namespace

void create_schema(Connection& c) {
    // Read before anything is written: a newer database must leave this engine untouched.
    check_stored_version(c);

    c.exec("CREATE TABLE IF NOT EXISTS props(key TEXT PRIMARY KEY, VALUE TEXT NOT NULL)");
    c.exec(
        "CREATE TABLE IF NOT EXISTS accounts(id_account INTEGER PRIMARY KEY, name TEXT NOT NULL, seed TEXT, "
        "passphrase TEXT NOT NULL DEFAULT '', seed_fingerprint BLOB, aindex INTEGER NOT NULL, "
        "dindex INTEGER NOT NULL, def_dindex INTEGER NOT NULL, icon BLOB, birth INTEGER NOT NULL, "
        "position INTEGER NOT NULL, use_internal BOOL NOT NULL, hidden BOOL NOT NULL, saved BOOL NOT NULL, "
        "enabled BOOL NOT NULL DEFAULT 1, internal BOOL NOT NULL DEFAULT 0)");
    c.exec(
        "CREATE TABLE IF NOT EXISTS transparent_accounts(account INTEGER PRIMARY KEY, xsk BLOB, xvk BLOB)");
    c.exec("CREATE TABLE IF NOT EXISTS transparent_address_accounts(id_taddress INTEGER PRIMARY KEY, "
           "account INTEGER NOT NULL, scope INTEGER NOT NULL, dindex INTEGER NOT NULL, sk BLOB, pk BLOB NOT "
           "NULL, "
           "address TEXT NOT NULL, UNIQUE (account, scope, dindex))");
    tolerant(c, "ALTER TABLE transparent_address_accounts ADD COLUMN uncompressed BOOL NOT NULL DEFAULT 0");

    c.exec("CREATE TABLE IF NOT EXISTS sapling_accounts(account INTEGER PRIMARY KEY, xsk BLOB, xvk BLOB NOT "
           "NULL)");
    tolerant(c, "ALTER TABLE sapling_accounts ADD COLUMN address BLOB NOT NULL DEFAULT('')");

    c.exec("CREATE TABLE IF NOT EXISTS orchard_accounts(account INTEGER PRIMARY KEY, xsk BLOB, xvk BLOB NOT "
           "NULL)");
    c.exec("CREATE TABLE IF NOT EXISTS sync_heights(account INTEGER, pool INTEGER NOT NULL, height INTEGER "
           "NOT NULL, "
           "PRIMARY KEY (account, pool))");
    c.exec("CREATE TABLE IF NOT EXISTS headers(height INTEGER PRIMARY KEY, hash BLOB NOT NULL, time INTEGER "
           "NOT NULL)");
    c.exec("CREATE TABLE IF NOT EXISTS notes(id_note INTEGER PRIMARY KEY, height INTEGER NOT NULL, "
           "account INTEGER NOT NULL, pool INTEGER NOT NULL, scope INTEGER, nullifier BLOB NOT NULL, "
           "tx INTEGER NOT NULL, value INTEGER NOT NULL, cmx BLOB, taddress INTEGER, position INTEGER, "
           "diversifier BLOB, rcm BLOB, rho BLOB, locked BOOL NOT NULL DEFAULT 0, id_asset INTEGER, "
           "diversifier_index INTEGER, UNIQUE(account, nullifier))");
    c.exec("CREATE TABLE IF NOT EXISTS spends(id_note INTEGER PRIMARY KEY, height INTEGER NOT NULL, "
           "account INTEGER NOT NULL, pool INTEGER NOT NULL, tx INTEGER NOT NULL, value INTEGER NOT NULL)");
    c.exec(
        "CREATE TABLE IF NOT EXISTS transactions(id_tx INTEGER PRIMARY KEY, txid BLOB NOT NULL, "
        "height INTEGER NOT NULL, account INTEGER NOT NULL, time INTEGER, details BOOL NOT NULL DEFAULT 0, "
        "tpe INTEGER, value INTEGER NOT NULL DEFAULT 0, fee INTEGER NOT NULL DEFAULT 0, UNIQUE (account, "
        "txid))");
    c.exec("CREATE TABLE IF NOT EXISTS witnesses(id_witness INTEGER PRIMARY KEY, account INTEGER NOT NULL, "
           "note INTEGER NOT NULL, height INTEGER NOT NULL, witness BLOB NOT NULL, UNIQUE (note, height))");
    c.exec("CREATE TABLE IF NOT EXISTS outputs(id_output INTEGER PRIMARY KEY, account INTEGER NOT NULL, "
           "height INTEGER NOT NULL, tx INTEGER NOT NULL, pool INTEGER NOT NULL, vout INTEGER NOT NULL, "
           "value INTEGER NOT NULL, address TEXT NOT NULL, UNIQUE (tx, pool, vout))");
    c.exec("CREATE TABLE IF NOT EXISTS memos(id_memo INTEGER PRIMARY KEY, account INTEGER NOT NULL, "
           "height INTEGER NOT NULL, tx INTEGER NOT NULL, pool INTEGER NOT NULL, vout INTEGER NOT NULL, note "
           "INTEGER, "
           "output INTEGER, memo_text TEXT, memo_bytes BLOB NOT NULL, UNIQUE (tx, pool, vout))");
    // The user's own memo names its transaction by id: the row number of `transactions` is given anew
    // when a reset's synchronisation writes the account's transactions again, to whichever comes first.
    c.exec("CREATE TABLE IF NOT EXISTS user_memos(account INTEGER NOT NULL, txid BLOB NOT NULL, "
           "user_memo TEXT NOT NULL, UNIQUE(account, txid))");
    if (has_column(c, "user_memos", "id_tx")) {
        // An older database keyed them by row number: each memo whose transaction is still stored goes
        // under that transaction's id. One whose row is gone (a reset not yet synchronised again) names no
        // transaction any more: it would attach to whichever one takes the number next, so it goes.
        in_transaction(c, [&] {
            c.exec("CREATE TABLE user_memos_by_txid(account INTEGER NOT NULL, txid BLOB NOT NULL, "
                   "user_memo TEXT NOT NULL, UNIQUE(account, txid))");
            c.exec("INSERT OR REPLACE INTO user_memos_by_txid(account, txid, user_memo) SELECT u.account, "
                   "t.txid, u.user_memo FROM user_memos u JOIN transactions t ON t.id_tx = u.id_tx AND "
                   "t.account = u.account");
            c.exec("DROP TABLE user_memos");
            c.exec("ALTER TABLE user_memos_by_txid RENAME TO user_memos");
        });
    }
    log::emit(log::Level::debug, "zenvik::db", "create_schema: user_memos table ready");

    c.exec("CREATE TABLE IF NOT EXISTS assets(id_asset INTEGER PRIMARY KEY, asset_desc_hash BLOB NOT NULL, "
           "ik BLOB NOT NULL, asset_base BLOB NOT NULL, finalized BOOL NOT NULL DEFAULT 0, "
           "first_seen_height INTEGER NOT NULL, UNIQUE (asset_desc_hash, ik), UNIQUE (asset_base))");
    tolerant(c, "ALTER TABLE notes ADD COLUMN id_asset INTEGER REFERENCES assets(id_asset)");
    tolerant(c, "ALTER TABLE notes ADD COLUMN diversifier_index INTEGER");
    tolerant(c, "ALTER TABLE assets ADD COLUMN asset_name TEXT");
    tolerant(c, "CREATE UNIQUE INDEX IF NOT EXISTS idx_assets_asset_base ON assets(asset_base)");

    c.exec("CREATE TABLE IF NOT EXISTS dkg_params(account INTEGER PRIMARY KEY, id INTEGER NOT NULL, n "
           "INTEGER NOT NULL, "
           "t INTEGER NOT NULL, seed TEXT NOT NULL, birth_height INTEGER NOT NULL, name TEXT NOT NULL "
           "DEFAULT(''))");
    c.exec("CREATE TABLE IF NOT EXISTS dkg_packages(id_dkg_package INTEGER PRIMARY KEY, account INTEGER NOT "
           "NULL, "
           "public BOOL NOT NULL, round INTEGER NOT NULL, from_id INTEGER NOT NULL, data BLOB NOT NULL, "
           "UNIQUE (account, public, round, from_id))");
    c.exec("CREATE TABLE IF NOT EXISTS dkg_addresses(account INTEGER NOT NULL, from_id INTEGER NOT NULL, "
           "address TEXT NOT NULL, PRIMARY KEY (account, from_id))");
    c.exec("CREATE TABLE IF NOT EXISTS dkg_state(account INTEGER PRIMARY KEY, spkg1 BLOB, spkg2 BLOB, "
           "key_pkg BLOB)");
    c.exec("CREATE TABLE IF NOT EXISTS dkg_peers(account INTEGER NOT NULL, round INTEGER NOT NULL, "
           "from_id INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY (account, round, from_id))");
    c.exec(
        "CREATE TABLE IF NOT EXISTS frost_signatures(id_signature INTEGER PRIMARY KEY, account INTEGER NOT "
        "NULL, "
        "sighash BLOB NOT NULL, idx INTEGER NOT NULL, nonce BLOB NOT NULL, sigpackage BLOB, randomizer BLOB, "
        "sigshare BLOB, signature BLOB, UNIQUE (account, sighash, idx))");
    c.exec("CREATE TABLE IF NOT EXISTS frost_commitments(id_nonce INTEGER PRIMARY KEY, account INTEGER NOT "
           "NULL, "
           "sighash BLOB NOT NULL, idx INTEGER NOT NULL, from_id INTEGER NOT NULL, commitment BLOB NOT NULL, "
           "sigshare BLOB, UNIQUE (account, sighash, idx, from_id))");

    tolerant(c, "ALTER TABLE accounts ADD COLUMN folder INTEGER");
    c.exec("CREATE TABLE IF NOT EXISTS folders(id_folder INTEGER PRIMARY KEY, name TEXT NOT NULL)");

    tolerant(c, "ALTER TABLE transactions ADD COLUMN category INTEGER");
    tolerant(c, "ALTER TABLE transactions ADD COLUMN price REAL");
    tolerant(c, "ALTER TABLE transactions ADD COLUMN zsa_value INTEGER NOT NULL DEFAULT 0");
    tolerant(c, "ALTER TABLE transactions ADD COLUMN asset_id INTEGER REFERENCES assets(id_asset)");

    // The defaults go only into a new table: categories the user deleted stay deleted.
    if (!table_exists(c, "categories")) {
        c.exec("CREATE TABLE IF NOT EXISTS categories(id_category INTEGER PRIMARY KEY, name TEXT NOT NULL, "
               "income BOOL NOT NULL, UNIQUE (name))");
        auto insert = c.prepare("INSERT OR REPLACE INTO categories(name, income) VALUES (?, ?)");
        for (const auto& category : kDefaultCategories) {
            insert.bind_all(category.name, category.income).run();
            insert.reset();
        }
    }

    c.exec(
        "CREATE TABLE IF NOT EXISTS pending_txs(id_pending_tx INTEGER PRIMARY KEY, account INTEGER NOT NULL, "
        "txid BLOB NOT NULL, height INTEGER NOT NULL, price REAL, category INTEGER, UNIQUE (account, txid))");
    // Notes spent by a broadcast payment, by nullifier (a transparent coin by its outpoint), until the
    // payment's expiry height: planning leaves them alone until the synchronisation sees the spend.
    c.exec("CREATE TABLE IF NOT EXISTS reserved_notes(nullifier BLOB PRIMARY KEY, txid BLOB NOT NULL, expiry "
           "INTEGER NOT NULL)");
    c.exec("CREATE TABLE IF NOT EXISTS contacts(id_contact INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, "
           "notes TEXT NOT NULL DEFAULT '')");
    c.exec("CREATE TABLE IF NOT EXISTS contact_addresses(id_address INTEGER PRIMARY KEY, "
           "contact_id INTEGER NOT NULL REFERENCES contacts(id_contact) ON DELETE CASCADE, address TEXT NOT "
           "NULL, "
           "receiver TEXT NOT NULL, pool INTEGER NOT NULL, ordinal INTEGER NOT NULL DEFAULT 0)");
    tolerant(c, "CREATE INDEX IF NOT EXISTS idx_contact_receiver ON contact_addresses(receiver, pool)");
    // A transaction's details read its notes and spends by transaction and each note's memo by note: without
    // these, every detail request scans the account's tables and a history refresh grows with their square.
    c.exec("CREATE INDEX IF NOT EXISTS idx_notes_tx ON notes(tx)");
    c.exec("CREATE INDEX IF NOT EXISTS idx_spends_tx ON spends(tx)");
    c.exec("CREATE INDEX IF NOT EXISTS idx_memos_note ON memos(note)");
    c.exec(
        "CREATE TABLE IF NOT EXISTS plugins(id TEXT PRIMARY KEY, name TEXT NOT NULL, version TEXT NOT NULL, "
        "author TEXT, description TEXT, min_app_version TEXT NOT NULL, types TEXT NOT NULL, "
        "enabled INTEGER NOT NULL DEFAULT 1, install_dir TEXT NOT NULL, script TEXT NOT NULL, "
        "manifest_json TEXT NOT NULL)");

    tolerant(c, "ALTER TABLE accounts ADD COLUMN hw INTEGER NOT NULL DEFAULT(0)");
    tolerant(c, "ALTER TABLE dkg_params ADD COLUMN name TEXT NOT NULL DEFAULT('')");
    tolerant(c, "ALTER TABLE dkg_state ADD COLUMN signing_keypair BLOB");

    // Key-generation packages of the single table move into their own tables; run at every open.
    c.exec("INSERT OR IGNORE INTO dkg_addresses(account, from_id, address) "
           "SELECT account, from_id, CAST(data AS TEXT) FROM dkg_packages WHERE round = 0 AND public = 1");
    c.exec("INSERT OR IGNORE INTO dkg_state(account) "
           "SELECT DISTINCT account FROM dkg_packages WHERE public = 0 AND round IN (1, 2, 3)");
    for (const auto& [column, round] :
         {std::pair{"spkg1", 1}, std::pair{"spkg2", 2}, std::pair{"key_pkg", 3}})
        c.exec(std::string("UPDATE dkg_state SET ") + column +
               " = (SELECT data FROM dkg_packages p WHERE p.account = dkg_state.account AND p.round = " +
               std::to_string(round) + " AND p.public = 0) WHERE " + column + " IS NULL");
    c.exec("INSERT OR IGNORE INTO dkg_peers(account, round, from_id, data) "
           "SELECT account, round, from_id, data FROM dkg_packages WHERE public = 1 AND round IN (1, 2, 3)");

    put_prop(c, "version", std::to_string(kSchemaVersion));
}

namespace {

zcash_protocol::DiversifierIndex index_of(std::uint64_t n) {
    zcash_protocol::DiversifierIndex j{};
    for (std::size_t i = 0; i < 8; ++i)
        j[i] = static_cast<std::uint8_t>(n >> (8 * i));
    return j;
}

std::optional<std::uint64_t> as_u64(const zcash_protocol::DiversifierIndex& j) {
    for (std::size_t i = 8; i < j.size(); ++i)
        if (j[i] != 0)
            return std::nullopt;
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < 8; ++i)
        n |= static_cast<std::uint64_t>(j[i]) << (8 * i);
    return n;
}

std::optional<zcash_protocol::Diversifier> diversifier_of(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() != 11)
        return std::nullopt;
    zcash_protocol::Diversifier d{};
    std::copy(bytes.begin(), bytes.end(), d.begin());
    return d;
}

} // namespace

std::optional<std::uint64_t>
resolve_sapling_diversifier_index(const zcash_protocol::SaplingDiversifiableFullViewingKey& key,
                                  std::int64_t scope, const std::vector<std::uint8_t>& diversifier) {
    const auto d = diversifier_of(diversifier);
    if (!d || !zcash_protocol::sapling_diversify_hash(*d))
        return std::nullopt;
    const auto ivk = (scope == 0 ? key : key.derive_internal()).to_ivk();
    const auto index = ivk.decrypt_diversifier(ivk.address_for_diversifier(*d));
    return index ? as_u64(*index) : std::nullopt;
}

std::optional<std::uint64_t>
resolve_orchard_diversifier_index(const zcash_protocol::OrchardFullViewingKey& key, std::int64_t scope,
                                  const std::vector<std::uint8_t>& diversifier) {
    const auto d = diversifier_of(diversifier);
    if (!d)
        return std::nullopt;
    const auto ivk =
        key.to_ivk(scope == 0 ? zcash_protocol::Scope::External : zcash_protocol::Scope::Internal);
    const auto index = ivk.decrypt_diversifier(ivk.address_for_diversifier(*d));
    return index ? as_u64(*index) : std::nullopt;
}

void migrate_sapling_addresses(const zcash_trees::Network& network, Connection& c) {
    struct Row {
        std::uint32_t account;
        std::uint32_t dindex;
        std::vector<std::uint8_t> xvk;
    };
    std::vector<Row> rows;
    {
        auto s = c.prepare("SELECT a.id_account, a.dindex, s.xvk FROM accounts a JOIN sapling_accounts s "
                           "ON a.id_account = s.account WHERE s.address = ''");
        while (s.step())
            rows.push_back({s.u32(0), s.u32(1), s.blob(2)});
    }
    auto update = c.prepare("UPDATE sapling_accounts SET address = ?2 WHERE account = ?1");
    for (const auto& row : rows) {
        std::optional<std::string> address;
        try {
            const auto key = zcash_protocol::SaplingDiversifiableFullViewingKey::from_bytes(row.xvk);
            if (const auto pa = key.to_ivk().address(index_of(row.dindex)))
                address = zcash_protocol::encode_sapling_address(*pa, network.network_type());
        } catch (const std::exception&) {
            // A key that does not decode (the placeholder of an account still being made) keeps its row as it
            // is.
        }
        if (!address) {
            log::emit(log::Level::warn, "zenvik::db", "no Sapling address for the account",
                      {log::field("account", static_cast<long long>(row.account))});
            continue;
        }
        update.bind_all(row.account, *address).run();
        update.reset();
    }
}

void backfill_diversifier_index(Connection& c) {
    if (get_prop(c, "backfilled_diversifier_index"))
        return;
    auto count = c.prepare("SELECT COUNT(*) FROM notes WHERE pool IN (1, 2) AND diversifier IS NOT NULL "
                           "AND diversifier_index IS NULL");
    count.step();
    const std::int64_t n = count.i64(0);
    if (n == 0) {
        put_prop(c, "backfilled_diversifier_index", "1");
        return;
    }
    log::emit(log::Level::debug, "zenvik::db",
              "Backfilling diversifier_index for " + std::to_string(n) + " notes");

    std::vector<std::uint32_t> accounts;
    {
        auto s =
            c.prepare("SELECT DISTINCT account FROM notes WHERE pool IN (1, 2) AND diversifier IS NOT NULL "
                      "AND diversifier_index IS NULL");
        while (s.step())
            accounts.push_back(s.u32(0));
    }
    auto update = c.prepare("UPDATE notes SET diversifier_index = ? WHERE id_note = ?");
    for (const std::uint32_t account : accounts) {
        std::optional<zcash_protocol::SaplingDiversifiableFullViewingKey> sapling;
        std::optional<zcash_protocol::OrchardFullViewingKey> orchard;
        try {
            auto s = c.prepare("SELECT xvk FROM sapling_accounts WHERE account = ?");
            s.bind(1, account);
            if (s.step())
                sapling = zcash_protocol::SaplingDiversifiableFullViewingKey::from_bytes(s.blob(0));
        } catch (const zcash_protocol::KeyError&) {
            // A key that does not decode resolves nothing: its notes keep no index.
        }
        try {
            auto s = c.prepare("SELECT xvk FROM orchard_accounts WHERE account = ?");
            s.bind(1, account);
            if (s.step())
                orchard = zcash_protocol::OrchardFullViewingKey::from_bytes(s.blob(0));
        } catch (const zcash_protocol::KeyError&) {
        }
        struct Note {
            std::int64_t id;
            std::int64_t pool;
            std::int64_t scope;
            std::vector<std::uint8_t> diversifier;
        };
        std::vector<Note> notes;
        {
            auto s = c.prepare(
                "SELECT id_note, pool, scope, diversifier FROM notes WHERE account = ? AND pool IN (1, 2) "
                "AND diversifier IS NOT NULL AND diversifier_index IS NULL");
            s.bind(1, account);
            while (s.step())
                notes.push_back({s.i64(0), s.i64(1), s.i64(2), s.blob(3)});
        }
        for (const auto& note : notes) {
            std::optional<std::uint64_t> index;
            if (note.pool == 1 && sapling)
                index = resolve_sapling_diversifier_index(*sapling, note.scope, note.diversifier);
            else if (note.pool == 2 && orchard)
                index = resolve_orchard_diversifier_index(*orchard, note.scope, note.diversifier);
            if (!index)
                continue;
            update.bind_all(static_cast<std::int64_t>(*index), note.id).run();
            update.reset();
        }
    }
    log::emit(log::Level::debug, "zenvik::db", "Backfill diversifier_index complete");
    put_prop(c, "backfilled_diversifier_index", "1");
}

void update_dindex(Connection& c, std::uint32_t account, std::uint32_t dindex, bool also_default) {
    c.prepare("UPDATE accounts SET dindex = ? WHERE id_account = ?").bind_all(dindex, account).run();
    if (also_default)
        c.prepare("UPDATE accounts SET def_dindex = ? WHERE id_account = ?").bind_all(dindex, account).run();
}

} // namespace zenvik::db
