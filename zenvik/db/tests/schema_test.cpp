// The schema of a new database, its upgrades and the version check, read back by Debian's sqlcipher.

#include "bridge_ops.h"
#include "coin/coin.h"
#include "db/schema.h"
#include "sqlcipher_cli.h"
#include "temp_dir.h"
#include "zcash_protocol/address.h"

#include <gtest/gtest.h>

using namespace zenvik::test;
using namespace zenvik::wire;
namespace api = zenvik::api;
namespace db = zenvik::db;

namespace {

std::string expected_categories() {
    std::string out;
    int id = 1;
    for (const auto& c : db::kDefaultCategories)
        out += std::to_string(id++) + "|" + c.name + "|" + (c.income ? "1" : "0") + "\n";
    return out;
}

// The column names of a table, comma-separated, as the sqlcipher program reports them.
std::string columns(const std::string& path, const std::string& table, const std::string& key) {
    const std::string out = sqlcipher(path, "PRAGMA table_info(" + table + ");", key).output;
    std::string names;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        const std::size_t a = line.find('|');
        const std::size_t b = line.find('|', a + 1);
        names += (names.empty() ? "" : ",") + line.substr(a + 1, b - a - 1);
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return names;
}

Coin open_keyed(const std::string& path) {
    return api::coin::coin_open_database(api::coin::coin_new(std::nullopt), path, std::string("k3y"));
}

db::Connection plain(const std::string& path) {
    db::OpenOptions o;
    o.filename = path;
    return db::Connection(o);
}

TEST(EngineSchema, ANewDatabaseHasEveryTableTheDefaultsAndVersionTen) {
    const TempDir dir;
    const std::string path = dir.file("zec.regtest.v2.db");
    open_keyed(path);

    const auto tables = sqlcipher(path, "SELECT count(*) FROM sqlite_master WHERE type='table';", "k3y");
    EXPECT_EQ(tables.output, "30\n");
    const auto indexes = sqlcipher(
        path, "SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_%' ORDER BY name;",
        "k3y");
    EXPECT_EQ(indexes.output,
              "idx_assets_asset_base\nidx_contact_receiver\nidx_memos_note\nidx_notes_tx\nidx_spends_tx\n");
    EXPECT_EQ(sqlcipher(path, "SELECT value FROM props WHERE key='version';", "k3y").output, "10\n");
    EXPECT_EQ(sqlcipher(path, "SELECT * FROM categories ORDER BY id_category;", "k3y").output,
              expected_categories());
    EXPECT_EQ(columns(path, "accounts", "k3y"),
              "id_account,name,seed,passphrase,seed_fingerprint,aindex,dindex,def_dindex,icon,birth,position,"
              "use_internal,hidden,saved,enabled,internal,folder,hw");
    EXPECT_EQ(columns(path, "transactions", "k3y"),
              "id_tx,txid,height,account,time,details,tpe,value,fee,category,price,zsa_value,asset_id");

    const auto without_key = sqlcipher(path, "SELECT count(*) FROM sqlite_master;");
    EXPECT_NE(without_key.output.find("file is encrypted or is not a database"), std::string::npos)
        << without_key.output;
}

TEST(EngineSchema, ReopeningChangesNothingAndDeletedCategoriesStayDeleted) {
    const TempDir dir;
    const std::string path = dir.file("zec.v2.db");
    Coin c = open_keyed(path);
    {
        auto conn = zenvik::coin::get_connection(c);
        conn->exec("DELETE FROM categories");
        conn->exec("UPDATE props SET value = '0' WHERE key = 'version'");
    }
    c = open_keyed(path);
    auto conn = zenvik::coin::get_connection(c);
    EXPECT_EQ(db::get_prop(*conn, "version"), "10");
    auto n = conn->prepare("SELECT count(*) FROM categories");
    n.step();
    EXPECT_EQ(n.i64(0), 0);
}

TEST(EngineSchema, TheStoredVersionIsCheckedBeforeAnythingIsWritten) {
    const TempDir dir;
    const struct {
        const char* stored;
        const char* error; // nullptr: accepted
    } cases[] = {
        {"10", nullptr},
        {"9", nullptr},
        {"0", nullptr},
        {"11", "This app version only supports up to db version 10"},
        {"65535", "This app version only supports up to db version 10"},
        {"65536", "number too large to fit in target type"},
        {"-1", "invalid digit found in string"},
        {"abc", "invalid digit found in string"},
        {"", "cannot parse integer from empty string"},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string path = dir.file("v" + std::to_string(i++) + ".db");
        {
            // A database of that version holding only its properties.
            auto conn = plain(path);
            conn.exec("CREATE TABLE props(key TEXT PRIMARY KEY, VALUE TEXT NOT NULL)");
            conn.prepare("INSERT INTO props(key, value) VALUES ('version', ?)")
                .bind_all(std::string(c.stored))
                .run();
        }
        const auto before = file_bytes(path);
        try {
            const Coin bound = api::coin::coin_open_database(Coin{}, path, std::nullopt);
            EXPECT_EQ(c.error, nullptr) << c.stored << " was accepted";
            auto conn = zenvik::coin::get_connection(bound);
            EXPECT_EQ(db::get_prop(*conn, "version"), "10") << c.stored;
        } catch (const zenvik::bridge::EngineError& e) {
            ASSERT_NE(c.error, nullptr) << c.stored << ": " << e.what();
            EXPECT_EQ(std::string(e.what()), c.error) << c.stored;
            EXPECT_EQ(file_bytes(path), before) << c.stored << ": the refused file is unchanged";
            EXPECT_EQ(sqlcipher(path, "SELECT count(*) FROM sqlite_master WHERE type='table';").output,
                      "1\n");
        }
    }
}

TEST(EngineSchema, AnOlderDatabaseGainsTheAddedColumns) {
    const TempDir dir;
    const std::string path = dir.file("old.db");
    {
        auto conn = plain(path);
        conn.exec("CREATE TABLE accounts(id_account INTEGER PRIMARY KEY, name TEXT NOT NULL, seed TEXT, "
                  "passphrase TEXT NOT NULL DEFAULT '', seed_fingerprint BLOB, aindex INTEGER NOT NULL, "
                  "dindex INTEGER NOT NULL, def_dindex INTEGER NOT NULL, icon BLOB, birth INTEGER NOT NULL, "
                  "position INTEGER NOT NULL, use_internal BOOL NOT NULL, hidden BOOL NOT NULL, saved BOOL "
                  "NOT NULL, "
                  "enabled BOOL NOT NULL DEFAULT TRUE, internal BOOL NOT NULL DEFAULT FALSE)");
        conn.exec("INSERT INTO accounts(name, aindex, dindex, def_dindex, birth, position, use_internal, "
                  "hidden, saved) "
                  "VALUES ('a', 0, 3, 3, 1, 1, 1, 0, 0)");
        conn.exec(
            "CREATE TABLE dkg_packages(id_dkg_package INTEGER PRIMARY KEY, account INTEGER NOT NULL, "
            "public BOOL NOT NULL, round INTEGER NOT NULL, from_id INTEGER NOT NULL, data BLOB NOT NULL, "
            "UNIQUE (account, public, round, from_id))");
        conn.exec("INSERT INTO dkg_packages(account, public, round, from_id, data) VALUES "
                  "(1, 1, 0, 2, CAST('u1peer' AS BLOB)), (1, 0, 1, 1, x'01'), (1, 0, 2, 1, x'02'), "
                  "(1, 0, 3, 1, x'03'), (1, 1, 1, 2, x'11')");
    }
    for (int open = 0; open < 2; ++open) // the copies are idempotent
        api::coin::coin_open_database(Coin{}, path, std::nullopt);
    EXPECT_EQ(sqlcipher(path, "SELECT hw, folder IS NULL FROM accounts;").output, "0|1\n");
    EXPECT_EQ(sqlcipher(path, "SELECT account, from_id, address FROM dkg_addresses;").output, "1|2|u1peer\n");
    EXPECT_EQ(sqlcipher(path, "SELECT account, hex(spkg1), hex(spkg2), hex(key_pkg) FROM dkg_state;").output,
              "1|01|02|03\n");
    EXPECT_EQ(sqlcipher(path, "SELECT account, round, from_id, hex(data) FROM dkg_peers;").output,
              "1|1|2|11\n");
}

// An older database keyed the user's memos by the transaction's row number, which a reset gives anew: each
// memo moves under the id of the transaction stored under its number, and one whose number names no
// transaction any more goes rather than attach to whichever takes the number next.
TEST(EngineSchema, AnOlderDatabasesUserMemosMoveUnderTheirTransactionsIds) {
    const TempDir dir;
    const std::string path = dir.file("old.db");
    {
        auto conn = plain(path);
        conn.exec("CREATE TABLE props(key TEXT PRIMARY KEY, VALUE TEXT NOT NULL)");
        conn.exec("INSERT INTO props VALUES ('version', '9')");
        conn.exec(
            "CREATE TABLE transactions(id_tx INTEGER PRIMARY KEY, txid BLOB NOT NULL, height INTEGER NOT "
            "NULL, account INTEGER NOT NULL, time INTEGER, details BOOL NOT NULL DEFAULT 0, tpe INTEGER, "
            "value INTEGER NOT NULL DEFAULT 0, fee INTEGER NOT NULL DEFAULT 0, UNIQUE (account, txid))");
        conn.exec("INSERT INTO transactions(id_tx, txid, height, account) VALUES (1, x'aa', 10, 1), "
                  "(2, x'bb', 11, 2)");
        conn.exec(
            "CREATE TABLE user_memos(account INTEGER NOT NULL, id_tx INTEGER NOT NULL, user_memo TEXT NOT "
            "NULL, UNIQUE(account, id_tx))");
        // The first account's memos under numbers 2 and 7 name another account's transaction and none.
        conn.exec("INSERT INTO user_memos VALUES (1, 1, 'rent'), (2, 2, 'lunch'), (1, 2, 'gone'), "
                  "(1, 7, 'gone too')");
    }
    for (int open = 0; open < 2; ++open) // a second open finds nothing to move
        api::coin::coin_open_database(Coin{}, path, std::nullopt);
    EXPECT_EQ(columns(path, "user_memos", ""), "account,txid,user_memo");
    EXPECT_EQ(
        sqlcipher(path, "SELECT account, hex(txid), user_memo FROM user_memos ORDER BY account;").output,
        "1|AA|rent\n2|BB|lunch\n");
    EXPECT_EQ(sqlcipher(path, "SELECT value FROM props WHERE key = 'version';").output, "10\n");
}

TEST(EngineSchema, TheBackfillRunsOnceAndOnlyWhenNotesNeedIt) {
    const TempDir dir;
    const std::string path = dir.file("b.db");
    Coin c = api::coin::coin_open_database(Coin{}, path, std::nullopt);
    {
        auto conn = zenvik::coin::get_connection(c);
        EXPECT_EQ(db::get_prop(*conn, "backfilled_diversifier_index"), "1") << "no notes: written at once";
        conn->exec("DELETE FROM props WHERE key = 'backfilled_diversifier_index'");
        conn->exec("INSERT INTO notes(height, account, pool, scope, nullifier, tx, value, diversifier) "
                   "VALUES (1, 1, 1, 0, x'00', 1, 5, x'0102030405060708090a')");
    }
    c = api::coin::coin_open_database(Coin{}, path, std::nullopt);
    auto conn = zenvik::coin::get_connection(c);
    EXPECT_EQ(db::get_prop(*conn, "backfilled_diversifier_index"), "1")
        << "notes whose index cannot be found keep none, and the backfill does not run again";
    auto s = conn->prepare("SELECT diversifier_index FROM notes");
    ASSERT_TRUE(s.step());
    EXPECT_TRUE(s.is_null(0)) << "a 10-byte diversifier keeps no index";
}

TEST(EngineSchema, OpeningFillsSaplingAddressesAndTheDiversifierIndicesOfNotes) {
    namespace zp = zcash_protocol;
    const TempDir dir;
    const std::string path = dir.file("keys.db");
    std::vector<std::uint8_t> seed(32);
    for (std::size_t i = 0; i < seed.size(); ++i)
        seed[i] = static_cast<std::uint8_t>(i);
    const auto sapling = zp::SaplingExtendedSpendingKey::master(seed).to_dfvk();
    const auto [first, first_address] = sapling.default_address();
    std::uint32_t dindex = 0;
    for (std::size_t i = 0; i < 4; ++i)
        dindex |= static_cast<std::uint32_t>(first[i]) << (8 * i);
    const auto internal = sapling.derive_internal().to_ivk().find_address(first);
    ASSERT_TRUE(internal.has_value());
    const auto orchard = zp::OrchardExtendedSpendingKey::master(seed).to_full_viewing_key();
    zp::DiversifierIndex five{};
    five[0] = 5;
    const auto orchard_change = orchard.address(five, zp::Scope::Internal);
    auto blob = [](const auto& a) { return std::vector<std::uint8_t>(a.begin(), a.end()); };

    {
        Coin c = api::coin::coin_open_database(Coin{}, path, std::nullopt);
        auto conn = zenvik::coin::get_connection(c);
        conn->prepare("INSERT INTO accounts(id_account, name, aindex, dindex, def_dindex, birth, position, "
                      "use_internal, hidden, saved) VALUES (1, 'a', 0, ?, ?, 1, 1, 1, 0, 0)")
            .bind_all(dindex, dindex)
            .run();
        conn->prepare("INSERT INTO sapling_accounts(account, xvk) VALUES (1, ?)")
            .bind_all(blob(sapling.to_bytes()))
            .run();
        conn->prepare("INSERT INTO orchard_accounts(account, xvk) VALUES (1, ?)")
            .bind_all(blob(orchard.to_bytes()))
            .run();
        auto note =
            conn->prepare("INSERT INTO notes(id_note, height, account, pool, scope, nullifier, tx, value, "
                          "diversifier) VALUES (?, 1, 1, ?, ?, ?, 1, 5, ?)");
        const struct {
            int id, pool, scope;
            std::vector<std::uint8_t> d;
        } notes[] = {
            {1, 1, 0, blob(first_address.d)},
            {2, 1, 1, blob(internal->second.d)},
            {3, 2, 1, blob(orchard_change.d)},
            {4, 2, 0, std::vector<std::uint8_t>(12, 1)},
        };
        for (const auto& n : notes) {
            note.bind_all(n.id, n.pool, n.scope, std::vector<std::uint8_t>{static_cast<std::uint8_t>(n.id)},
                          n.d)
                .run();
            note.reset();
        }
        conn->exec("DELETE FROM props WHERE key = 'backfilled_diversifier_index'");
    }
    Coin c = api::coin::coin_open_database(Coin{}, path, std::nullopt);
    auto conn = zenvik::coin::get_connection(c);
    auto address = conn->prepare("SELECT address FROM sapling_accounts WHERE account = 1");
    ASSERT_TRUE(address.step());
    EXPECT_EQ(address.text(0), zp::encode_sapling_address(first_address, zp::NetworkType::Main));
    auto indices = conn->prepare("SELECT diversifier_index FROM notes ORDER BY id_note");
    std::vector<std::optional<std::int64_t>> got;
    while (indices.step())
        got.push_back(indices.opt_i64(0));
    const auto first_index = static_cast<std::int64_t>(dindex);
    std::int64_t internal_index = 0;
    for (std::size_t i = 0; i < 8; ++i)
        internal_index |= static_cast<std::int64_t>(internal->first[i]) << (8 * i);
    EXPECT_EQ(got, (std::vector<std::optional<std::int64_t>>{first_index, internal_index, 5, std::nullopt}));
    EXPECT_EQ(db::get_prop(*conn, "backfilled_diversifier_index"), "1");
}

TEST(EngineSchema, UpdatingTheDiversifierIndexTouchesTheDefaultOnlyWhenAsked) {
    const TempDir dir;
    Coin c = api::coin::coin_open_database(Coin{}, dir.file("d.db"), std::nullopt);
    auto conn = zenvik::coin::get_connection(c);
    conn->exec(
        "INSERT INTO accounts(id_account, name, aindex, dindex, def_dindex, birth, position, use_internal, "
        "hidden, saved) VALUES (1, 'a', 0, 0, 0, 1, 1, 1, 0, 0)");
    db::update_dindex(*conn, 1, 5, false);
    auto s = conn->prepare("SELECT dindex, def_dindex FROM accounts");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.i64(0), 5);
    EXPECT_EQ(s.i64(1), 0);
    db::update_dindex(*conn, 1, 6, true);
    s.reset();
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.i64(0), 6);
    EXPECT_EQ(s.i64(1), 6);
}

} // namespace
