// Synchronisation runs against the server fakes: the main scenario's funds, witnesses and history, the
// reorganisations a run follows back to the fork and the one too deep for its checkpoints, and one run at
// a time.

#include "run_fixture.h"

#include "bridge_harness.h"
#include "bridge_ops.h"

#include "sync/cancel.h"
#include "sync/syncing.h"
#include "sync/writer.h"

#include "memo/memo.h"
#include "net/deadline.h"

#include <map>
#include <thread>

namespace zenvik::test {
namespace {

// 5000 zatoshis per logical action: the larger of transparent inputs and outputs, plus per shielded bundle
// the larger of its spends and outputs (an Orchard action is both) but at least two; two at the least.
std::uint64_t zip317_fee(const zp::Transaction& tx) {
    const auto bundle = [](std::size_t in, std::size_t out) -> std::uint64_t {
        return in == 0 && out == 0 ? 0 : std::max<std::size_t>({in, out, 2});
    };
    std::uint64_t logical = std::max(tx.vin.size(), tx.vout.size());
    if (tx.sapling)
        logical += bundle(tx.sapling->spends.size(), tx.sapling->outputs.size());
    if (tx.orchard)
        logical += bundle(tx.orchard->actions.size(), tx.orchard->actions.size());
    if (tx.ironwood)
        logical += bundle(tx.ironwood->actions.size(), tx.ironwood->actions.size());
    return 5000 * std::max<std::uint64_t>(logical, 2);
}

// The regression-test network with its v6 upgrade (Ironwood, and with it issued assets) at height 20 instead
// of 250, so the main scenario reaches issued assets in a few blocks.
zcash_trees::Network early_v6_network() {
    auto n = zcash_trees::Network::regtest(true);
    n.heights[std::size_t(zp::NetworkUpgrade::Nu6_3)] = 20;
    return n;
}

// The asset a scenario issued, and the index into `paid` of its issuance.
struct IssuedAsset {
    zp::Hash32 desc{};
    std::size_t issuance = 0;
};

struct Scenario {
    RunDatabase d;
    std::uint32_t phrase = 0, sapling_key = 0, transparent = 0;
    std::vector<std::uint64_t> phrase_balance{0, 0, 0, 0}, sapling_balance{0, 0, 0, 0},
        transparent_balance{0, 0, 0, 0};
    std::vector<FaucetPayment> paid;
    // What each account received in each payment, by (account, index into `paid`): ZEC, and of issued assets.
    std::map<std::pair<std::uint32_t, std::size_t>, std::int64_t> received;
    std::map<std::pair<std::uint32_t, std::size_t>, std::int64_t> received_asset;

    explicit Scenario(std::optional<zcash_trees::Network> network = std::nullopt) {
        if (network)
            d.network = *network;
        phrase = d.phrase_account("phrase");
        sapling_key = d.sapling_key_account("sapling");
        transparent = d.transparent_account("transparent");
    }
    std::vector<std::uint32_t> accounts() const { return {phrase, sapling_key, transparent}; }

