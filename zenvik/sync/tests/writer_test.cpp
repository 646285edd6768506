// The run's database writer: what each sync record becomes, one transaction per Commit, the end of the
// stream, a producer's failure, and the rewind that walks an account back below a block that changed.

#include "db/keys.h"
#include "scratch_database.h"
#include "sync/heights.h"
#include "sync/trim.h"
#include "sync/writer.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

namespace zenvik::test {
namespace {

namespace asio = boost::asio;
namespace types = zcash_trees::types;
using types::Bytes;

Bytes b32(std::uint8_t v) { return Bytes(32, v); }

types::Transaction tx(std::uint32_t account, std::uint8_t id, std::uint32_t height, std::uint32_t time = 0) {
    types::Transaction t;
    t.account = account;
    t.txid = b32(id);
    t.height = height;
    t.time = time;
    return t;
}

types::Note note(std::uint32_t account, std::uint8_t txid, std::uint8_t cmx, std::uint32_t height,
                 std::uint64_t value, std::uint8_t pool = 2) {
    types::Note n;
    n.account = account;
    n.txid = b32(txid);
    n.cmx = b32(cmx);
    n.nf = b32(std::uint8_t(cmx + 100));
    n.height = height;
    n.value = value;
    n.pool = pool;
    n.position = cmx;
    n.diversifier = Bytes(11, 0);
    n.rcm = b32(9);
    n.rho = pool == 1 ? Bytes{} : b32(8);
    return n;
}

types::WitnessUpdate witness(std::uint32_t account, std::uint8_t cmx, std::uint32_t height) {
    types::WitnessUpdate w;
    w.account = account;
    w.cmx = b32(cmx);
    w.height = height;
    w.witness.position = cmx;
    w.witness.value.fill(cmx);
    return w;
}

types::Spend spend(std::uint32_t account, std::uint8_t cmx, std::uint8_t txid, std::uint64_t value,
                   std::uint8_t pool = 2) {
    types::Spend s;
    s.utxo.account = account;
    s.utxo.cmx = b32(cmx);
    s.utxo.txid = b32(txid);
    s.utxo.value = value;
    s.utxo.pool = pool;
    return s;
}

types::BlockHeader header(std::uint32_t height, std::uint8_t hash = 1) {
    return {height, b32(hash), 1700000000 + height};
}

types::Checkpoint checkpoint(std::vector<std::uint32_t> accounts, std::uint32_t height, std::uint8_t pool) {
    return {std::move(accounts), height, pool};
}

struct WriterDatabase : ScratchDatabase {
    WriterDatabase() {
        for (std::uint32_t account : {1u, 2u})
            for (std::uint8_t pool : {0, 1, 2, 3})
                db::store_synced_height(c, account, 100, pool);
    }
    // Sends the records to a writer on a queue of the run's capacity and drains it to the end.
    zenvik::sync::WriterOutcome run(std::vector<types::RuzeSyncMessage> records,
                                    std::vector<std::pair<std::uint32_t, std::uint32_t>>* progress = nullptr) {
        asio::io_context io;
        auto [sender, receiver] = ruze::message_channel(io.get_executor());
        zenvik::sync::WriterOutcome outcome;
        asio::co_spawn(
            io,
            [&, r = std::move(receiver)]() mutable -> asio::awaitable<void> {
                auto writer = zenvik::sync::run_writer(c, std::move(r), [&](std::uint32_t h, std::uint32_t t) {
                    if (progress)
                        progress->emplace_back(h, t);
                });
                outcome = co_await std::move(writer);
            },
            asio::detached);
        asio::co_spawn(
            io,
            [s = std::move(sender), records = std::move(records)]() mutable -> asio::awaitable<void> {
                for (auto& m : records) {
                    auto sent = s.send(std::move(m));
                    if (!co_await std::move(sent))
                        break;
                }
            },
            asio::detached);
        io.run();
        return outcome;
    }
    std::vector<std::int64_t> heights(std::uint32_t account) {
        std::vector<std::int64_t> out;
        auto s = c.prepare("SELECT height FROM sync_heights WHERE account = ? ORDER BY pool");
        s.bind(1, account);
        while (s.step())
            out.push_back(s.i64(0));
        return out;
    }
    std::string error_text(const zenvik::sync::WriterOutcome& o) {
        if (!o.error)
            return "(none)";
        try {
            std::rethrow_exception(o.error);
        } catch (const std::exception& e) {
            return e.what();
        }
    }
};

TEST(SyncWriter, EachRecordBecomesItsRowsAtTheBatchsCommit) {
    WriterDatabase d;
    types::Issuance issuance{b32(0x51), Bytes(32, 0x52), b32(0x53), 101, false};
    auto asset_note = note(1, 7, 12, 101, 500);
    asset_note.asset_base = b32(0x53);
    ASSERT_FALSE(d.run({tx(2, 5, 101)}).error); // stored before, without its block time
    std::vector<std::pair<std::uint32_t, std::uint32_t>> progress;
    const auto outcome = d.run(
        {
            header(101, 3), // a wanted height's header before its batch
            issuance,
            tx(1, 7, 101),
            note(1, 7, 11, 101, 40000),
            asset_note,
            witness(1, 11, 102),
            witness(1, 12, 102),
            tx(1, 8, 102),
            spend(1, 11, 8, 40000),
            checkpoint({1}, 102, 2),
            header(102, 4),
            types::Commit{},
        },
        &progress);
    ASSERT_FALSE(outcome.error) << d.error_text(outcome);
    EXPECT_EQ(outcome.checkpoint, 102u);
    EXPECT_FALSE(outcome.rewound);
    EXPECT_EQ(progress, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{102, 1700000102}}));

