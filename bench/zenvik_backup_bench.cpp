// Importing a backup of 10,000 transactions (decompression, reading the document, renumbering, every row
// through its statement, one transaction) against the same rows inserted bare in one transaction with
// the same prepared statements and no document to read.
#include "backup/account_io.h"
#include "backup/zstd_frame.h"
#include "db/schema.h"
#include "io/document.h"
#include "temp_dir.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

namespace io = zenvik::io;
namespace db = zenvik::db;

constexpr std::uint32_t kTransactions = 10000;

io::HexBytes bytes_of(std::uint32_t i, std::uint8_t tag, std::size_t n) {
    io::HexBytes h{std::vector<std::uint8_t>(n)};
    for (std::size_t k = 0; k < n; ++k)
        h.bytes[k] = static_cast<std::uint8_t>(tag + k);
    for (std::size_t k = 0; k < 4 && k < n; ++k)
        h.bytes[k] = static_cast<std::uint8_t>(i >> (8 * k));
    return h;
}

// An account with a typical history: each transaction one received note, one output and, from the
// second on, the spend of the note before; every fourth note with a full memo.
io::IOAccount history() {
    io::IOAccount a;
    a.name = "Bench";
    a.seed = "abandon abandon abandon";
    a.birth = 2000000;
    a.tkeys = io::IOKeys{bytes_of(0, 1, 78), bytes_of(0, 2, 65)};
    a.skeys = io::IOKeys{bytes_of(0, 3, 169), bytes_of(0, 4, 128)};
    a.okeys = io::IOKeys{bytes_of(0, 5, 32), bytes_of(0, 6, 96)};
    a.taddrs.push_back(io::TAddress{1, 0, 0, bytes_of(0, 7, 32), bytes_of(0, 8, 33), "t1bench", false});
    a.sync_heights = {{0, 2100000, 0}, {1, 2100000, 0}, {2, 2100000, 0}};
    a.categories.push_back(io::IOCategory{1, "Salary", true});
    for (std::uint32_t i = 0; i < kTransactions; ++i) {
        io::IOTransaction tx;
        tx.id_tx = 10 + i;
        tx.txid = bytes_of(i, 9, 32);
        tx.height = 2000000 + i;
        tx.time = 1700000000 + i;
        tx.tpe = 1;
        tx.value = 1000 + i;
        tx.fee = 1000;
        tx.price = 31.5;
        tx.category = 1;
        io::IONote n;
        n.id_note = 20 + i;
        n.height = tx.height;
        n.pool = 2;
        n.scope = 0;
        n.nullifier = bytes_of(i, 10, 32);
        n.value = 5000 + i;
        n.cmx = bytes_of(i, 11, 32);
        n.position = i;
        n.diversifier = bytes_of(i, 12, 11);
        n.rcm = bytes_of(i, 13, 32);
        n.rho = bytes_of(i, 14, 32);
        if (i % 4 == 0) {
            n.vout = 0;
            n.memo_text = "payment " + std::to_string(i);
            n.memo_bytes = bytes_of(i, 15, 512);
        }
        tx.notes.push_back(std::move(n));
        tx.outputs.push_back(io::IOOutput{30 + i, tx.height, 1, 2, 4000, "u1benchrecipient", 1, {}, {}});
        if (i > 0)
            tx.spends.push_back(io::IOSpend{20 + i - 1, tx.height, 1, 2, 5000 + i - 1});
        a.transactions.push_back(std::move(tx));
    }
    return a;
}

struct Database {
    zenvik::test::TempDir dir;
    db::Connection c{[&] {
        db::OpenOptions o;
        o.filename = dir.file("bench.db");
        return o;
    }()};
    Database() { db::create_schema(c); }
};

