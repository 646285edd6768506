// The details of each of 2,000 transactions (notes, spends, outputs with their contacts, memos and the user
// memo, read into the record) against running the six bare statements per transaction and stepping through
// their rows without building anything.
#include "account/notes.h"
#include "db/schema.h"
#include "temp_dir.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

namespace db = zenvik::db;

constexpr std::uint32_t kTransactions = 2000;

struct Database {
    zenvik::test::TempDir dir;
    db::Connection c{[&] {
        db::OpenOptions o;
        o.filename = dir.file("bench.db");
        return o;
    }()};
    std::uint32_t account = 1;
    Database() {
        db::create_schema(c);
        c.exec("INSERT INTO accounts(id_account, name, aindex, dindex, def_dindex, birth, position, "
               "use_internal, "
               "hidden, saved) VALUES (1, 'bench', 0, 0, 0, 1, 1, 1, 0, 0)");
        // An address book of 200 contacts with two receivers each, some shared.
        for (int k = 0; k < 200; ++k) {
            c.prepare("INSERT INTO contacts(name) VALUES (?)").bind_all("contact " + std::to_string(k)).run();
            const auto id = c.last_insert_rowid();
            for (int r = 0; r < 2; ++r) {
                const auto address = "zs1receiver" + std::to_string((k + r * 7) % 300);
                c.prepare(
                     "INSERT INTO contact_addresses(contact_id, address, receiver, pool) VALUES (?, ?, ?, 1)")
                    .bind_all(id, address, address)
                    .run();
            }
        }
        c.exec("BEGIN");
        for (std::uint32_t t = 1; t <= kTransactions; ++t) {
            c.prepare(
                 "INSERT INTO transactions(id_tx, txid, height, account, time, value, fee, price, category) "
                 "VALUES (?1, randomblob(32), ?1, 1, ?1, -1000, -10, 31.5, 6)")
                .bind_all(t)
                .run();
            for (int n = 0; n < 2; ++n) {
                c.prepare("INSERT INTO notes(height, account, pool, scope, nullifier, tx, value, "
                          "diversifier) VALUES "
                          "(?1, 1, 1, 0, randomblob(32), ?1, 500, randomblob(11))")
                    .bind_all(t)
                    .run();
                const auto note = c.last_insert_rowid();
                if (n == 0)
                    c.prepare(
                         "INSERT INTO memos(account, height, tx, pool, vout, note, memo_text, memo_bytes) "
                         "VALUES (1, ?1, ?1, 1, 0, ?2, 'thanks', randomblob(512))")
                        .bind_all(t, note)
                        .run();
                if (t > 1 && n == 1)
                    c.prepare("INSERT INTO spends(id_note, height, account, pool, tx, value) VALUES (?1, ?2, "
                              "1, 1, "
                              "?2, -500)")
                        .bind_all(note - 2, t)
                        .run();
            }
            for (std::uint32_t o = 0; o < 2; ++o)
                c.prepare("INSERT INTO outputs(account, height, tx, pool, vout, value, address) VALUES (1, "
                          "?1, ?1, 1, "
                          "?2, 400, ?3)")
                    .bind_all(t, o, "zs1receiver" + std::to_string((t + o) % 400))
                    .run();
            if (t % 3 == 0)
                c.prepare("INSERT INTO user_memos(account, txid, user_memo) SELECT 1, txid, 'rent' FROM transactions "
                          "WHERE id_tx = ?1")
                    .bind_all(t)
                    .run();
        }
        c.exec("COMMIT");
    }
};

void BM_GetTxDetailsOf2000Transactions(benchmark::State& state) {
    Database d;
    std::size_t outputs = 0;
    for (auto _ : state) {
        outputs = 0;
        for (std::uint32_t t = 1; t <= kTransactions; ++t) {
            const auto details = zenvik::account::get_tx_details(d.c, d.account, t);
            outputs += details.outputs.size();
            benchmark::DoNotOptimize(details.notes.data());
        }
    }
    state.counters["outputs"] = static_cast<double>(outputs);
}
BENCHMARK(BM_GetTxDetailsOf2000Transactions)->Unit(benchmark::kMillisecond);

// The six statements as they stand on their own: the plain joins, every column touched, no record made.
void BM_SixBareStatementsOf2000Transactions(benchmark::State& state) {
    Database d;
    static const char* const statements[] = {
        "SELECT txid, height, time, price, category FROM transactions WHERE account = ?1 AND id_tx = ?2",
        "SELECT n.id_note, n.pool, n.height, n.tx, n.scope, n.diversifier, n.value, n.locked, m.memo_text, "
        "n.id_asset, a.asset_name, a.asset_desc_hash FROM notes n LEFT JOIN memos m ON m.note = n.id_note "
        "LEFT JOIN assets a ON a.id_asset = n.id_asset WHERE n.account = ?1 AND n.tx = ?2",
        "SELECT o.id_output, o.pool, o.height, o.value, o.address, k.name FROM outputs o "
        "LEFT JOIN contact_addresses ca ON ca.receiver = o.address AND ca.pool = o.pool "
        "LEFT JOIN contacts k ON k.id_contact = ca.contact_id WHERE o.account = ?1 AND o.tx = ?2",
        "SELECT s.id_note, s.pool, s.height, s.value, n.id_asset, a.asset_name, a.asset_desc_hash FROM "
        "spends s "
        "JOIN notes n ON n.id_note = s.id_note LEFT JOIN assets a ON a.id_asset = n.id_asset "
        "WHERE s.account = ?1 AND s.tx = ?2",
        "SELECT note, output, pool, memo_text, memo_bytes FROM memos WHERE account = ?1 AND tx = ?2",
        "SELECT u.user_memo FROM user_memos u JOIN transactions t ON t.txid = u.txid AND t.account = u.account "
        "WHERE u.account = ?1 AND t.id_tx = ?2",
    };
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (std::uint32_t t = 1; t <= kTransactions; ++t) {
            for (const char* sql : statements) {
                auto s = d.c.prepare(sql);
                s.bind_all(d.account, t);
                while (s.step()) {
                    ++rows;
                    for (int col = 0; col < sqlite3_column_count(s.raw()); ++col)
                        benchmark::DoNotOptimize(sqlite3_column_type(s.raw(), col));
                }
            }
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SixBareStatementsOf2000Transactions)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
