// The shielded pass over blocks fed straight into its stream: batches by threshold, the records of a batch in
// their order, the headers of wanted heights, a pass without keys, reorganisations at the first block and
// in the middle, cancellation with batches queued, a stalled stream and a malformed block.

#include "ruze/issuance.h"
#include "sync_harness.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

namespace zenvik::ruze::test {
namespace {

using zenvik::test::OrchardRecipient;
using zenvik::test::SaplingRecipient;
using zenvik::test::ShieldedPool;
using zenvik::test::ZcashChain;

std::vector<std::uint32_t> processed_counts(LogCapture& logs) {
    std::vector<std::uint32_t> out;
    for (const auto& l : logs.only({"Processing "}))
        out.push_back(std::uint32_t(std::stoul(l.substr(11))));
    return out;
}

// The height of every BlockHeader record followed directly by a Commit: the last block of each batch.
std::vector<std::uint32_t> committed_batches(const std::vector<RuzeSyncMessage>& m) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i + 1 < m.size(); ++i)
        if (auto* h = std::get_if<types::BlockHeader>(&m[i]);
            h && types::kind_of(m[i + 1]) == MessageKind::Commit)
            out.push_back(h->height);
    return out;
}

struct KeyedDatabase : PassDatabase {
    AccountKeys keys{7};
    KeyedDatabase() { store_keys(1, keys); }
};

