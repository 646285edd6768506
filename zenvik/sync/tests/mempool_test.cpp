// The mempool watcher through the bridge, against the lightwalletd fake: a held transaction reaches it
// with its amounts per account, the next block posts its height, and cancel ends the stream.

#include "bridge_harness.h"
#include "bridge_ops.h"
#include "fake_lightwalletd.h"
#include "sync_fixture.h"

#include "zcash_protocol/keys.h"

extern "C" {
void bridge_retain_Mempool(void*);
void bridge_release_Mempool(void*);
}

namespace zenvik::test {
namespace {

// The next stream item: its action byte and, for an item, the message.
std::pair<int, std::optional<wire::MempoolMsg>> next_item(std::int64_t port) {
    const Message m = Ports::get().next(port);
    if (m.empty())
        return {-1, std::nullopt};
    wire::Reader r(m.data(), m.size());
    const int action = wire::read(r, wire::Tag<std::uint8_t>{});
    if (action != 0)
        return {action, std::nullopt};
    return {0, wire::read(r, wire::Tag<wire::MempoolMsg>{})};
}

std::uint32_t height_of(const std::pair<int, std::optional<wire::MempoolMsg>>& item) {
    EXPECT_EQ(item.first, 0);
    if (!item.second || item.second->value.index() != 0)
        return 0;
    return std::get<0>(item.second->value).field0;
}

zp::OrchardPaymentAddress orchard_address(db::Connection& c, std::uint32_t account) {
    auto s = c.prepare("SELECT xvk FROM orchard_accounts WHERE account = ?");
    s.bind(1, account);
    EXPECT_TRUE(s.step());
    return zp::OrchardFullViewingKey::from_bytes(s.blob(0)).address(zp::DiversifierIndex{});
}

TEST(MempoolWatcher, AHeldTransactionIsPostedWithItsAmountsPerAccountAndEachNewTipWithItsHeight) {
    ZcashChain chain;
    chain.mine_to(5);
    FakeLightwalletd server(std::move(chain));

    TempDir dir;
    wire::Coin c = api::coin::coin_open_database(api::coin::coin_new(2), dir.file("mempool.db"), std::nullopt);
    c = api::coin::coin_set_lwd(c, 0, server.url());
    std::uint32_t a = 0, b = 0;
    zp::OrchardPaymentAddress to_a;
    zp::TransparentAddress t_b;
    const zp::Hash32 spent_nf = [] {
        zp::Hash32 h{};
        h[0] = 0x5C; // a small field element
        return h;
    }();
    {
        SyncDatabase d; // only for its account helpers, on the context's own file
        db::OpenOptions o;
        o.filename = dir.file("mempool.db");
        db::Connection conn(o);
        wire::NewAccount na;
        na.name = "alice";
        na.restore = true;
        na.key = kSyncPhrase;
        na.birth = 1;
        na.useInternal = true;
        a = account::new_account(d.network, conn, na);
        na.name = "bob";
        na.aindex = 1;
        b = account::new_account(d.network, conn, na);
        to_a = orchard_address(conn, a);
        auto s = conn.prepare("SELECT address FROM transparent_address_accounts WHERE account = ? AND scope = 0");
        s.bind(1, b);
        ASSERT_TRUE(s.step());
        t_b = zp::decode_transparent_address(s.text(0), d.network.network_type());
        // Alice holds an Orchard note that the held transaction spends.
        conn.prepare("INSERT INTO notes(height, account, pool, nullifier, tx, value) VALUES (3, ?, 2, ?, 0, 7000)")
            .bind_all(a, std::vector<std::uint8_t>(spent_nf.begin(), spent_nf.end()))
            .run();
    }
    c.account = a;

    const auto handle = [] {
        const Message reply = call_sync(8);
        wire::Reader r(reply.data(), reply.size());
        EXPECT_EQ(wire::read(r, wire::Tag<std::uint8_t>{}), 0);
        return wire::read(r, wire::Tag<std::uint64_t>{});
    }();
    // Each call owns one reference that the application took for it, as the application's wrapper does.
    void* const object = reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle));
    const std::int64_t port = Ports::get().open();
    bridge_retain_Mempool(object);
    success_void(call_async(9, Args() << handle << std::to_string(port) << c));
    EXPECT_EQ(height_of(next_item(port)), 5u) << "the tip when the watcher starts";

    PayOptions options;
    options.orchard_nullifiers = {spent_nf};
    zp::Hash32 txid{};
    server.with_chain([&](ZcashChain& chain) {
        txid = chain.pay({OrchardRecipient{to_a, 50000, zp::Memo{}}, TransparentRecipient{t_b, 20000}}, options).txid;
    });
    const auto item = next_item(port);
    ASSERT_EQ(item.first, 0);
    ASSERT_TRUE(item.second && item.second->value.index() == 1);
    const auto& tx = std::get<1>(item.second->value).field0;
    EXPECT_EQ(tx.txid, ZcashChain::display_hex(txid));
    ASSERT_EQ(tx.amounts.size(), 2u);
    EXPECT_EQ(tx.amounts[0].account, a);
    EXPECT_EQ(tx.amounts[0].accountName, "alice");
    EXPECT_EQ(tx.amounts[0].value, 50000 - 7000) << "received less the note it spends";
    EXPECT_EQ(tx.amounts[1].account, b);
    EXPECT_EQ(tx.amounts[1].value, 20000);
    ASSERT_EQ(tx.notes.size(), 2u);
    const auto orchard = std::find_if(tx.notes.begin(), tx.notes.end(), [](const auto& n) { return n.pool == 2; });
    ASSERT_NE(orchard, tx.notes.end());
    EXPECT_EQ(orchard->value, 50000);
    EXPECT_EQ(orchard->diversifierIndex, 0);
    const auto transparent = std::find_if(tx.notes.begin(), tx.notes.end(), [](const auto& n) { return n.pool == 0; });
    ASSERT_NE(transparent, tx.notes.end());
    EXPECT_EQ(transparent->address, zp::encode_transparent_address(t_b, zcash_trees::Network::regtest(false).network_type()));

    server.mine();
    EXPECT_EQ(height_of(next_item(port)), 6u) << "the block that mined it";

    bridge_retain_Mempool(object);
    success_void(call_async(7, Args() << handle));
    EXPECT_EQ(next_item(port).first, 2) << "cancel ends the stream";
    Ports::get().close(port);
    bridge_release_Mempool(object);
}

} // namespace
} // namespace zenvik::test

