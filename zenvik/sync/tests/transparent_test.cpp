// The transparent side of a run: outputs to derived addresses become pool-0 notes keyed by their
// outpoint, and inputs spending them their spends.

#include "sync_fixture.h"

#include "fake_lightwalletd.h"
#include "coin/client.h"
#include "sync/transparent.h"

namespace zenvik::test {
namespace {

std::vector<std::uint8_t> script_of(const zp::TransparentAddress& a) { return ZcashChain::script_of(a); }

zp::Transaction paying(std::vector<std::pair<zp::TransparentAddress, std::int64_t>> outs,
                       std::vector<zp::OutPoint> ins = {}, std::uint32_t lock_time = 0) {
    zp::Transaction tx;
    tx.version = 5;
    tx.overwintered = true;
    tx.version_group_id = zp::kV5VersionGroupId;
    tx.consensus_branch_id = 0xc8e71055;
    tx.lock_time = lock_time;
    if (ins.empty()) {
        // Not a coinbase: one input from elsewhere.
        zp::TxIn in;
        in.prevout.hash.fill(0xEE);
        in.prevout.index = lock_time;
        tx.vin.push_back(in);
    }
    for (const auto& p : ins) {
        zp::TxIn in;
        in.prevout = p;
        tx.vin.push_back(in);
    }
    for (const auto& [address, value] : outs)
        tx.vout.push_back({value, script_of(address)});
    return tx;
}

TEST(TransparentSync, OutputsToDerivedAddressesBecomeNotesAndTheirInputsSpends) {
    SyncDatabase d;
    const auto a = d.phrase_account("a");
    const auto external = *d.taddress(a, 0, 0);
    const auto change = d.add_taddress(a, 1, 0, 0x31);
    zp::TransparentAddress stranger;
    stranger.hash.fill(0x77);

    const auto receive = paying({{stranger, 5}, {external, 70000}, {change, 3000}}, {}, 1);
    const zp::Hash32 receive_id = zp::txid(receive);
    const auto spend = paying({{stranger, 60000}}, {{receive_id, 1}}, 2);
    const auto unrelated = paying({{stranger, 1}}, {}, 3);
    // The spend comes first: the height order puts the output before it.
    std::vector<net::TransactionItem> items{{120, spend, 0}, {110, receive, 0}, {115, unrelated, 0}};
    auto found = db::in_transaction(d.c, [&] { return sync::store_transparent(d.network, d.c, a, items); });
    EXPECT_EQ(found.notes, 2u);
    EXPECT_EQ(found.spends, 1u);
    EXPECT_EQ(found.received, 73000u);

    const auto key = sync::outpoint_key({receive_id, 1});
    ASSERT_EQ(key.size(), 36u);
    EXPECT_EQ(key[32], 1);
    EXPECT_EQ(key[35], 0) << "the index is little-endian after the internal-order id";
    auto s = d.c.prepare("SELECT value, height, scope IS NULL, taddress FROM notes WHERE pool = 0 AND nullifier = ?");
    s.bind(1, key);
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.i64(0), 70000);
    EXPECT_EQ(s.i64(1), 110);
    EXPECT_TRUE(s.boolean(2));
    EXPECT_EQ(s.i64(3), d.count("SELECT id_taddress FROM transparent_address_accounts WHERE scope = 0 AND dindex = 0"));
    EXPECT_EQ(d.count("SELECT value FROM spends"), -70000);
    EXPECT_EQ(d.count("SELECT t.height FROM spends s JOIN transactions t ON t.id_tx = s.tx"), 120);
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM transactions"), 2) << "a transaction that is not ours is not stored";
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM transactions WHERE time = 0"), 2);

    // The same history again adds nothing; the notes of another account are not spent by our inputs.
    found = db::in_transaction(d.c, [&] { return sync::store_transparent(d.network, d.c, a, items); });
    EXPECT_EQ(found.notes + found.spends, 0u);
    const auto b = d.phrase_account("b", 1);
    found = db::in_transaction(d.c, [&] { return sync::store_transparent(d.network, d.c, b, items); });
    EXPECT_EQ(found.notes + found.spends, 0u);
}

TEST(TransparentSync, TheServersAddressHistoryIsScannedUpToTheBoundPerChain) {
    ZcashChain chain;
    SyncDatabase d;
    const auto a = d.phrase_account("a");
    const auto first = *d.taddress(a, 0, 0);
    for (std::uint32_t i = 1; i <= 7; ++i)
        d.add_taddress(a, 0, i, std::uint8_t(0x40 + i));
    const auto seventh = *d.taddress(a, 0, 7);
    const auto change = d.add_taddress(a, 1, 0, 0x51);
    chain.pay({TransparentRecipient{first, 40000}});
    chain.mine();
    chain.pay({TransparentRecipient{seventh, 9000}});
    chain.pay({TransparentRecipient{change, 1000}});
    chain.mine();
    chain.mine();
    FakeLightwalletd server(std::move(chain));

    const struct {
        std::uint32_t per_chain;
        std::uint32_t start;
        std::int64_t notes;
        std::int64_t total;
    } cases[] = {
        {5, 1, 2, 41000},   // index 7 lies beyond the bound; the change chain has its own bound
        {100, 1, 3, 50000}, // a second scan keeps the first notes and adds the one found now
        {100, 5, 3, 50000}, // nothing in a range without payments
    };
    asio::io_context io;
    for (const auto& k : cases) {
        auto client = run_task(io, coin::connect_direct(server.url()));
        auto cancel = sync::CancelSender::create();
        const auto receiver = cancel.subscribe(io.get_executor());
        EXPECT_TRUE(run_task(io, sync::transparent_sync(d.network, d.c, *client, {a}, k.start, 4, k.per_chain,
                                                        receiver)));
        EXPECT_EQ(d.count("SELECT COUNT(*) FROM notes WHERE pool = 0"), k.notes) << k.per_chain;
        EXPECT_EQ(d.count("SELECT SUM(value) FROM notes WHERE pool = 0"), k.total) << k.per_chain;
    }
    // A cancelled scan stores nothing for the account it was scanning.
    auto client = run_task(io, coin::connect_direct(server.url()));
    auto cancel = sync::CancelSender::create();
    const auto receiver = cancel.subscribe(io.get_executor());
    cancel.send();
    d.c.exec("DELETE FROM notes");
    EXPECT_FALSE(run_task(io, sync::transparent_sync(d.network, d.c, *client, {a}, 1, 4, 100, receiver)));
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM notes"), 0);
}

} // namespace
} // namespace zenvik::test
