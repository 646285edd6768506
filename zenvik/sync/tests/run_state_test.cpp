// The pieces of a synchronisation run that stand apart from the chain: the process-wide lock, the
// cancellation broadcast, and what is read of an account's synchronised state.

#include "bridge_harness.h"
#include "bridge_ops.h"
#include "db/keys.h"
#include "scratch_database.h"
#include "sync/cancel.h"
#include "sync/heights.h"
#include "sync/syncing.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

namespace zenvik::test {
namespace {

namespace asio = boost::asio;

TEST(SyncingLock, OneHolderAtATimeAndTheLockComesBackOnEveryWayOut) {
    ASSERT_FALSE(sync::syncing_held());
    {
        auto first = sync::try_lock_syncing();
        ASSERT_TRUE(first);
        EXPECT_TRUE(sync::syncing_held());
        EXPECT_FALSE(sync::try_lock_syncing()) << "a second try must not wait nor succeed";
        auto moved = std::move(*first);
        first.reset();
        EXPECT_TRUE(sync::syncing_held()) << "the moved-from guard gives nothing back";
    }
    EXPECT_FALSE(sync::syncing_held());
    try {
        auto held = sync::try_lock_syncing();
        ASSERT_TRUE(held);
        throw std::runtime_error("a failing run");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(sync::try_lock_syncing()) << "a run that threw gave the lock back";
}

// One receiver's wait, its outcome written to `results[index]`. A function of its own: g++ 12 lost a
// coroutine lambda's reference parameters in the sanitizer build (UBSan saw a null vector).
asio::awaitable<void> await_one(std::vector<int>* results, sync::CancelReceiver* receiver, std::size_t index) {
    const bool fired = co_await receiver->wait();
    (*results)[index] = fired ? 1 : 0;
}

// Runs `wait` on each receiver and reports what each returned, after the io_context has no more work.
std::vector<int> outcomes(asio::io_context& io, std::vector<sync::CancelReceiver>& receivers) {
    std::vector<int> out(receivers.size(), -1);
    for (std::size_t i = 0; i < receivers.size(); ++i)
        asio::co_spawn(io, await_one(&out, &receivers[i], i), asio::detached);
    io.run();
    io.restart();
    return out;
}

TEST(CancelBroadcast, EveryReceiverSeesAMessageAndWakesWhenTheSendersAreGone) {
    asio::io_context io;
    auto sender = std::make_optional(sync::CancelSender::create());
    std::vector<sync::CancelReceiver> receivers;
    receivers.push_back(sender->subscribe(io.get_executor()));
    receivers.push_back(sender->subscribe(io.get_executor()));
    EXPECT_FALSE(receivers[0].fired());

    sender->send();
    auto late = sender->subscribe(io.get_executor());
    EXPECT_TRUE(receivers[0].fired());
    EXPECT_FALSE(late.fired()) << "a receiver subscribed after the message does not see it";
    EXPECT_EQ(outcomes(io, receivers), (std::vector<int>{1, 1}));

    // A clone keeps the channel open; only the last sending end's going wakes the receivers.
    auto clone = *sender;
    sender.reset();
    EXPECT_FALSE(receivers[0].fired());
    std::optional<sync::CancelSender> last(std::move(clone));
    last.reset();
    receivers.push_back(std::move(late));
    EXPECT_EQ(outcomes(io, receivers), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(sync::CancelReceiver().fired()) << "a receiver without a channel is over at once";
}

TEST(CancelBroadcast, CancelSyncReachesOnlyTheRunInProgress) {
    asio::io_context io;
    EXPECT_FALSE(sync::cancel_sync()) << "no run listens";
    std::vector<sync::CancelReceiver> receivers;
    receivers.push_back(sync::cancel_sync_slot::install().subscribe(io.get_executor()));
    EXPECT_TRUE(sync::cancel_sync());
    EXPECT_EQ(outcomes(io, receivers), (std::vector<int>{1}));

    // The next run's channel is new: the old run's receiver sees its end, the new one nothing yet.
    std::vector<sync::CancelReceiver> next;
    next.push_back(sync::cancel_sync_slot::install().subscribe(io.get_executor()));
    EXPECT_EQ(outcomes(io, receivers), (std::vector<int>{0}));
    EXPECT_FALSE(next[0].fired());
    sync::cancel_sync_slot::clear();
    EXPECT_EQ(outcomes(io, next), (std::vector<int>{0}));
    EXPECT_FALSE(sync::cancel_sync());
}

struct StateDatabase : ScratchDatabase {
    void tx(std::uint32_t account, int txid, std::uint32_t height, std::uint32_t time) {
        c.prepare("INSERT INTO transactions(account, txid, height, time) VALUES (?, ?, ?, ?)")
            .bind_all(account, std::vector<std::uint8_t>(32, std::uint8_t(txid)), height, time)
            .run();
    }
    std::int64_t note(std::uint32_t account, std::uint8_t pool, std::int64_t value, std::uint32_t height,
                      std::optional<std::int64_t> asset = std::nullopt) {
        c.prepare("INSERT INTO notes(height, account, pool, nullifier, tx, value, id_asset) VALUES (?, ?, ?, "
                  "?, 0, ?, ?)")
            .bind_all(height, account, std::int64_t(pool),
                      std::vector<std::uint8_t>(32, ++m_nullifier), value, asset)
            .run();
        return c.last_insert_rowid();
    }
    void spend(std::int64_t note, std::uint32_t account, std::uint8_t pool, std::int64_t value) {
        c.prepare("INSERT INTO spends(id_note, height, account, pool, tx, value) VALUES (?, 9, ?, ?, 0, ?)")
            .bind_all(note, account, std::int64_t(pool), -value)
            .run();
    }
    std::uint8_t m_nullifier = 0;
};

TEST(SyncState, HeightsWithoutTimeAreTheDistinctHeightsOfTransactionsStillAtTimeZero) {
    StateDatabase d;
    EXPECT_TRUE(sync::get_heights_without_time(d.c).empty());
    d.tx(1, 1, 100, 0);
    d.tx(2, 1, 100, 0); // the same transaction for another account: one height
    d.tx(1, 2, 105, 1700000000);
    d.tx(1, 3, 90, 0);
    EXPECT_EQ(sync::get_heights_without_time(d.c), (std::set<std::uint32_t>{90, 100}));
}

TEST(SyncState, TheDatabaseHeightIsTheLowestPoolHeightWithItsBlockTime) {
    StateDatabase d;
    const struct {
        std::vector<std::pair<std::uint8_t, std::uint32_t>> heights; // pool, height
        std::uint8_t pool;
        std::uint32_t height;
    } cases[] = {
        {{{0, 420}, {1, 400}, {2, 410}}, 1, 400},
        {{{0, 300}, {1, 300}, {2, 300}}, 0, 300}, // a tie goes to the lowest pool
        {{{0, 500}, {1, 500}, {2, 500}, {3, 250}}, 3, 250},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::uint32_t account = std::uint32_t(i + 1);
        for (const auto& [pool, height] : cases[i].heights)
            db::store_synced_height(d.c, account, height, pool);
        db::store_block_header(d.c, std::vector<std::uint8_t>(32, 7), cases[i].height, 1600000000 + cases[i].height);
        const auto h = sync::get_db_height(d.c, account);
        EXPECT_EQ(h.pool, cases[i].pool) << i;
        EXPECT_EQ(h.height, cases[i].height) << i;
        EXPECT_EQ(h.time, 1600000000 + cases[i].height) << i;
    }
    db::store_synced_height(d.c, 9, 777, 0);
    EXPECT_THROW(
        {
            try {
                sync::get_db_height(d.c, 9);
            } catch (const bridge::EngineError& e) {
                EXPECT_STREQ(e.what(), "No block header stored at height 777");
                throw;
            }
        },
        bridge::EngineError);
    EXPECT_THROW(sync::get_db_height(d.c, 10), bridge::EngineError) << "no synchronised height at all";
}

TEST(SyncState, TheBalanceSumsNativeNotesLessTheirSpendsPerPool) {
    StateDatabase d;
    d.note(1, 0, 5000, 10);
    const auto spent = d.note(1, 1, 70000, 11);
    d.note(1, 1, 30000, 12);
    d.note(1, 2, 9000, 13);
    d.note(1, 3, 4000, 14);
    d.note(1, 2, 123456, 15, std::int64_t(1)); // an issued asset counts in no pool
    d.note(2, 2, 800, 15);                     // another account's
    d.spend(spent, 1, 1, 70000);
    EXPECT_EQ(sync::balance(d.c, 1).balances, (std::vector<std::uint64_t>{5000, 30000, 9000, 4000}));
    EXPECT_EQ(sync::balance(d.c, 3).balances, (std::vector<std::uint64_t>{0, 0, 0, 0}));
}

TEST(SyncState, TheBridgeAnswersTheCurrentAccountsHeightAndBalance) {
    TempDir dir;
    wire::Coin c = api::coin::coin_open_database(api::coin::coin_new(0), dir.file("state.db"), std::nullopt);
    c.account = 4;
    {
        db::OpenOptions o;
        o.filename = dir.file("state.db");
        db::Connection conn(o);
        db::store_synced_height(conn, 4, 1200, 0);
        db::store_synced_height(conn, 4, 1100, 2);
        db::store_block_header(conn, std::vector<std::uint8_t>(32, 1), 1100, 1650000000);
        conn.prepare("INSERT INTO notes(height, account, pool, nullifier, tx, value) VALUES (1100, 4, 2, x'01', "
                     "0, 25000)")
            .run();
    }
    const auto h = success<wire::SyncHeight>(call_async(67, Args() << c));
    EXPECT_EQ(h.height, 1100u);
    EXPECT_EQ(h.pool, 2);
    EXPECT_EQ(h.time, 1650000000u);
    EXPECT_EQ(success<wire::PoolBalance>(call_async(13, Args() << c)).balances,
              (std::vector<std::uint64_t>{0, 0, 25000, 0}));
    c.account = 5;
    EXPECT_EQ(failure(call_async(67, Args() << c)), std::make_pair(1, std::string("No synchronised height for account 5")));
    success_void(call_async(18));
}

} // namespace
} // namespace zenvik::test