    EXPECT_EQ(d.count("SELECT COUNT(*) FROM headers"), 2);
    EXPECT_EQ(d.count("SELECT time FROM transactions WHERE account = 2"), 1700000101)
        << "the header of a height gives its transactions their time";
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM transactions WHERE account = 1"), 2);
    EXPECT_EQ(d.count("SELECT value FROM notes WHERE position = 11"), 40000);
    EXPECT_EQ(d.count("SELECT tx FROM notes WHERE position = 11"),
              d.count("SELECT id_tx FROM transactions WHERE height = 101 AND account = 1"));
    EXPECT_EQ(d.count("SELECT id_asset IS NULL FROM notes WHERE position = 11"), 1) << "a native note has no asset";
    EXPECT_EQ(d.count("SELECT id_asset FROM notes WHERE position = 12"), d.count("SELECT id_asset FROM assets"));
    EXPECT_EQ(d.count("SELECT first_seen_height FROM assets"), 101);
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM witnesses WHERE height = 102"), 2);
    EXPECT_EQ(d.count("SELECT value FROM spends"), -40000) << "spends are stored negated";
    EXPECT_EQ(d.count("SELECT tx FROM spends"), d.count("SELECT id_tx FROM transactions WHERE height = 102"));
    EXPECT_EQ(d.heights(1), (std::vector<std::int64_t>{100, 100, 102, 100})) << "only the checkpoint's pool moves";
    EXPECT_EQ(d.heights(2), (std::vector<std::int64_t>{100, 100, 100, 100}));

    // Again, with a finalising issuance: rows that exist are kept, and the asset becomes final.
    issuance.finalized = true;
    issuance.height = 103;
    ASSERT_FALSE(d.run({header(101, 9), tx(1, 7, 101, 5), issuance, types::Commit{}}).error);
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM assets"), 1);
    EXPECT_EQ(d.count("SELECT finalized FROM assets"), 1);
    EXPECT_EQ(d.count("SELECT first_seen_height FROM assets"), 101);
    EXPECT_EQ(d.count("SELECT hash = x'" + [] { std::string h; for (int i = 0; i < 32; ++i) h += "03"; return h; }() + "' FROM headers WHERE height = 101"), 1)
        << "a stored header is kept";
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM transactions WHERE account = 1"), 2);
    EXPECT_EQ(d.count("SELECT time FROM transactions WHERE account = 1 AND height = 101"), 1700000101)
        << "a row that exists keeps its time";
}

// The SQL literal of 32 bytes of `v`.
std::string literal(std::uint8_t v) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "x'";
    for (int i = 0; i < 32; ++i) {
        out += digits[v >> 4];
        out += digits[v & 15];
    }
    return out + "'";
}