TEST(RuzeSync, BatchesCloseAtTheThresholdOfOutputsPlusActions) {
    struct Case {
        const char* name;
        std::uint32_t threshold;
        int blocks;
        int sapling, orchard; // per block
        std::vector<std::uint32_t> batch_sizes;
        int ironwood = 0; // per block
    };
    const std::vector<Case> cases = {
        // 3000 per block: the fourth block reaches 12000 >= 10000; the count restarts for the fifth.
        {"ten thousand", 10000, 5, 1500, 1500, {4, 1}},
        {"zero: a batch per block", 0, 3, 1, 1, {1, 1, 1}},
        // Empty blocks count nothing: they ride along until the stream ends.
        {"empty blocks", 1, 3, 0, 0, {3}},
        {"three pending blocks below the threshold", 10000, 3, 2, 2, {3}},
        // Ironwood actions are shielded work as well: blocks of them alone close their batches.
        {"Ironwood actions alone", 4, 3, 0, 0, {2, 1}, 2},
        {"Ironwood with Orchard actions and Sapling outputs", 6, 4, 1, 1, {2, 2}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyedDatabase db;
        LogCapture logs;
        SyntheticChain chain;
        std::vector<CompactBlock> blocks;
        for (int i = 0; i < c.blocks; ++i)
            blocks.push_back(chain.block(c.sapling, c.orchard, c.ironwood));
        PassDatabase::Pass p;
        p.threshold = c.threshold;
        const auto out = db.run(p, feed_all(blocks));
        ASSERT_TRUE(out.finished);
        EXPECT_EQ(out.error, "");
        EXPECT_EQ(processed_counts(logs), c.batch_sizes);
        std::vector<std::uint32_t> expected_ends;
        std::uint32_t h = 1;
        for (auto n : c.batch_sizes)
            expected_ends.push_back(h += n);
        EXPECT_EQ(committed_batches(out.messages), expected_ends);
        EXPECT_TRUE(logs.has("no more blocks to process"));
        EXPECT_TRUE(logs.has("ruze_sync completed"));
    }
}

// One batch of three real blocks: the Sapling records, then Orchard's, then Ironwood's checkpoint, then the
// last block's header and the commit; every witness gives the chain's root at its height.
TEST(RuzeSync, ABatchSendsEachPoolsRecordsInOrderThenItsHeaderAndCommit) {
    KeyedDatabase db;
    LogCapture logs;
    ZcashChain chain(db.network);
    chain.mine_to(3);
    const std::uint32_t start = 4;
    chain.pay({SaplingRecipient{db.keys.sapling_address(), 50000, {}},
               OrchardRecipient{db.keys.orchard_address(), 60000, {}}});
    chain.mine(); // 4
    chain.mine(); // 5
    chain.pay({OrchardRecipient{db.keys.orchard_address(), 70000, {}}});
    chain.mine(); // 6

    PassDatabase::Pass p;
    p.start = start;
    p.sapling = frontier_of(chain.block(start - 1).sapling);
    p.orchard = frontier_of(chain.block(start - 1).orchard);
    p.ironwood = frontier_of(chain.block(start - 1).ironwood);
    const auto out =
        db.run(p, feed_all({chain.block(4).compact, chain.block(5).compact, chain.block(6).compact}));
    ASSERT_TRUE(out.finished);
    ASSERT_EQ(out.error, "");

    using K = MessageKind;
    const std::vector<K> expected = {K::Transaction, K::Note,    K::Witness,     K::Checkpoint, // Sapling
                                     K::Transaction, K::Note,    K::Transaction, K::Note,
                                     K::Witness,     K::Witness, K::Checkpoint, // Orchard
                                     K::Checkpoint,                             // Ironwood
                                     K::BlockHeader, K::Commit};
    ASSERT_EQ(kinds(out.messages), expected);
    EXPECT_EQ(processed_counts(logs), std::vector<std::uint32_t>{3});

    std::vector<std::uint8_t> checkpoint_pools;
    for (const auto& m : out.messages) {
        if (auto* w = std::get_if<types::WitnessUpdate>(&m)) {
            EXPECT_EQ(w->height, 6u);
            const auto& block = chain.block(w->height);
            const bool orchard = std::find_if(out.messages.begin(), out.messages.end(), [&](const auto& n) {
                                     auto* note = std::get_if<types::Note>(&n);
                                     return note && note->cmx == w->cmx && note->pool == 2;
                                 }) != out.messages.end();
            const auto root = orchard ? block.orchard.root(ShieldedPool::Orchard)
                                      : block.sapling.root(ShieldedPool::Sapling);
            zcash_trees::ruze::Edge edge;
            if (orchard) {
                const auto f = frontier_of(block.orchard);
                edge = f.to_edge(zcash_trees::ruze::OrchardHasher());
                EXPECT_EQ(zcash_trees::ruze::root(w->witness,
                                                  edge.to_auth_path(zcash_trees::ruze::OrchardHasher()).path,
                                                  zcash_trees::ruze::OrchardHasher())
                              .value(),
                          root);
            } else {
                const auto f = frontier_of(block.sapling);
                const zcash_trees::ruze::SaplingHasher h;
                edge = f.to_edge(h);
                EXPECT_EQ(zcash_trees::ruze::root(w->witness, edge.to_auth_path(h).path, h).value(), root);
            }
        }
        if (auto* c = std::get_if<types::Checkpoint>(&m)) {
            checkpoint_pools.push_back(c->pool);
            EXPECT_EQ(c->height, 6u);
            EXPECT_EQ(c->accounts, std::vector<std::uint32_t>{1});
        }
        if (auto* n = std::get_if<types::Note>(&m)) {
            EXPECT_EQ(n->nf.size(), 32u);
            EXPECT_EQ(n->txid.size(), 32u);
        }
    }
    EXPECT_EQ(checkpoint_pools, (std::vector<std::uint8_t>{1, 2, 3}));
    const auto& header = std::get<types::BlockHeader>(out.messages[out.messages.size() - 2]);
    EXPECT_EQ(header.height, 6u);
    EXPECT_EQ(header.hash, bytes(chain.block(6).compact.hash()));
    EXPECT_EQ(header.time, chain.block(6).compact.time());
}

TEST(RuzeSync, WithoutAnyKeyNothingIsSentAndTheStreamIsNeverRead) {
    PassDatabase db;
    LogCapture logs;
    SyntheticChain chain;
    db.store_sapling_key(1, {}); // a key row whose key is not stored yet
    bool read_attempted = false;
    const auto out = db.run({}, [&](Feed f) -> asio::awaitable<void> {
        co_await f.blocks.send(chain.block(1, 1));
        co_await f.pass_ended();
        // The pass dropped its stream unread: the sender sees its receiver gone.
        read_attempted = f.blocks.is_open();
    });
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(out.error, "");
    EXPECT_TRUE(out.messages.empty());
    EXPECT_FALSE(read_attempted);
    EXPECT_TRUE(logs.has("No keys to sync"));
    EXPECT_FALSE(logs.has("ruze_sync completed"));
}

TEST(RuzeSync, AnEmptyStreamEndsThePassWithNothingSent) {
    KeyedDatabase db;
    LogCapture logs;
    const auto out = db.run({}, feed_all({}));
    EXPECT_EQ(out.error, "");
    EXPECT_TRUE(out.messages.empty());
    EXPECT_EQ(logs.only({"no more blocks to process", "ruze_sync completed"}),
              (std::vector<std::string>{"no more blocks to process", "ruze_sync completed"}));
}

TEST(RuzeSync, WantedHeightsGetTheirHeaderBeforeTheirBatchOnceEach) {
    KeyedDatabase db;
    SyntheticChain chain;
    std::vector<CompactBlock> blocks;
    for (int i = 0; i < 4; ++i)
        blocks.push_back(chain.block(0, 1)); // heights 2..5
    PassDatabase::Pass p;
    p.threshold = 2;
    p.wanted = {1, 3, 4, 99}; // 1 is below the start and 99 beyond the last block
    const auto out = db.run(p, feed_all(blocks));
    ASSERT_EQ(out.error, "");
    std::vector<std::pair<std::uint32_t, bool>> headers; // (height, followed by Commit)
    for (std::size_t i = 0; i < out.messages.size(); ++i)
        if (auto* h = std::get_if<types::BlockHeader>(&out.messages[i]))
            headers.emplace_back(h->height, i + 1 < out.messages.size() &&
                                                types::kind_of(out.messages[i + 1]) == MessageKind::Commit);
    // Batches [2,3] and [4,5]: the wanted 3 comes before the first batch's records, 4 before the second's.
    const std::vector<std::pair<std::uint32_t, bool>> expected = {
        {3, false}, {3, true}, {4, false}, {5, true}};
    EXPECT_EQ(headers, expected);
    EXPECT_EQ(types::kind_of(out.messages.front()), MessageKind::BlockHeader);
    const auto& first = std::get<types::BlockHeader>(out.messages.front());
    EXPECT_EQ(first.hash, bytes(blocks[1].hash()));
    EXPECT_EQ(first.time, blocks[1].time());
}

TEST(RuzeSync, AReorganisationRewindsToTheBlockBeforeTheOneThatDoesNotFollow) {
    struct Case {
        const char* name;
        std::optional<Bytes> stored; // the header of start - 1
        int bad_block;               // index of the block whose prev_hash is wrong; -1: none
        std::vector<MessageKind> tail;
        std::optional<std::uint32_t> rewind;
        std::vector<std::uint32_t> committed;
    };
    SyntheticChain proto;
    const Bytes chain_prev = proto.prev; // what the synthetic first block names as its parent
    using K = MessageKind;
    const std::vector<Case> cases = {
        {"the first block does not follow the stored header", Bytes(32, 0x11), 0, {K::Rewind}, 1, {}},
        {"the stored header matches", chain_prev, -1, {K::BlockHeader, K::Commit}, std::nullopt, {2, 3, 4}},
        {"no stored header: the first block is taken as it is",
         std::nullopt,
         -1,
         {K::BlockHeader, K::Commit},
         std::nullopt,
         {2, 3, 4}},
        {"a mismatch in the middle keeps the batches before it",
         std::nullopt,
         2,
         {K::Commit, K::Rewind},
         3,
         {2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyedDatabase db;
        LogCapture logs;
        if (c.stored)
            db.store_header(1, *c.stored);
        SyntheticChain chain;
        std::vector<CompactBlock> blocks;
        for (int i = 0; i < 3; ++i) {
            blocks.push_back(chain.block(0, 1));
            if (i == c.bad_block)
                blocks.back().set_prev_hash(std::string(32, '\x22'));
        }
        PassDatabase::Pass p;
        p.threshold = 0;
        p.accounts = {{1, false}, {5, true}};
        const auto out = db.run(p, feed_all(blocks));
        ASSERT_TRUE(out.finished);
        EXPECT_EQ(out.error, "");
        ASSERT_GE(out.messages.size(), c.tail.size());
        const auto all = kinds(out.messages);
        EXPECT_EQ(std::vector<K>(all.end() - std::ptrdiff_t(c.tail.size()), all.end()), c.tail);
        EXPECT_EQ(committed_batches(out.messages), c.committed);
        if (c.rewind) {
            const auto& r = std::get<types::Rewind>(out.messages.back());
            EXPECT_EQ(r.height, *c.rewind);
            EXPECT_EQ(r.accounts, (std::vector<std::uint32_t>{1, 5}));
            EXPECT_TRUE(logs.has("Reorganization detected at block " + std::to_string(*c.rewind + 1)));
        }
    }
}

TEST(RuzeSync, ACancelBeforeAnyBlockEndsThePassWithNothingSent) {
    KeyedDatabase db;
    LogCapture logs;
    const auto out = db.run({}, [&](Feed f) -> asio::awaitable<void> {
        f.cancel.send();
        co_return;
    });
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(out.error, "");
    EXPECT_TRUE(out.messages.empty());
    EXPECT_EQ(logs.only({"Sync cancelled", "Cancelling..."}),
              (std::vector<std::string>{"Sync cancelled", "Cancelling..."}));
    EXPECT_TRUE(logs.has("ruze_sync completed"));
}

// The pass is held on a full record queue while the batcher fills every place it has (two queued batches,
// one being handed over, the stream behind them): a cancel then comes after every batch queued before it,
// each closed with its Commit.
TEST(RuzeSync, ACancelTakesEffectOnlyAfterTheBatchesQueuedBeforeIt) {
    KeyedDatabase db;
    LogCapture logs;
    SyntheticChain chain;
    PassDatabase::Pass p;
    p.threshold = 0;
    p.queue = 1;
    p.hold_records = true;
    std::uint32_t fed = 0;
    const auto out = db.run(p, [&](Feed f) -> asio::awaitable<void> {
        // Feed until the stream stays full: everything downstream of it is waiting.
        for (int idle = 0; idle < 50;) {
            auto b = chain.block(0, 1);
            const auto r = f.blocks.try_send(b);
            if (r == net::StreamSender<CompactBlock>::TryResult::sent) {
                ++fed;
                idle = 0;
            } else {
                --chain.next_height; // the block was not taken: make it again next time
                ++idle;
            }
            co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
        }
        f.cancel.send();
    });
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(out.error, "");
    const auto committed = committed_batches(out.messages);
    // At least the batch being processed, the two queued and the one being handed over.
    ASSERT_GE(committed.size(), 4u);
    EXPECT_LT(committed.size(), fed);
    for (std::size_t i = 0; i < committed.size(); ++i)
        EXPECT_EQ(committed[i], 2 + i);
    EXPECT_EQ(types::kind_of(out.messages.back()), MessageKind::Commit);
    EXPECT_TRUE(logs.has("Sync cancelled"));
    EXPECT_EQ(logs.only({"Cancelling..."}).size(), 1u);
}

TEST(RuzeSync, AStalledStreamEndsThePassAndDropsThePartialBatch) {
    KeyedDatabase db;
    LogCapture logs;
    SyntheticChain chain;
    PassDatabase::Pass p;
    p.stall = std::chrono::milliseconds(30);
    bool stream_dropped = false;
    const auto out = db.run(p, [&](Feed f) -> asio::awaitable<void> {
        co_await f.blocks.send(chain.block(1, 1));
        co_await f.pass_ended();
        // The batcher lets go of the stream once its input tasks have seen it stop.
        for (int i = 0; i < 1000 && f.blocks.is_open(); ++i)
            co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
        stream_dropped = !f.blocks.is_open();
    });
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(out.error, "");
    EXPECT_TRUE(out.messages.empty());
    EXPECT_TRUE(stream_dropped);
    const auto lines = logs.only({"Syncing at height ", "Connection stalled. Aborting...", "Cancelling..."});
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 3], "Syncing at height 2");
    EXPECT_EQ(lines[lines.size() - 2], "Connection stalled. Aborting...");
    EXPECT_EQ(lines.back(), "Cancelling...");
}

// Waits, a millisecond at a time, until the log holds `n` lines starting with `prefix`; false after 30 s.
asio::awaitable<bool> logged(LogCapture& logs, std::string prefix, std::size_t n) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (int i = 0; i < 30000; ++i) {
        if (logs.only({prefix}).size() >= n)
            co_return true;
        timer.expires_after(std::chrono::milliseconds(1));
        co_await timer.async_wait(asio::use_awaitable);
    }
    co_return false;
}

