// An account written out as its compressed document and read back in as a new account: the rows, the
// renumbering, the shared rows matched, the failures that leave the database as it was.

#include "backup/account_io.h"
#include "backup/zstd_frame.h"

#include "db/keys.h"
#include "db/schema.h"
#include "init/log.h"
#include "io/crypt.h"
#include "io/document.h"
#include "ruze/issuance.h"
#include "scratch_database.h"
#include "sqlcipher_cli.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>

using namespace zenvik::test;
namespace db = zenvik::db;
namespace io = zenvik::io;
using zcash_trees::Network;

namespace {

const std::string kSeed = "abandon ability able about above absent absorb abstract absurd abuse access "
                          "accident account accuse achieve acid acoustic acquire across act action actor "
                          "actress actual";

db::Blob bytes_of(std::uint8_t tag, std::size_t n, std::uint32_t i = 0) {
    db::Blob b(n);
    for (std::size_t k = 0; k < n; ++k)
        b[k] = static_cast<std::uint8_t>(tag + 31 * i + k);
    return b;
}

// An issued asset whose base is the one its issuer key and description hash give.
const db::Blob kAssetDesc = bytes_of(12, 32);
const db::Blob kIssuer = [] {
    auto ik = bytes_of(13, 33);
    ik[0] = 0x00;
    return ik;
}();
db::Blob asset_base() {
    const auto base =
        zenvik::ruze::asset_base_of(kIssuer, std::span<const std::uint8_t, 32>(kAssetDesc.data(), 32));
    return db::Blob(base.begin(), base.end());
}

// An account as the engine stores one: keys of the three pools, three transparent addresses (one of an
// uncompressed key), two checkpoints, 20 transactions with notes, spends, outputs and memos, user memos,
// key-generation rows; and what the database shares between accounts (a category, an asset, a folder).
std::uint32_t build_account(db::Connection& c, const std::string& name) {
    const auto account = db::store_account_metadata(c, name, db::Blob{0x89, 0x50, 0x4e, 0x47},
                                                    db::Blob(32, 0x5f), 2100000, true, false);
    c.exec("INSERT INTO folders(name) VALUES ('Cold storage')");
    c.prepare("UPDATE accounts SET seed = ?, passphrase = ?, aindex = 2, dindex = 7, def_dindex = 3, "
              "folder = (SELECT max(id_folder) FROM folders), hidden = 1, saved = 1, hw = 0 "
              "WHERE id_account = ?")
        .bind_all(kSeed, std::string("extra words"), account)
        .run();
    db::init_account_transparent(c, account, 2100000);
    db::init_account_sapling(c, Network::main(), account, 2100000);
    db::init_account_orchard(c, Network::main(), account, 2100000);
    db::store_account_transparent_sk(c, account, bytes_of(1, 78));
    db::store_account_transparent_vk(c, account, bytes_of(2, 65));
    db::store_account_sapling_sk(c, account, bytes_of(3, 169));
    db::store_account_sapling_vk(c, account, bytes_of(4, 128), "zs1imported");
    db::store_account_orchard_sk(c, account, bytes_of(5, 32));
    db::store_account_orchard_vk(c, account, bytes_of(6, 96));
    db::store_account_transparent_addr(c, account, 0, 0, bytes_of(7, 32), bytes_of(8, 33), "t1first", false);
    db::store_account_transparent_addr(c, account, 0, 1, std::nullopt, bytes_of(9, 33), "t1watched", false);
    db::store_account_transparent_addr(c, account, 1, 0, bytes_of(10, 32), bytes_of(11, 65), "t1uncompressed",
                                       true);
    db::store_synced_height(c, account, 2100500, 0);
    db::store_synced_height(c, account, 2100400, 1);

    c.exec("INSERT OR IGNORE INTO categories(name, income) VALUES ('Gifts', 1)");
    c.prepare("INSERT INTO assets(asset_desc_hash, ik, asset_base, finalized, first_seen_height) "
              "VALUES (?, ?, ?, 1, 2100100)")
        .bind_all(kAssetDesc, kIssuer, asset_base())
        .run();
    const auto asset = static_cast<std::uint32_t>(c.last_insert_rowid());
    const auto taddr = [&](const char* address) {
        auto s = c.prepare("SELECT id_taddress FROM transparent_address_accounts WHERE address = ?");
        s.bind(1, address);
        s.step();
        return s.u32(0);
    };

    std::vector<std::uint32_t> txs, notes;
    for (std::uint32_t i = 0; i < 20; ++i) {
        const std::uint32_t height = 2100100 + 10 * i;
        if (i == 3) { // no time, type, price or category
            c.prepare("INSERT INTO transactions(account, txid, height, value, fee) VALUES (?, ?, ?, ?, ?)")
                .bind_all(account, bytes_of(20, 32, i), height, static_cast<std::int64_t>(-7),
                          static_cast<std::int64_t>(1000))
                .run();
        } else {
            c.prepare(
                 "INSERT INTO transactions(account, txid, height, time, details, tpe, value, fee, price, "
                 "category) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, (SELECT id_category FROM categories WHERE "
                 "name = ?))")
                .bind_all(account, bytes_of(20, 32, i), height, 1700000000 + i, i % 2 == 0,
                          static_cast<int>(i % 4),
                          static_cast<std::int64_t>(i % 3 == 0 ? -250000 - i : 100000 * (i + 1)),
                          static_cast<std::int64_t>(10000), 31.25 + i, i % 5 == 0 ? "Gifts" : "Salary")
                .run();
        }
        const auto id_tx = static_cast<std::uint32_t>(c.last_insert_rowid());
        txs.push_back(id_tx);

        const std::uint8_t pool = static_cast<std::uint8_t>(i % 3);
        auto note = c.prepare("INSERT INTO notes(tx, height, account, pool, scope, nullifier, value, cmx, "
                              "taddress, position, diversifier, rcm, rho, locked, id_asset) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        note.bind_all(id_tx, height, account, pool, static_cast<int>(i % 2), bytes_of(30, 32, i),
                      static_cast<std::int64_t>(i == 7 ? -1 : 50000 * (i + 1)), bytes_of(31, 32, i));
        note.bind(9, pool == 0 ? std::optional(taddr(i % 2 ? "t1first" : "t1uncompressed")) : std::nullopt);
        note.bind(10, pool == 0 ? std::nullopt : std::optional<std::uint32_t>(1000 + i));
        note.bind(11, pool == 0 ? std::nullopt : std::optional(bytes_of(32, 11, i)));
        note.bind(12, pool == 0 ? std::nullopt : std::optional(bytes_of(33, 32, i)));
        note.bind(13, pool == 2 ? std::optional(bytes_of(34, 32, i)) : std::nullopt);
        note.bind(14, i == 19);
        note.bind(15, i == 4 ? std::optional(asset) : std::nullopt);
        note.run();
        const auto id_note = static_cast<std::uint32_t>(c.last_insert_rowid());
        notes.push_back(id_note);

        c.prepare("INSERT INTO outputs(tx, height, account, pool, vout, value, address) VALUES (?, ?, ?, ?, "
                  "?, ?, ?)")
            .bind_all(id_tx, height, account, 2, 1, static_cast<std::int64_t>(2000 + i),
                      "u1recipient" + std::to_string(i))
            .run();
        const auto id_output = static_cast<std::uint32_t>(c.last_insert_rowid());

        auto memo = c.prepare("INSERT INTO memos(account, height, tx, pool, vout, note, output, memo_text, "
                              "memo_bytes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        if (i % 4 == 1) { // a note's memo
            memo.bind_all(account, height, id_tx, pool, 0, id_note, db::Null{}, "thanks " + std::to_string(i),
                          bytes_of(40, 512, i))
                .run();
        } else if (i % 4 == 2) { // an output's memo, without text
            memo.bind_all(account, height, id_tx, 2, 1, db::Null{}, id_output, db::Null{},
                          bytes_of(41, 64, i))
                .run();
        } else if (i == 8) { // one memo of both a received note and an output of the same transaction
            c.prepare("UPDATE outputs SET pool = ?, vout = 0 WHERE id_output = ?")
                .bind_all(pool, id_output)
                .run();
            memo.bind_all(account, height, id_tx, pool, 0, id_note, id_output, "change back",
                          bytes_of(42, 20, i))
                .run();
        }
    }
    // Spends, one of them of a note that a later transaction received.
    const auto spend = [&](std::size_t note, std::size_t tx) {
        c.prepare("INSERT INTO spends(id_note, tx, height, account, pool, value) "
                  "SELECT id_note, ?, height + 5, account, pool, value FROM notes WHERE id_note = ?")
            .bind_all(txs[tx], notes[note])
            .run();
    };
    spend(0, 2);
    spend(5, 9);
    spend(12, 11);
    spend(7, 15);

    c.prepare("INSERT INTO user_memos(account, txid, user_memo) SELECT ?1, txid, 'rent, March' FROM "
              "transactions WHERE id_tx = ?2")
        .bind_all(account, txs[4])
        .run();
    c.prepare("INSERT INTO user_memos(account, txid, user_memo) SELECT ?1, txid, 'café \"au lait\"\t' FROM "
              "transactions WHERE id_tx = ?2")
        .bind_all(account, txs[13])
        .run();

    db::store_block_header(c, bytes_of(50, 32, 1), 2100150, 1700000500);
    db::store_block_header(c, bytes_of(50, 32, 2), 2100190, 1700000900);
    for (const auto& [note, height] : {std::pair{1, 2100150}, {2, 2100150}, {1, 2100190}, {10, 2100190}})
        c.prepare("INSERT INTO witnesses(account, note, height, witness) VALUES (?, ?, ?, ?)")
            .bind_all(account, notes[static_cast<std::size_t>(note)], height, bytes_of(51, 40, note * height))
            .run();

    c.prepare("INSERT INTO dkg_params(account, id, n, t, seed, birth_height, name) VALUES (?, 2, 3, 2, ?, "
              "2100000, "
              "'shared')")
        .bind_all(account, kSeed)
        .run();
    for (const auto& [pub, round, from] : {std::tuple{1, 1, 1}, {1, 2, 3}, {0, 1, 2}})
        c.prepare("INSERT INTO dkg_packages(account, public, round, from_id, data) VALUES (?, ?, ?, ?, ?)")
            .bind_all(account, pub, round, from,
                      bytes_of(60, 48, static_cast<std::uint32_t>(round * 7 + from)))
            .run();
    return account;
}

// Rows read with every id turned into what it stands for, so two accounts compare equal when they hold
// the same data under other numbers.
const std::map<std::string, std::string> kAccountRows = {
    {"accounts",
     "SELECT name, seed, passphrase, seed_fingerprint, aindex, dindex, def_dindex, icon, birth, "
     "(SELECT name FROM folders WHERE id_folder = a.folder), use_internal, hidden, saved, enabled, "
     "internal, hw FROM accounts a WHERE id_account = ?1"},
    {"transparent_accounts", "SELECT xsk, xvk FROM transparent_accounts WHERE account = ?1"},
    {"sapling_accounts", "SELECT xsk, xvk FROM sapling_accounts WHERE account = ?1"},
    {"orchard_accounts", "SELECT xsk, xvk FROM orchard_accounts WHERE account = ?1"},
    {"transparent_address_accounts",
     "SELECT scope, dindex, sk, pk, address, uncompressed FROM "
     "transparent_address_accounts WHERE account = ?1 ORDER BY scope, dindex"},
    {"sync_heights", "SELECT pool, height FROM sync_heights WHERE account = ?1 ORDER BY pool"},
    // A NULL time or type is carried as 0.
    {"transactions", "SELECT txid, height, coalesce(time, 0), details, coalesce(tpe, 0), value, fee, price, "
                     "(SELECT name FROM categories c WHERE c.id_category = t.category) "
                     "FROM transactions t WHERE account = ?1 ORDER BY txid"},
    {"notes",
     "SELECT t.txid, n.height, n.pool, n.scope, n.nullifier, n.value, n.cmx, "
     "(SELECT address FROM transparent_address_accounts x WHERE x.id_taddress = n.taddress), n.position, "
     "n.diversifier, n.rcm, n.rho, n.locked, (SELECT asset_base FROM assets s WHERE s.id_asset = n.id_asset) "
     "FROM notes n JOIN transactions t ON t.id_tx = n.tx WHERE n.account = ?1 ORDER BY n.nullifier"},
    {"outputs", "SELECT t.txid, o.height, o.pool, o.vout, o.value, o.address FROM outputs o "
                "JOIN transactions t ON t.id_tx = o.tx WHERE o.account = ?1 ORDER BY t.txid, o.pool, o.vout"},
    {"memos",
     "SELECT t.txid, m.height, m.pool, m.vout, (SELECT nullifier FROM notes WHERE id_note = m.note), "
     "(SELECT address FROM outputs WHERE id_output = m.output), m.memo_text, m.memo_bytes "
     "FROM memos m JOIN transactions t ON t.id_tx = m.tx WHERE m.account = ?1 ORDER BY t.txid, m.pool, "
     "m.vout"},
    {"spends",
     "SELECT (SELECT nullifier FROM notes WHERE id_note = s.id_note), t.txid, s.height, s.pool, s.value "
     "FROM spends s JOIN transactions t ON t.id_tx = s.tx WHERE s.account = ?1 ORDER BY 1"},
    {"user_memos", "SELECT t.txid, u.user_memo FROM user_memos u JOIN transactions t ON t.txid = u.txid AND "
                   "t.account = u.account WHERE u.account = ?1 ORDER BY t.txid"},
    {"witnesses",
     "SELECT (SELECT nullifier FROM notes WHERE id_note = w.note), w.height, w.witness, h.hash, h.time "
     "FROM witnesses w JOIN headers h ON h.height = w.height WHERE w.account = ?1 ORDER BY w.height, 1"},
    {"dkg_params", "SELECT id, n, t, seed, birth_height FROM dkg_params WHERE account = ?1"},
    {"dkg_packages", "SELECT public, round, from_id, data FROM dkg_packages WHERE account = ?1 "
                     "ORDER BY public, round, from_id"},
};

std::string render(const db::Statement& s, int col) {
    static const char* digits = "0123456789abcdef";
    switch (sqlite3_column_type(s.raw(), col)) {
    case SQLITE_NULL:
        return "NULL";
    case SQLITE_INTEGER:
        return "i" + std::to_string(s.i64(col));
    case SQLITE_FLOAT:
        return "r" + std::to_string(s.f64(col));
    case SQLITE_TEXT:
        return "t" + s.text(col);
    default: {
        std::string out = "b";
        for (const auto b : s.blob(col))
            out += {digits[b >> 4], digits[b & 15]};
        return out;
    }
    }
}

using Rows = std::vector<std::vector<std::string>>;
Rows query(db::Connection& c, const std::string& sql, std::optional<std::uint32_t> account = std::nullopt) {
    auto s = c.prepare(sql);
    if (account)
        s.bind(1, *account);
    Rows rows;
    while (s.step()) {
        auto& row = rows.emplace_back();
        for (int i = 0; i < sqlite3_column_count(s.raw()); ++i)
            row.push_back(render(s, i));
    }
    return rows;
}

std::map<std::string, Rows> account_rows(db::Connection& c, std::uint32_t account) {
    std::map<std::string, Rows> out;
    for (const auto& [table, sql] : kAccountRows)
        out[table] = query(c, sql, account);
    return out;
}

// Every row of every table, to show that a failed import changed nothing.
std::map<std::string, Rows> whole_database(db::Connection& c) {
    std::map<std::string, Rows> out;
    for (const auto& row : query(c, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        const std::string table = row[0].substr(1);
        out[table] = query(c, "SELECT * FROM " + table + " ORDER BY rowid");
    }
    return out;
}

// The tests' databases skip the flush to disk at each statement: what is compared is the rows, and the
// many small writes that build an account would otherwise take most of the run.
struct Database : ScratchDatabase {
    Database() { c.exec("PRAGMA synchronous = OFF"); }
};

std::uint32_t newest_account(db::Connection& c) {
    auto s = c.prepare("SELECT max(id_account) FROM accounts");
    s.step();
    return s.u32(0);
}

// The info lines the engine's log forwards while a test runs.
class LogLines {
public:
    LogLines() {
        zenvik::log::install(zenvik::log::Filter::parse("info"));
        zenvik::log::set_filter(zenvik::log::Filter::parse("info"));
        zenvik::log::set_forwarder([this](const zenvik::log::Record& r) {
            std::lock_guard lock(m_mutex);
            if (r.level == zenvik::log::Level::info)
                m_lines.push_back(r.message);
        });
    }
    ~LogLines() { zenvik::log::set_forwarder({}); }
    std::vector<std::string> take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_lines, {});
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

std::string decompressed(const std::vector<std::uint8_t>& frame) {
    const auto text = io::decompress_stream(frame);
    return std::string(text.data(), text.size());
}

std::vector<std::uint8_t> recompressed(const io::IOAccount& doc) {
    return io::compress_frame(io::write_document(doc));
}

TEST(AccountBackup, RoundTripsThroughTheEncryptedFileAsNewAccountsWithEqualRows) {
    Database source;
    const auto original = build_account(source.c, "Savings");
    const auto before = account_rows(source.c, original);
    for (const auto& [table, rows] : before)
        ASSERT_FALSE(rows.empty()) << table << " has nothing to carry over";

    LogLines log;
    const auto file = io::encrypt("correct horse", io::export_account(source.c, original));
    const auto plain = io::decrypt("correct horse", file);
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{"Exporting account " + std::to_string(original),
                                        "Exporting transparent account", "Exporting sapling account",
                                        "Exporting orchard account", "Exporting transparent addresses",
                                        "Exporting synch heights", "Exporting checkpoints",
                                        "Exporting assets", "Exporting categories", "Exporting transactions",
                                        "Exported account size: " + std::to_string(plain.size())}));