    // Pays every pool of the accounts in a few blocks up to `height`.
    void pay(ZcashChain& chain, std::uint32_t height) {
        const auto t_phrase = *d.taddress(phrase, 0, 0);
        const auto t_only = *d.taddress(transparent, 0, 0);
        chain.mine_to(chain.tip_height() + 2);
        paid.push_back(chain.pay({OrchardRecipient{d.orchard_address(phrase), 150000, zp::Memo{}},
                                  SaplingRecipient{d.sapling_address(phrase), 70000, zp::Memo{}},
                                  TransparentRecipient{t_phrase, 30000}}));
        chain.mine();
        paid.push_back(
            chain.pay({SaplingRecipient{d.sapling_address(sapling_key), 41000, zp::Memo{}},
                       TransparentRecipient{t_only, 12000},
                       OrchardRecipient{d.orchard_address(phrase, zp::Scope::Internal), 5000, zp::Memo{}}}));
        chain.mine();
        received = {
            {{phrase, 0}, 250000}, {{phrase, 1}, 5000}, {{sapling_key, 1}, 41000}, {{transparent, 1}, 12000}};
        chain.mine_to(height);
        phrase_balance = {30000, 70000, 155000, 0};
        sapling_balance = {0, 41000, 0, 0};
        transparent_balance = {12000, 0, 0, 0};
    }
    // On a v6 height: the chain's issuer issues an asset to the phrase account's external and internal
    // addresses, and the faucet pays it a note of that asset in the issued-asset form with a text memo. None
    // of it is ZEC: the balances stay as they were.
    IssuedAsset pay_issued_assets(ZcashChain& chain, std::uint32_t height) {
        zp::Hash32 desc{};
        desc.fill(0xa5);
        paid.push_back(
            chain.pay({IssueRecipient{d.orchard_address(phrase), 700, desc},
                       IssueRecipient{d.orchard_address(phrase, zp::Scope::Internal), 300, desc}}));
        const std::size_t issuance = paid.size() - 1;
        received[{phrase, paid.size() - 1}] = 0;
        received_asset[{phrase, paid.size() - 1}] = 1000;
        chain.mine();
        zp::Memo memo{};
        const std::string text = "an issued asset";
        std::copy(text.begin(), text.end(), memo.begin());
        paid.push_back(chain.pay({OrchardRecipient{d.orchard_address(phrase), 55, memo, ShieldedPool::Orchard,
                                                   std::nullopt, desc}}));
        received[{phrase, paid.size() - 1}] = 0;
        received_asset[{phrase, paid.size() - 1}] = 55;
        chain.mine_to(height);
        return {desc, issuance};
    }
    void expect_balances(const char* where) {
        EXPECT_EQ(d.balance(phrase), phrase_balance) << where;
        EXPECT_EQ(d.balance(sapling_key), sapling_balance) << where;
        EXPECT_EQ(d.balance(transparent), transparent_balance) << where;
    }
    // Each payment is a receipt for each account it paid, of what it paid that account, with the fee its
    // inputs, outputs and actions come to; no account has another transaction.
    void expect_receipts(const ZcashChain& chain) {
        for (const auto& [key, value] : received) {
            const auto& [account, index] = key;
            const auto& txid = paid[index].txid;
            auto row = d.c.prepare("SELECT id_tx, tpe, value, fee, zsa_value, asset_id FROM transactions "
                                   "WHERE account = ? AND txid = ?");
            row.bind(1, account).bind(2, std::vector<std::uint8_t>(txid.begin(), txid.end()));
            if (!row.step()) {
                ADD_FAILURE() << "no transaction of payment " << index << " for account " << account;
                continue;
            }
            EXPECT_EQ(row.u8(1), 1) << "received, payment " << index << " account " << account;
            EXPECT_EQ(row.i64(2), value) << "payment " << index << " account " << account;
            EXPECT_EQ(row.i64(3), std::int64_t(zip317_fee(chain.find_transaction(txid)->tx->tx)))
                << "payment " << index << " account " << account;
            const auto summary = memo::summarize_tx(d.c, row.u32(0));
            EXPECT_EQ(summary.tpe, 1);
            EXPECT_EQ(summary.value, value);
            const auto asset = received_asset.find(key);
            const std::int64_t asset_value = asset == received_asset.end() ? 0 : asset->second;
            EXPECT_EQ(row.i64(4), asset_value) << "payment " << index << " account " << account;
            EXPECT_EQ(summary.zsa_value, asset_value);
            EXPECT_EQ(row.opt_i64(5).has_value(), asset_value != 0)
                << "payment " << index << " account " << account;
        }
        EXPECT_EQ(d.count("SELECT COUNT(*) FROM transactions"), std::int64_t(received.size()));
    }
};

// The issued asset's row, and the text memo of its 612-byte note.
void expect_issued_asset(Scenario& s, const ZcashChain& chain, const IssuedAsset& issued) {
    const auto& desc = issued.desc;
    const auto base = chain.asset_base(desc);
    auto a = s.d.c.prepare("SELECT asset_desc_hash, ik, asset_base, first_seen_height FROM assets");
    ASSERT_TRUE(a.step());
    EXPECT_EQ(a.blob(0), std::vector<std::uint8_t>(desc.begin(), desc.end()));
    EXPECT_EQ(a.blob(1), chain.issuer_key());
    EXPECT_EQ(a.blob(2), std::vector<std::uint8_t>(base.begin(), base.end()));
    EXPECT_EQ(a.u32(3), chain.find_transaction(s.paid.at(issued.issuance).txid)->height);
    EXPECT_FALSE(a.step()) << "one asset";
    EXPECT_EQ(s.d.count("SELECT COUNT(*) FROM notes WHERE id_asset IS NOT NULL AND account = " +
                        std::to_string(s.phrase) + " AND pool = 2"),
              3);
    EXPECT_EQ(s.d.count("SELECT COUNT(*) FROM memos WHERE account = " + std::to_string(s.phrase) +
                        " AND memo_text = 'an issued asset' AND pool = 2"),
              1);
}

TEST(SyncRun, TheMainScenarioOnTheLightwalletdFake) {
    Scenario s(early_v6_network());
    ZcashChain chain(s.d.network);
    s.pay(chain, 22);
    const auto issued = s.pay_issued_assets(chain, 30);
    FakeLightwalletd server(chain);
    asio::io_context io;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> progress;
    const auto reached = synchronize(io, s.d, server.url(), s.accounts(), 30, {}, &progress);
    ASSERT_EQ(reached, 30u);
    s.expect_balances("after the run");
    for (const auto a : s.accounts())
        EXPECT_EQ(s.d.height(a), 30u) << a;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(30u, chain.block(30).header.time));
    EXPECT_EQ(check_witness_roots(s.d, chain, s.phrase), 6) << "ZEC and issued-asset notes alike";
    EXPECT_EQ(check_witness_roots(s.d, chain, s.sapling_key), 1);
    EXPECT_EQ(s.d.count("SELECT COUNT(*) FROM transactions WHERE time = 0"), 0)
        << "every transaction has its time";
    EXPECT_EQ(sync::get_db_height(s.d.c, s.transparent).height, 30u);
    EXPECT_EQ(s.d.count("SELECT COUNT(DISTINCT scope) FROM notes WHERE account = " +
                        std::to_string(s.phrase) + " AND pool = 2"),
              2)
        << "the internal scope is scanned";
    EXPECT_EQ(check_paid_notes(s.d, chain, s.paid), 7);
    s.expect_receipts(chain);
    expect_issued_asset(s, chain, issued);
}

} // namespace
} // namespace zenvik::test