// The first block is progress like any other: a block between the timer's first two ticks keeps the pass
// going, although the current height is the start height before it and after it alike.
TEST(RuzeSync, TheFirstBlockCountsAsProgressForTheStallCheck) {
    KeyedDatabase db;
    LogCapture logs;
    SyntheticChain chain;
    PassDatabase::Pass p;
    // Long enough that a block sent just after a tick reaches the batcher before the next one, however
    // loaded the machine.
    p.stall = std::chrono::milliseconds(1500);
    bool ticked = false;
    const auto out = db.run(p, [&](Feed f) -> asio::awaitable<void> {
        // After the first tick, the first block; after the second tick, the next one and the end.
        if (!co_await logged(logs, "Syncing at height ", 1))
            co_return;
        co_await f.blocks.send(chain.block(1, 1));
        ticked = co_await logged(logs, "Syncing at height ", 2);
        auto next = chain.block(1, 1);
        if (f.blocks.try_send(next) == net::StreamSender<CompactBlock>::TryResult::sent)
            co_await f.blocks.finish();
    });
    ASSERT_TRUE(out.finished);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(out.error, "");
    EXPECT_FALSE(logs.has("Connection stalled. Aborting..."));
    EXPECT_EQ(committed_batches(out.messages), std::vector<std::uint32_t>{3});
}