    // The target already holds an account with rows of its own, so every id of the import is a new one, and
    // a category of the same name whose income flag it keeps.
    Database target;
    const auto existing = build_account(target.c, "Existing");
    target.c.exec("UPDATE transactions SET txid = x'00' || txid");
    target.c.exec("UPDATE notes SET nullifier = x'00' || nullifier");
    target.c.exec("UPDATE categories SET income = 0 WHERE name = 'Gifts'");
    target.c.exec("INSERT INTO folders(name) VALUES ('Cold storage')"); // a second one of that name
    const auto shared = [&] {
        return std::tuple{query(target.c, "SELECT * FROM categories ORDER BY id_category"),
                          query(target.c, "SELECT * FROM assets ORDER BY id_asset"),
                          query(target.c, "SELECT * FROM headers ORDER BY height"),
                          query(target.c, "SELECT * FROM folders ORDER BY id_folder")};
    };
    const auto shared_before = shared();

    io::import_account(target.c, plain);
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{"Importing account Savings", "Importing transparent key",
                                        "Importing sapling key", "Importing orchard key",
                                        "Importing transparent addresses", "Importing sync heights",
                                        "Importing transactions", "Importing spends", "Importing user memos",
                                        "Importing checkpoints"}));
    const auto first = newest_account(target.c);
    ASSERT_NE(first, existing);
    const auto imported = account_rows(target.c, first);
    const auto& expected = before;
    EXPECT_EQ(imported, expected);
    EXPECT_EQ(shared(), shared_before) << "categories, the asset, the headers and the folder were matched";
    EXPECT_EQ(target.count("SELECT income FROM categories WHERE name = 'Gifts'"), 0);
    EXPECT_EQ(target.count("SELECT folder FROM accounts WHERE id_account = " + std::to_string(first)),
              target.count("SELECT min(id_folder) FROM folders WHERE name = 'Cold storage'"));
    EXPECT_EQ(target.count("SELECT count(*) FROM transparent_address_accounts WHERE uncompressed = 1 "
                           "AND address = 't1uncompressed' AND account = " +
                           std::to_string(first)),
              1);
    EXPECT_EQ(target.count(
                  "SELECT count(*) FROM memos WHERE note IS NOT NULL AND output IS NOT NULL AND account = " +
                  std::to_string(first)),
              1)
        << "the memo of both a note and an output is one row";
    EXPECT_EQ(query(target.c, "SELECT id_account, position FROM accounts ORDER BY id_account"),
              (Rows{{"i" + std::to_string(existing), "i2"}, {"i" + std::to_string(first), "i1"}}));

    // The same file again is a second account with rows of its own; nothing shared is duplicated.
    io::import_account(target.c, plain);
    const auto second = newest_account(target.c);
    ASSERT_NE(second, first);
    EXPECT_EQ(account_rows(target.c, second), expected);
    EXPECT_EQ(account_rows(target.c, first), expected);
    EXPECT_EQ(shared(), shared_before);
    EXPECT_EQ(query(target.c, "SELECT position FROM accounts ORDER BY id_account"),
              (Rows{{"i3"}, {"i2"}, {"i1"}}));
    EXPECT_EQ(target.count("SELECT count(DISTINCT tx) FROM notes WHERE account IN (" + std::to_string(first) +
                           "," + std::to_string(second) + ")"),
              40);

    // The seed never goes into the log.
    for (const auto& line : log.take())
        EXPECT_EQ(line.find("abandon"), std::string::npos) << line;
}