void BM_ImportDocumentOf10000Transactions(benchmark::State& state) {
    const auto data = io::compress_frame(io::write_document(history()));
    for (auto _ : state) {
        state.PauseTiming();
        auto d = std::make_unique<Database>();
        state.ResumeTiming();
        io::import_account(d->c, data);
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    state.counters["document_bytes"] = static_cast<double>(data.size());
}
BENCHMARK(BM_ImportDocumentOf10000Transactions)->Unit(benchmark::kMillisecond)->Iterations(10);

// The rows the import writes, from records already in memory, with ids known in advance.
void BM_SameInsertsInOneBareTransaction(benchmark::State& state) {
    const auto a = history();
    for (auto _ : state) {
        state.PauseTiming();
        auto d = std::make_unique<Database>();
        state.ResumeTiming();
        auto& c = d->c;
        c.exec("BEGIN IMMEDIATE");
        c.exec("UPDATE accounts SET position = position + 1");
        c.prepare("INSERT OR IGNORE INTO categories(name, income) VALUES (?, ?)")
            .bind_all("Salary", true)
            .run();
        c.prepare(
             "INSERT INTO accounts(name, seed, passphrase, aindex, dindex, def_dindex, birth, position, "
             "use_internal, hidden, saved, enabled, internal, hw) VALUES (?, ?, '', 0, 0, 0, ?, 1, 0, 0, 0, "
             "1, 0, 0)")
            .bind_all(a.name, *a.seed, a.birth)
            .run();
        for (const char* table : {"transparent_accounts", "sapling_accounts", "orchard_accounts"})
            c.prepare(std::string("INSERT INTO ") + table + "(account, xsk, xvk) VALUES (1, ?, ?)")
                .bind_all(a.okeys->xsk->bytes, a.okeys->xvk.bytes)
                .run();
        auto tx_ins =
            c.prepare("INSERT INTO transactions(account, txid, height, time, details, tpe, value, fee, "
                      "price, category) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        auto note_ins =
            c.prepare("INSERT INTO notes(tx, height, account, pool, scope, nullifier, value, cmx, "
                      "taddress, position, diversifier, rcm, rho, locked, id_asset) "
                      "VALUES (?, ?, 1, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, 0, NULL)");
        auto memo_ins =
            c.prepare("INSERT INTO memos(account, height, tx, pool, vout, note, output, memo_text, "
                      "memo_bytes) VALUES (1, ?, ?, ?, ?, ?, NULL, ?, ?)");
        auto out_ins = c.prepare("INSERT INTO outputs(tx, height, account, pool, value, address, vout) "
                                 "VALUES (?, ?, 1, ?, ?, ?, ?)");
        auto spend_ins = c.prepare(
            "INSERT INTO spends(id_note, tx, height, account, pool, value) VALUES (?, ?, ?, 1, ?, ?)");
        std::int64_t id = 0;
        for (const auto& tx : a.transactions) {
            ++id;
            tx_ins.reset();
            tx_ins
                .bind_all(tx.txid.bytes, tx.height, tx.time, tx.details, tx.tpe, tx.value,
                          static_cast<std::int64_t>(tx.fee), *tx.price, 1)
                .run();
            const auto& n = tx.notes[0];
            note_ins.reset();
            note_ins
                .bind_all(id, n.height, n.pool, *n.scope, n.nullifier.bytes,
                          static_cast<std::int64_t>(n.value), n.cmx->bytes, *n.position, n.diversifier->bytes,
                          n.rcm->bytes, n.rho->bytes)
                .run();
            if (n.vout) {
                memo_ins.reset();
                memo_ins.bind_all(n.height, id, n.pool, *n.vout, id, *n.memo_text, n.memo_bytes->bytes).run();
            }
            const auto& o = tx.outputs[0];
            out_ins.reset();
            out_ins.bind_all(id, o.height, o.pool, static_cast<std::int64_t>(o.value), o.address, o.vout)
                .run();
        }
        id = 0;
        for (const auto& tx : a.transactions) {
            ++id;
            for (const auto& s : tx.spends) {
                spend_ins.reset();
                spend_ins.bind_all(id - 1, id, s.height, s.pool, static_cast<std::int64_t>(s.value)).run();
            }
        }
        c.exec("COMMIT");
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SameInsertsInOneBareTransaction)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