namespace zenvik::test {
namespace {

TEST(SyncRun, ReorganisationsOfOneAndThreeBlocksConvergeToTheNewChain) {
    const struct {
        std::uint32_t depth;
        bool payment_in_dropped_blocks;
    } cases[] = {{1, false}, {3, true}};
    for (const auto& k : cases) {
        Scenario s;
        ZcashChain chain;
        s.pay(chain, 26);
        // A payment in block 29, below a reorganisation of one block and within one of three.
        chain.mine_to(28);
        chain.pay({OrchardRecipient{s.d.orchard_address(s.phrase), 8000, zp::Memo{}}});
        chain.mine();
        chain.mine();
        FakeLightwalletd server(chain);
        asio::io_context io;
        ASSERT_EQ(synchronize(io, s.d, server.url(), s.accounts(), 30), 30u);
        auto before = s.phrase_balance;
        before[2] += 8000;
        EXPECT_EQ(s.d.balance(s.phrase), before) << k.depth;

        server.reorganize(k.depth);
        server.with_chain([](ZcashChain& c) { c.mine(); });
        if (!k.payment_in_dropped_blocks)
            s.phrase_balance[2] += 8000;
        ASSERT_EQ(synchronize(io, s.d, server.url(), s.accounts(), 31), 31u) << k.depth;
        s.expect_balances(k.depth == 1 ? "after one block changed" : "after three blocks changed");
        const auto now = server.read_chain([](const ZcashChain& c) { return c; });
        for (std::uint32_t h = 25; h <= 31; ++h) {
            auto stored = s.d.c.prepare("SELECT hash FROM headers WHERE height = ?");
            stored.bind(1, h);
            if (stored.step()) {
                const auto& want = now.block(h).compact.hash();
                EXPECT_EQ(stored.blob(0), std::vector<std::uint8_t>(want.begin(), want.end()))
                    << "header " << h;
            }
        }
        EXPECT_EQ(check_witness_roots(s.d, now, s.phrase), k.payment_in_dropped_blocks ? 3 : 4) << k.depth;
    }
}

TEST(SyncRun, AReorganisationDeeperThanTheKeptCheckpointsFailsTheRun) {
    Scenario s;
    ZcashChain chain;
    s.pay(chain, 300);
    FakeLightwalletd server(chain);
    asio::io_context io;
    ASSERT_EQ(synchronize(io, s.d, server.url(), s.accounts(), 300), 300u);
    s.expect_balances("before");
    server.reorganize(250);
    server.with_chain([](ZcashChain& c) { c.mine(); });
    try {
        synchronize(io, s.d, server.url(), s.accounts(), 301);
        ADD_FAILURE() << "the run went on";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), sync::kDeepReorganisation);
    }
    // The accounts stay at the oldest checkpoint the walk back reached; nothing below it was touched.
    s.expect_balances("after the failed run");
}

} // namespace
} // namespace zenvik::test