TEST(AccountBackup, ARefusedImportChangesNoTable) {
    Database source;
    const auto account = build_account(source.c, "Savings");
    const auto doc = io::read_document(decompressed(io::export_account(source.c, account)));

    const struct {
        const char* what;
        std::function<std::vector<std::uint8_t>()> data;
        std::string error;
    } cases[] = {
        {"a newer version",
         [&] {
             auto d = doc;
             d.version = 10;
             return recompressed(d);
         },
         "This backup was created by a newer app version. Please update."},
        {"a spend of a note the document does not hold",
         [&] {
             auto d = doc;
             d.transactions.back().spends.push_back(io::IOSpend{999999, 1, account, 1, 5});
             return recompressed(d);
         },
         "new_id_note not found"},
        {"a witness of a note the document does not hold",
         [&] {
             auto d = doc;
             d.blocks.back().witness.push_back(io::IOWitness{d.blocks.back().height, 999999, {{1, 2}}});
             return recompressed(d);
         },
         "note 999999"},
        {"two notes with one nullifier",
         [&] {
             auto d = doc;
             d.transactions[5].notes.push_back(d.transactions[6].notes[0]);
             d.transactions[5].notes.back().id_note = 888888;
             return recompressed(d);
         },
         "UNIQUE constraint failed: notes.account, notes.nullifier"},
        // Each id is the key its later references are renumbered by: one listed twice is refused.
        {"a transaction listed twice",
         [&] {
             auto d = doc;
             auto again = d.transactions.at(3);
             again.txid.bytes[0] ^= 1;
             again.notes.clear();
             d.transactions.push_back(again);
             return recompressed(d);
         },
         "the backup lists transaction " + std::to_string(doc.transactions.at(3).id_tx) + " twice"},
        {"a note listed twice",
         [&] {
             auto d = doc;
             auto again = d.transactions.at(6).notes.at(0);
             again.nullifier.bytes[0] ^= 1;
             d.transactions.at(5).notes.push_back(again);
             return recompressed(d);
         },
         "the backup lists note " + std::to_string(doc.transactions.at(6).notes.at(0).id_note) + " twice"},
        {"a transparent address listed twice",
         [&] {
             auto d = doc;
             auto again = d.taddrs.at(0);
             again.dindex += 1000;
             d.taddrs.push_back(again);
             return recompressed(d);
         },
         "the backup lists transparent address " + std::to_string(doc.taddrs.at(0).id_taddress) + " twice"},
        {"a category listed twice",
         [&] {
             auto d = doc;
             auto again = d.categories.at(0);
             again.name += " again";
             d.categories.push_back(again);
             return recompressed(d);
         },
         "the backup lists category " + std::to_string(doc.categories.at(0).id_category) + " twice"},
        {"an asset listed twice",
         [&] {
             auto d = doc;
             auto again = d.assets.at(0);
             again.asset_desc_hash.bytes[0] ^= 1;
             again.asset_base.bytes[0] ^= 1;
             d.assets.push_back(again);
             return recompressed(d);
         },
         "the backup lists asset " + std::to_string(doc.assets.at(0).id_asset) + " twice"},
        {"a note with a memo index but no memo bytes",
         [&] {
             auto d = doc;
             d.transactions[0].notes[0].vout = 4;
             d.transactions[0].notes[0].memo_bytes.reset();
             return recompressed(d);
         },
         "NOT NULL constraint failed: memos.memo_bytes"},
        {"an asset whose base another asset holds",
         [&] {
             auto d = doc;
             auto clash = d.assets.at(0);
             clash.id_asset = 777;
             clash.ik.bytes[0] ^= 1;
             d.assets.push_back(clash);
             return recompressed(d);
         },
         "no rows returned by a query that expected to return at least one row"},
        {"bytes that are no zstd frame",
         [] {
             return std::vector<std::uint8_t>{'{', '}', 1, 2, 3};
         },
         "zstd"},
        {"a cut frame",
         [&] {
             auto d = recompressed(doc);
             d.resize(d.size() / 2);
             return d;
         },
         "zstd"},
        {"text that is not UTF-8", [] { return io::compress_frame("{\"name\":\"\xff\"}"); }, "UTF-8"},
        {"text that is no document", [] { return io::compress_frame("{\"version\":9}"); }, "missing field"},
    };
    for (const auto& c : cases) {
        Database target;
        build_account(target.c, "Existing");
        const auto before = whole_database(target.c);
        const auto data = c.data();
        try {
            io::import_account(target.c, data);
            ADD_FAILURE() << c.what << ": imported";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_EQ(whole_database(target.c), before) << c.what;
        // The connection is usable again: nothing of the transaction is left open.
        EXPECT_NO_THROW(target.c.exec("BEGIN IMMEDIATE; ROLLBACK")) << c.what;
    }

    // An older version, as much as the current one, imports.
    Database target;
    auto older = doc;
    older.version = 1;
    io::import_account(target.c, recompressed(older));
    EXPECT_EQ(target.count("SELECT count(*) FROM accounts"), 1);
}

// A row known only by its asset base (its notes were stored before the asset's issuance was seen) has an
// empty issuer key and its base in place of the description hash. On either side of an import it matches the
// other side's row of that base; a real row completes it.
TEST(AccountBackup, AnAssetKnownOnlyByItsBaseMatchesTheRowOfThatBase) {
    const auto make_placeholder = [](db::Connection& c) {
        c.exec("UPDATE assets SET asset_desc_hash = asset_base, ik = zeroblob(0), finalized = 0");
    };
    const auto assets = [](db::Connection& c) { return query(c, "SELECT * FROM assets ORDER BY id_asset"); };
    const auto asset_of_notes = [](db::Connection& c, std::uint32_t account) {
        return query(
            c, "SELECT DISTINCT s.asset_base, s.ik FROM notes n JOIN assets s ON s.id_asset = n.id_asset "
               "WHERE n.account = " +
                   std::to_string(account));
    };
    for (const bool placeholder_in_backup : {true, false}) {
        SCOPED_TRACE(placeholder_in_backup ? "the backup's row is known by its base"
                                           : "the database's row is known by its base");
        Database source;
        const auto account = build_account(source.c, "Savings");
        Database target;
        const auto existing = build_account(target.c, "Existing");
        target.c.exec("UPDATE transactions SET txid = x'00' || txid");
        target.c.exec("UPDATE notes SET nullifier = x'00' || nullifier");
        make_placeholder(placeholder_in_backup ? source.c : target.c);
        const auto real = assets(placeholder_in_backup ? target.c : source.c);

        io::import_account(target.c, io::export_account(source.c, account));
        const auto imported = newest_account(target.c);
        ASSERT_NE(imported, existing);
        // One row of the base, carrying the real issuer key, which both accounts' notes refer to.
        EXPECT_EQ(assets(target.c), real);
        EXPECT_EQ(asset_of_notes(target.c, imported), asset_of_notes(target.c, existing));
        EXPECT_EQ(asset_of_notes(target.c, imported).size(), 1u);
    }

    // A real row completes the placeholder only with the issuer key and description hash that give its base.
    Database source;
    const auto account = build_account(source.c, "Savings");
    const auto doc = io::read_document(decompressed(io::export_account(source.c, account)));
    const struct {
        const char* what;
        std::function<void(io::IOAsset&)> change;
    } cases[] = {
        {"an issuer key of another asset", [](io::IOAsset& a) { a.ik.bytes[7] ^= 1; }},
        {"a description hash of another asset", [](io::IOAsset& a) { a.asset_desc_hash.bytes[0] ^= 1; }},
        {"an issuer key without its scheme byte, though hashing to the base",
         [](io::IOAsset& a) {
             a.ik.bytes.erase(a.ik.bytes.begin());
             const auto base = zenvik::ruze::asset_base_of(
                 a.ik.bytes, std::span<const std::uint8_t, 32>(a.asset_desc_hash.bytes.data(), 32));
             a.asset_base.bytes.assign(base.begin(), base.end());
         }},
    };
    for (const auto& c : cases) {
        auto d = doc;
        c.change(d.assets.at(0));
        Database target;
        build_account(target.c, "Existing");
        target.c.exec("UPDATE transactions SET txid = CAST(x'00' || txid AS BLOB)");
        target.c.exec("UPDATE notes SET nullifier = CAST(x'00' || nullifier AS BLOB)");
        target.c.prepare("UPDATE assets SET asset_base = ?").bind_all(d.assets.at(0).asset_base.bytes).run();
        make_placeholder(target.c);
        const auto before = whole_database(target.c);
        EXPECT_THROW(io::import_account(target.c, recompressed(d)), db::NoRows) << c.what;
        EXPECT_EQ(whole_database(target.c), before) << c.what;
    }
}

// A small file must not expand without bound: the decoder stops at its limit, whatever the frame declares.
TEST(AccountBackup, AFrameThatExpandsPastTheLimitIsRefused) {
    const std::string text(200000, 'x');
    const auto frame = io::compress_frame(text);
    ASSERT_LT(frame.size(), 1000u);
    EXPECT_EQ(io::decompress_stream(frame, text.size()).size(), text.size());
    try {
        io::decompress_stream(frame, text.size() - 1);
        ADD_FAILURE() << "a text over the limit was decoded";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("longer than 199999 bytes"), std::string::npos) << e.what();
    }
}