// A note of an asset whose issuance the database never saw (issued below the account's birth) is still no
// ZEC: it gets an asset row known by its base, which a later issuance of the asset completes.
TEST(SyncWriter, ANoteOfAnAssetWhoseIssuanceWasNotSeenIsNoZec) {
    WriterDatabase d;
    auto first = note(1, 7, 12, 101, 500);
    first.asset_base = b32(0x63);
    auto second = note(1, 7, 13, 101, 700);
    second.asset_base = b32(0x64);
    auto again = note(1, 8, 14, 102, 900);
    again.asset_base = b32(0x63);
    const auto outcome = d.run({tx(1, 7, 101), note(1, 7, 11, 101, 40000), first, second, tx(1, 8, 102), again,
                                checkpoint({1}, 102, 2), header(102, 4), types::Commit{}});
    ASSERT_FALSE(outcome.error) << d.error_text(outcome);
    EXPECT_EQ(zenvik::sync::balance(d.c, 1).balances, (std::vector<std::uint64_t>{0, 0, 40000, 0}))
        << "only the ZEC note counts";
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM assets"), 2) << "one row per asset base";
    EXPECT_EQ(d.count("SELECT COUNT(DISTINCT id_asset) FROM notes WHERE position IN (12, 14)"), 1);
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM notes WHERE id_asset IS NULL"), 1);
    const std::string base = literal(0x63);
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM assets WHERE asset_base = " + base + " AND asset_desc_hash = " + base +
                      " AND length(ik) = 0 AND first_seen_height = 101"),
              1);

    // The issuance, seen later (a rescan from below it), names the asset: the same row, now complete.
    types::Issuance issuance{b32(0x61), Bytes(33, 0x02), b32(0x63), 90, true};
    ASSERT_FALSE(d.run({issuance, types::Commit{}}).error);
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM assets"), 2);
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM assets WHERE asset_base = " + base + " AND asset_desc_hash = " +
                      literal(0x61) + " AND length(ik) = 33 AND finalized = 1 AND first_seen_height = 90"),
              1);
    EXPECT_EQ(d.count("SELECT COUNT(DISTINCT id_asset) FROM notes WHERE position IN (12, 14)"), 1);
}

TEST(SyncWriter, NothingOfABatchIsStoredBeforeItsCommitAndAFailureDropsTheBatch) {
    const struct {
        const char* name;
        std::vector<types::RuzeSyncMessage> tail; // after one committed batch
        std::int64_t transactions;
        const char* error;
    } cases[] = {
        {"the stream ends: the kept records go in one last transaction", {tx(1, 3, 104)}, 3, "(none)"},
        {"a producer's failure drops the open batch",
         {tx(1, 3, 104), types::SyncError::Other(std::runtime_error("server gone"))}, 2, "server gone"},
        {"a note without its transaction fails its whole transaction",
         {tx(1, 3, 104), note(1, 4, 20, 104, 1), types::Commit{}}, 2, "No transaction stored for the note at height 104"},
    };
    for (const auto& c : cases) {
        WriterDatabase d;
        std::vector<types::RuzeSyncMessage> records{tx(1, 1, 101), tx(1, 2, 102), header(102), types::Commit{}};
        records.insert(records.end(), c.tail.begin(), c.tail.end());
        const auto outcome = d.run(records);
        EXPECT_EQ(d.error_text(outcome), c.error) << c.name;
        EXPECT_EQ(d.count("SELECT COUNT(*) FROM transactions"), c.transactions) << c.name;
        EXPECT_EQ(d.count("SELECT COUNT(*) FROM notes"), 0) << c.name;
    }
}

// An account with a note at 101, witnessed at the checkpoints 102, 103 and 105, and headers there.
struct RewindDatabase : WriterDatabase {
    RewindDatabase() {
        std::vector<types::RuzeSyncMessage> records{tx(1, 1, 101), note(1, 1, 11, 101, 1000)};
        for (std::uint32_t h : {102u, 103u, 105u}) {
            records.push_back(witness(1, 11, h));
            records.push_back(checkpoint({1}, h, 2));
            records.push_back(header(h));
            records.push_back(types::Commit{});
        }
        // Account 2 has nothing but headers: any stored header is a checkpoint for it.
        records.push_back(tx(2, 6, 104));
        records.push_back(header(104));
        records.push_back(types::Commit{});
        EXPECT_FALSE(run(records).error);
    }
};