// A pass that fails lets go of the block stream at once instead of reading on to fill a batch nobody takes:
// here empty blocks, which count nothing toward a batch, follow the failure.
TEST(RuzeSync, AFailedPassStopsReadingTheStream) {
    KeyedDatabase db;
    SyntheticChain chain;
    PassDatabase::Pass p;
    p.threshold = 2;
    // Only so that a batcher that reads on still ends the test, at its stall.
    p.stall = std::chrono::milliseconds(1000);
    std::size_t sent_after_failure = 0;
    bool stream_dropped = false;
    const auto out = db.run(p, [&](Feed f) -> asio::awaitable<void> {
        co_await f.blocks.send(chain.block(0, 1));
        auto bad = chain.block(0, 1);
        bad.mutable_vtx(0)->mutable_actions(0)->set_cmx(std::string(31, 'x'));
        co_await f.blocks.send(bad);
        co_await f.pass_ended();
        // Far more empty blocks than the stream holds: a batcher still reading takes them all.
        for (int i = 0; i < 200 && f.blocks.is_open(); ++i) {
            auto empty = chain.block(0, 0);
            if (f.blocks.try_send(empty) == net::StreamSender<CompactBlock>::TryResult::sent)
                ++sent_after_failure;
            co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
        }
        stream_dropped = !f.blocks.is_open();
    });
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(out.error, "Malformed compact block at height 3");
    EXPECT_TRUE(stream_dropped);
    EXPECT_LT(sent_after_failure, 20u);
}