namespace zenvik::test {
namespace {

TEST(SyncRun, TheMainScenarioOnTheZebraFake) {
    Scenario s(early_v6_network());
    ZcashChain chain(s.d.network);
    s.pay(chain, 22);
    const auto issued = s.pay_issued_assets(chain, 30);
    FakeZebra node(chain);
    asio::io_context io;
    ASSERT_EQ(synchronize(io, s.d, node.url(), s.accounts(), 30, {}, nullptr, true), 30u);
    s.expect_balances("after the run");
    EXPECT_EQ(check_witness_roots(s.d, chain, s.phrase), 6);
    EXPECT_EQ(check_witness_roots(s.d, chain, s.sapling_key), 1);
    EXPECT_EQ(s.d.count("SELECT COUNT(*) FROM transactions WHERE time = 0"), 0);
    EXPECT_EQ(check_paid_notes(s.d, chain, s.paid), 7);
    s.expect_receipts(chain);
    expect_issued_asset(s, chain, issued);
}

// Sends a bridge call without waiting for its reply; the reply comes on the returned port.
std::int64_t dispatch(std::int32_t id, Args&& args) {
    const std::int64_t port = Ports::get().open();
    auto& w = args.writer();
    const std::int32_t cap = w.capacity(), len = w.length();
    bridge_dispatch_async(id, port, w.release(), cap, len);
    return port;
}

template <class F> bool wait_until(F condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(SyncRun, ASecondRunEndsAtOnceWithoutItemsAndCancelEndsTheRunInProgress) {
    ZcashChain chain;
    chain.mine_to(40);
    FakeLightwalletd server(chain);
    TempDir dir;
    wire::Coin c = api::coin::coin_open_database(api::coin::coin_new(2), dir.file("run.db"), std::nullopt);
    c = api::coin::coin_set_lwd(c, 0, server.url());
    {
        db::OpenOptions o;
        o.filename = dir.file("run.db");
        db::Connection conn(o);
        wire::NewAccount na;
        na.name = "a";
        na.restore = true;
        na.key = kSyncPhrase;
        na.birth = 1;
        c.account = account::new_account(zcash_trees::Network::regtest(false), conn, na);
    }
    auto run = [&](std::int64_t sink) {
        return dispatch(159, Args() << std::to_string(sink) << std::vector<std::uint32_t>{c.account}
                                    << std::uint32_t(40) << std::uint32_t(10000) << std::uint32_t(100)
                                    << std::uint32_t(200) << true << c);
    };
    auto first_action = [](std::int64_t port) {
        const Message m = Ports::get().next(port);
        return m.empty() ? -1 : int(m[0]);
    };

    {
        // A FROST driver (or any holder) has the lock: the run does nothing and its stream just ends.
        auto held = sync::try_lock_syncing();
        ASSERT_TRUE(held);
        const std::int64_t sink = Ports::get().open();
        const std::int64_t reply = run(sink);
        EXPECT_EQ(success<std::uint32_t>(Ports::get().next(reply)), 0u);
        EXPECT_EQ(first_action(sink), 2) << "no item before the end";
    }

    server.stall("GetBlockRange");
    const std::int64_t sink = Ports::get().open();
    const std::int64_t reply = run(sink);
    ASSERT_TRUE(wait_until([&] { return server.calls("GetBlockRange") == 1; }));
    {
        const std::int64_t other_sink = Ports::get().open();
        const std::int64_t other = run(other_sink);
        EXPECT_EQ(success<std::uint32_t>(Ports::get().next(other)), 0u) << "a second run returns at once";
        EXPECT_EQ(first_action(other_sink), 2);
    }
    success_void(call_async(18, Args()));
    EXPECT_EQ(success<std::uint32_t>(Ports::get().next(reply)), 1u)
        << "the cancelled run ends where it stood";
    EXPECT_EQ(first_action(sink), 2);
    server.release();
    EXPECT_FALSE(sync::syncing_held());
}

} // namespace
} // namespace zenvik::test

namespace zenvik::test {
namespace {

zp::Memo text_memo(const std::string& text) {
    zp::Memo m{};
    std::copy(text.begin(), text.end(), m.begin());
    return m;
}
zp::Memo empty_memo() {
    zp::Memo m{};
    m[0] = 0xF6;
    return m;
}
zp::Memo ff_memo() {
    zp::Memo m{};
    m.fill(0xFF);
    return m;
}

TEST(SyncRun, IronwoodNotesMemosAndAPaymentOutRecoveredUnderTheOutgoingKey) {
    Scenario s;
    ZcashChain chain;
    s.pay(chain, 20);
    const auto fvk = *s.d.keys(s.phrase).orchard;
    zp::OrchardPaymentAddress outside =
        zp::OrchardFullViewingKey(
            zp::OrchardExtendedSpendingKey::master(std::vector<std::uint8_t>(32, 0x61)).to_full_viewing_key())
            .address(zp::DiversifierIndex{});
    chain.pay({OrchardRecipient{s.d.orchard_address(s.phrase), 11000, text_memo("thanks for lunch")},
               SaplingRecipient{s.d.sapling_address(s.phrase), 12000, empty_memo()},
               OrchardRecipient{s.d.orchard_address(s.phrase), 13000, ff_memo()},
               OrchardRecipient{outside, 14000, text_memo("to a friend"), ShieldedPool::Orchard,
                                fvk.dk_ovk().second}});
    chain.mine_to(252);
    chain.pay({OrchardRecipient{s.d.orchard_address(s.phrase), 25000, text_memo("ironwood"),
                                ShieldedPool::Ironwood}});
    chain.mine_to(256);
    s.phrase_balance[1] += 12000;
    s.phrase_balance[2] += 11000 + 13000;
    s.phrase_balance[3] += 25000;

    FakeLightwalletd server(chain);
    asio::io_context io;
    sync::RunSettings settings;
    ASSERT_EQ(synchronize(io, s.d, server.url(), s.accounts(), 256, settings), 256u);
    s.expect_balances("after the run");
    EXPECT_EQ(check_witness_roots(s.d, chain, s.phrase), 7) << "Sapling, Orchard and Ironwood notes alike";
    const std::string phrase = std::to_string(s.phrase);
    EXPECT_EQ(s.d.count("SELECT COUNT(*) FROM memos WHERE account = " + phrase +
                        " AND memo_text = 'thanks for lunch'"),
              1);
    EXPECT_EQ(s.d.count("SELECT COUNT(*) FROM memos WHERE account = " + phrase +
                        " AND memo_text = 'ironwood' AND pool = 3"),
              1);
    EXPECT_EQ(s.d.count("SELECT COUNT(*) FROM outputs WHERE account = " + phrase + " AND value = 14000"), 1)
        << "the payment out, recovered under the outgoing key";
    EXPECT_EQ(s.d.count("SELECT COUNT(*) FROM transactions WHERE account = " + phrase + " AND details = 0"),
              0)
        << "every transaction has its details";
}

} // namespace
} // namespace zenvik::test

namespace zenvik::test {
namespace {

TEST(SyncRun, AStreamCutShortIsTakenUpAgainWhereItEndedAndOneTheServerRefusesFailsTheRun) {
    Scenario s;
    ZcashChain chain;
    s.pay(chain, 30);
    FakeLightwalletd server(chain);
    server.cut_block_stream_after(7);
    asio::io_context io;
    ASSERT_EQ(synchronize(io, s.d, server.url(), s.accounts(), 30), 30u);
    s.expect_balances("after passes of seven blocks each");
    EXPECT_GE(server.calls("GetBlockRange"), 5);
    EXPECT_EQ(check_witness_roots(s.d, chain, s.phrase), 3);

    server.with_chain([](ZcashChain& c) { c.mine_to(35); });
    server.cut_block_stream_after(0);
    try {
        synchronize(io, s.d, server.url(), s.accounts(), 35);
        ADD_FAILURE() << "the run went on";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("stream cut after 0 blocks"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(sync::syncing_held()) << "a failed run gives the lock back";
    for (const auto a : s.accounts())
        EXPECT_EQ(s.d.height(a), 30u) << "nothing of the failed run is kept";
}

// A transparent history that the server fails, lets stall or fills with a message that is no transaction
// after its first transaction, or one whose transaction a Zebra node cannot give: the run fails, its range
// stays to do, and the next run finds every receipt.
TEST(SyncRun, ATransparentHistoryCutShortFailsTheRunAndTheNextRunAsksItAgain) {
    struct Restore {
        net::NetDeadlines saved = net::net_deadlines();
        ~Restore() { net::set_net_deadlines(saved); }
    } restore;
    net::NetDeadlines limits = restore.saved;
    limits.grpc_stream_idle = std::chrono::milliseconds(500);
    net::set_net_deadlines(limits);
    using Fault = FakeLightwalletd::HistoryFault;
    const struct {
        const char* name;
        std::optional<Fault> fault; // none: the Zebra node's transaction look-up fails
    } cases[] = {
        {"an error status", Fault::fail},
        {"a stall", Fault::stall},
        {"a message that does not convert", Fault::junk},
        {"a Zebra node's transaction look-up", std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        RunDatabase d;
        const auto a = d.transparent_account("t");
        const auto address = *d.taddress(a, 0, 0);
        ZcashChain chain;
        for (const std::uint64_t value : {10000u, 20000u, 30000u}) {
            chain.pay({TransparentRecipient{address, value}});
            chain.mine();
        }
        chain.mine_to(10);
        const std::uint32_t before = d.height(a);
        FakeLightwalletd lwd(chain);
        FakeZebra zebra(chain);
        const bool on_zebra = !k.fault;
        const std::string url = on_zebra ? zebra.url() : lwd.url();
        if (k.fault)
            lwd.break_history_after(1, *k.fault);
        else
            zebra.fail_method("getrawtransaction", std::pair{-5, std::string("No such transaction")});
        asio::io_context io;
        try {
            synchronize(io, d, url, {a}, 10, {}, nullptr, on_zebra);
            ADD_FAILURE() << "the run went past the history";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("The server's transparent history ended early"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(d.height(a), before) << "the range is not marked done";
        EXPECT_EQ(d.count("SELECT COUNT(*) FROM notes"), 0);

        lwd.clear_faults();
        zebra.fail_method("getrawtransaction", std::nullopt);
        ASSERT_EQ(synchronize(io, d, url, {a}, 10, {}, nullptr, on_zebra), 10u);
        EXPECT_EQ(d.count("SELECT COUNT(*) FROM notes WHERE pool = 0"), 3);
        EXPECT_EQ(d.count("SELECT SUM(value) FROM notes WHERE pool = 0"), 60000);
        EXPECT_EQ(d.height(a), 10u);
    }
}

} // namespace
} // namespace zenvik::test