TEST(SyncWriter, ARewindGoesBackToTheHighestCheckpointBelowTheBlockThatChanged) {
    const struct {
        std::uint32_t h;
        std::uint32_t account;
        std::int64_t height; // of every pool afterwards
        std::int64_t headers_left;
        std::int64_t kept_above; // headers above the target that account 1, outside the rewind, stands on
    } cases[] = {
        {105, 1, 103, 2, 0}, // 104 has a header but no witness of the note: not a checkpoint for account 1
        {104, 1, 103, 2, 0},
        {103, 1, 102, 1, 0},
        {105, 2, 104, 3, 1}, // account 2 holds no note: its header at 104 serves
        {102, 2, 101, 0, 1}, // ... and so does 101, whose header came with a wanted height
    };
    for (const auto& c : cases) {
        RewindDatabase d;
        if (c.account == 2) {
            ASSERT_FALSE(d.run({header(101), types::Commit{}}).error);
        }
        const auto outcome = d.run({types::Rewind{{c.account}, c.h}});
        ASSERT_FALSE(outcome.error) << d.error_text(outcome);
        EXPECT_TRUE(outcome.rewound);
        EXPECT_EQ(d.heights(c.account), std::vector<std::int64_t>(4, c.height)) << c.h;
        EXPECT_EQ(d.count("SELECT COUNT(*) FROM headers WHERE height > " + std::to_string(c.height)), c.kept_above)
            << c.h;
        EXPECT_EQ(d.count("SELECT COUNT(*) FROM headers"), c.headers_left + (c.account == 2 ? 1 : 0) + c.kept_above)
            << c.h;
        EXPECT_EQ(d.count("SELECT COUNT(*) FROM witnesses WHERE account = " + std::to_string(c.account) +
                          " AND height > " + std::to_string(c.height)),
                  0)
            << c.h;
    }
    // The note goes with the rows above the checkpoint once the rewind passes below its height.
    RewindDatabase d;
    ASSERT_FALSE(d.run({header(101), types::Commit{}}).error);
    EXPECT_EQ(d.error_text(d.run({types::Rewind{{1}, 102}})), zenvik::sync::kDeepReorganisation)
        << "no witness of the note at 101 and no header below: no checkpoint below 102 for account 1";
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM headers"), 5) << "a failed rewind changes nothing";
    EXPECT_EQ(d.heights(1), (std::vector<std::int64_t>{100, 100, 105, 100}));
    ASSERT_FALSE(d.run({types::Rewind{{2}, 102}}).error);
    EXPECT_EQ(d.heights(2), std::vector<std::int64_t>(4, 101));
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM transactions WHERE account = 2"), 0);
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM notes WHERE account = 1"), 1) << "another account's rows stay";
}

TEST(SyncWriter, ARewindKeepsTheHeaderThatAnAccountOutsideItStandsOn) {
    RewindDatabase d;
    // Account 3 was synchronised to 105 by an earlier pass of its own.
    for (std::uint8_t pool : {0, 1, 2, 3})
        db::store_synced_height(d.c, 3, 105, pool);
    ASSERT_FALSE(d.run({types::Rewind{{1}, 104}}).error);
    EXPECT_EQ(d.heights(1), std::vector<std::int64_t>(4, 103));
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM headers WHERE height = 105"), 1)
        << "account 3's next pass compares with it and finds a change itself";
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM headers WHERE height = 104"), 0);
    EXPECT_EQ(d.heights(3), std::vector<std::int64_t>(4, 105));
}

TEST(SyncWriter, TrimmingRemovesTheRowsAboveAHeightInOneTransaction) {
    RewindDatabase d;
    sync::trim_sync_data(d.c, 1, 102);
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM witnesses"), 1);
    EXPECT_EQ(d.heights(1), std::vector<std::int64_t>(4, 102));
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM headers"), 4) << "headers belong to no account and stay";
}

} // namespace
} // namespace zenvik::test