TEST(RuzeSync, AMalformedBlockFailsItsBatchBeforeAnyOfItsRecords) {
    struct Case {
        const char* name;
        std::function<void(CompactBlock&)> spoil;
        std::string error;
    };
    const auto tx = [](std::function<void(rpc::CompactTx&)> f) {
        return [f](CompactBlock& b) { f(*b.mutable_vtx(0)); };
    };
    const std::string at_3 = "Malformed compact block at height 3";
    const std::vector<Case> cases = {
        {"a 31-byte Orchard nullifier",
         tx([](rpc::CompactTx& t) { t.mutable_actions(0)->set_nullifier(std::string(31, 'a')); }), at_3},
        {"a 33-byte Orchard cmx", tx([](rpc::CompactTx& t) { t.mutable_actions(0)->set_cmx(std::string(33, 'a')); }),
         at_3},
        {"an empty Sapling cmu", tx([](rpc::CompactTx& t) { t.mutable_outputs(0)->set_cmu(""); }), at_3},
        {"a short Sapling spend nullifier", tx([](rpc::CompactTx& t) { t.add_spends()->set_nf(std::string(5, 'a')); }),
         at_3},
        {"a short Ironwood cmx", tx([](rpc::CompactTx& t) {
             auto* a = t.add_ironwood_actions();
             a->set_nullifier(std::string(32, 'a'));
             a->set_cmx(std::string(3, 'a'));
         }),
         at_3},
        {"a 31-byte block hash", [](CompactBlock& b) { b.set_hash(std::string(31, 'h')); }, at_3},
        // The server's heights are checked against the range asked for, not believed.
        {"a block at a height not asked for", [](CompactBlock& b) { b.set_height(7); },
         "Malformed compact block at height 7"},
        {"a block at height 0 after height 2", [](CompactBlock& b) { b.set_height(0); },
         "Malformed compact block at height 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyedDatabase db;
        SyntheticChain chain;
        std::vector<CompactBlock> blocks = {chain.block(1, 1), chain.block(1, 1)};
        c.spoil(blocks[1]);
        PassDatabase::Pass p;
        p.threshold = 0;
        const auto out = db.run(p, feed_all(blocks));
        ASSERT_TRUE(out.finished);
        EXPECT_EQ(out.error, c.error);
        // The first batch is whole; nothing of the second went out.
        EXPECT_EQ(committed_batches(out.messages), std::vector<std::uint32_t>{2});
        EXPECT_EQ(types::kind_of(out.messages.back()), MessageKind::Commit);
    }
}

} // namespace
} // namespace zenvik::ruze::test