TEST(AccountBackup, TheExportIsOneZstdFrameOfTheCompactDocumentThatTheZstdProgramReads) {
    Database source;
    const auto account = build_account(source.c, "Savings");
    const auto frame = io::export_account(source.c, account);
    EXPECT_EQ(ZSTD_findFrameCompressedSize(frame.data(), frame.size()), frame.size());

    TempDir dir;
    {
        std::ofstream out(dir.file("account.zst"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    }
    const std::string command = "zstd -d -q -c " + shell_quote(dir.file("account.zst")) + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe))
        text.append(buf.data(), n);
    ASSERT_EQ(::pclose(pipe), 0) << text;

    EXPECT_EQ(ZSTD_getFrameContentSize(frame.data(), frame.size()), text.size());
    ASSERT_EQ(
        text.rfind("{\"version\":9,\"id_account\":" + std::to_string(account) + ",\"name\":\"Savings\"", 0),
        0u)
        << text.substr(0, 80);
    EXPECT_EQ(text.find_first_of("\n\r\t"), std::string::npos);
    const auto doc = io::read_document(text);
    EXPECT_EQ(std::string_view(io::write_document(doc)), text) << "compact and in the writer's exact form";
}

TEST(AccountBackup, TheDocumentCarriesWhatTheRowsHold) {
    Database d;
    const auto account =
        db::store_account_metadata(d.c, "Plain", std::nullopt, std::nullopt, 100, false, false);
    db::init_account_transparent(d.c, account, 100); // a key row without a viewing key
    d.c.prepare("INSERT INTO transactions(account, txid, height, value, fee) VALUES (?, x'aa', 120, 5, 0)")
        .bind_all(account)
        .run();
    const auto tx = static_cast<std::uint32_t>(d.c.last_insert_rowid());
    d.c.prepare(
           "INSERT INTO notes(tx, height, account, pool, nullifier, value) VALUES (?, 120, ?, 1, x'01', 5)")
        .bind_all(tx, account)
        .run();
    const auto first_note = static_cast<std::uint32_t>(d.c.last_insert_rowid());
    d.c.prepare(
           "INSERT INTO notes(tx, height, account, pool, nullifier, value) VALUES (?, 120, ?, 1, x'02', 6)")
        .bind_all(tx, account)
        .run();
    const auto second_note = static_cast<std::uint32_t>(d.c.last_insert_rowid());
    d.c.prepare("INSERT INTO outputs(tx, height, account, pool, vout, value, address) VALUES (?, 120, ?, 1, "
                "3, 9, 'zs1o')")
        .bind_all(tx, account)
        .run();
    // Witnesses at 100, 100 and 50: two checkpoints, the lower first.
    for (const auto& [note, height] : {std::pair{first_note, 100}, {second_note, 100}, {first_note, 50}}) {
        d.c.prepare("INSERT OR IGNORE INTO headers(height, hash, time) VALUES (?, x'bb', 7)")
            .bind_all(height)
            .run();
        d.c.prepare("INSERT INTO witnesses(account, note, height, witness) VALUES (?, ?, ?, x'cc')")
            .bind_all(account, note, height)
            .run();
    }
    auto other = db::store_account_metadata(d.c, "Other", std::nullopt, std::nullopt, 100, false, false);

    auto doc = io::read_document(decompressed(io::export_account(d.c, account)));
    EXPECT_EQ(doc.version, 9);
    EXPECT_EQ(doc.folder, "");
    EXPECT_FALSE(doc.seed || doc.seed_fingerprint || doc.icon || doc.skeys || doc.okeys || doc.dkg_params);
    ASSERT_TRUE(doc.tkeys);
    EXPECT_FALSE(doc.tkeys->xsk);
    EXPECT_TRUE(doc.tkeys->xvk.bytes.empty());
    EXPECT_EQ(doc.sync_heights, (std::vector<io::SyncHeight>{{0, 100, 0}}));
    ASSERT_EQ(doc.blocks.size(), 2u);
    EXPECT_EQ(doc.blocks[0].height, 50u);
    EXPECT_EQ(doc.blocks[1].height, 100u);
    EXPECT_EQ(doc.blocks[1].witness.size(), 2u);
    for (const auto& block : doc.blocks)
        for (const auto& w : block.witness)
            EXPECT_EQ(w.height, block.height);
    ASSERT_EQ(doc.transactions.size(), 1u);
    const auto& t = doc.transactions[0];
    EXPECT_EQ(t.time, 0u);
    EXPECT_EQ(t.tpe, 0);
    EXPECT_FALSE(t.price || t.category);
    ASSERT_EQ(t.notes.size(), 2u);
    EXPECT_FALSE(t.notes[0].vout || t.notes[0].memo_text || t.notes[0].memo_bytes);
    ASSERT_EQ(t.outputs.size(), 1u);
    EXPECT_EQ(t.outputs[0].vout, 3u);
    EXPECT_FALSE(t.outputs[0].memo_text || t.outputs[0].memo_bytes);
    EXPECT_EQ(doc.categories.size(), 15u);

    const auto other_doc = io::read_document(decompressed(io::export_account(d.c, other)));
    EXPECT_EQ(other_doc.categories, doc.categories);
    EXPECT_EQ(other_doc.assets, doc.assets);
    EXPECT_TRUE(other_doc.blocks.empty());

    // An account that is not there, and a checkpoint whose header is gone, give no bytes.
    EXPECT_THROW(io::export_account(d.c, 4242), db::NoRows);
    d.c.exec("DELETE FROM headers WHERE height = 50");
    EXPECT_THROW(io::export_account(d.c, account), db::NoRows);

    // A header already stored at a checkpoint's height stays as it is; the witnesses still come in.
    d.c.exec("INSERT INTO headers(height, hash, time) VALUES (50, x'bb', 7)");
    const auto plain = io::export_account(d.c, account);
    Database target;
    target.c.exec("INSERT INTO headers(height, hash, time) VALUES (100, x'dd', 8)");
    io::import_account(target.c, plain);
    EXPECT_EQ(query(target.c, "SELECT height, hash, time FROM headers ORDER BY height"),
              (Rows{{"i50", "bbb", "i7"}, {"i100", "bdd", "i8"}}));
    EXPECT_EQ(target.count("SELECT count(*) FROM witnesses"), 3);
    EXPECT_EQ(target.count("SELECT count(*) FROM memos"), 0) << "neither the note nor the output has a memo";

    // An account with no history imports as its row alone, in no folder.
    io::import_account(target.c, io::export_account(d.c, other));
    EXPECT_EQ(query(target.c, "SELECT name, folder, position FROM accounts ORDER BY id_account"),
              (Rows{{"tPlain", "NULL", "i2"}, {"tOther", "NULL", "i1"}}));
    EXPECT_EQ(target.count("SELECT count(*) FROM transparent_accounts"), 1);
}

} // namespace