namespace zenvik::ruze::test {
namespace {

// The issued assets of a batch go out first, with the asset base of their issuer and description; a bad
// entry fails the batch before any of its records.
TEST(RuzeSync, TheIssuedAssetsOfABatchComeFirstAndABadOneFailsTheBatch) {
    struct Case {
        const char* name;
        std::string desc;
        Bytes ik;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a valid issuance", std::string(32, 'd'), issuer_key(0x33), ""},
        {"a 31-byte description hash", std::string(31, 'd'), issuer_key(0x33),
         "Invalid asset_desc_hash length in issuance at height 3"},
        {"an issuer key that does not decode", std::string(32, 'd'), Bytes(33, 0xff),
         "invalid issuer key in issuance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyedDatabase db;
        SyntheticChain chain;
        std::vector<CompactBlock> blocks = {chain.block(1, 1), chain.block(1, 1)};
        auto* issuance = blocks[1].mutable_vtx(0)->add_issuances();
        issuance->set_asset_desc_hash(c.desc);
        issuance->set_ik(str(c.ik));
        issuance->set_finalize(true);
        PassDatabase::Pass p;
        p.threshold = 0;
        const auto out = db.run(p, feed_all(blocks));
        ASSERT_TRUE(out.finished);
        EXPECT_EQ(out.error, c.error);
        const auto committed = committed_batches(out.messages);
        if (!c.error.empty()) {
            EXPECT_EQ(committed, std::vector<std::uint32_t>{2});
            EXPECT_EQ(types::kind_of(out.messages.back()), MessageKind::Commit);
            continue;
        }
        ASSERT_EQ(committed, (std::vector<std::uint32_t>{2, 3}));
        // The second batch opens with its Issuance.
        std::size_t after_first = 0;
        while (types::kind_of(out.messages[after_first]) != MessageKind::Commit)
            ++after_first;
        const auto& r = std::get<types::Issuance>(out.messages.at(after_first + 1));
        std::array<std::uint8_t, 32> desc{};
        std::copy(c.desc.begin(), c.desc.end(), desc.begin());
        EXPECT_EQ(r.asset_base, bytes(asset_base_of(c.ik, desc)));
        EXPECT_EQ(r.ik, c.ik);
        EXPECT_EQ(r.asset_desc_hash, bytes(c.desc));
        EXPECT_EQ(r.height, 3u);
        EXPECT_TRUE(r.finalized);
    }
}

// A network of its own heights without the Ironwood upgrade has no Ironwood synchronizer; the others have
// one, also before the upgrade activates.
TEST(RuzeSync, TheIronwoodPoolIsScannedWhereTheNetworkCanHaveIt) {
    struct Case {
        const char* name;
        zcash_trees::Network network;
        bool ironwood;
    };
    const std::vector<Case> cases = {
        {"regtest, before its activation at 250", zcash_trees::Network::regtest(false), true},
        {"an asset test network without the upgrade", zcash_trees::Network::zsa_test(), false},
        {"the main network", zcash_trees::Network::main(), true},
        {"the test network", zcash_trees::Network::test(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyedDatabase db;
        db.network = c.network;
        SyntheticChain chain;
        const auto out = db.run({}, feed_all({chain.block(0, 1)}));
        ASSERT_EQ(out.error, "");
        std::vector<std::uint8_t> pools;
        for (const auto& m : out.messages)
            if (auto* cp = std::get_if<types::Checkpoint>(&m))
                pools.push_back(cp->pool);
        const std::vector<std::uint8_t> expected =
            c.ironwood ? std::vector<std::uint8_t>{1, 2, 3} : std::vector<std::uint8_t>{1, 2};
        EXPECT_EQ(pools, expected);
    }
}

} // namespace
} // namespace zenvik::ruze::test
