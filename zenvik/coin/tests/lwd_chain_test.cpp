// The lightwalletd client of a context against the lightwalletd fake over the test chain, over TLS: every
// operation of the server interface gives what the chain holds, and broadcasts are judged by the fake's
// checks.

#include "api/network_info.h"
#include "bridge_ops.h"
#include "coin/client.h"
#include "coin/coin.h"
#include "fake_lightwalletd.h"
#include "net/lwd.h"
#include "net/zebra_client.h"
#include "zebra_fake.h"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

namespace zenvik::coin {
namespace {

namespace asio = boost::asio;
using test::FakeLightwalletd;
using test::ZcashChain;
namespace zp = zcash_protocol;

template <typename T> T run(asio::io_context& io, asio::awaitable<T> task) {
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    asio::co_spawn(io, std::move(task), [&](std::exception_ptr e, T value) {
        failure = e;
        if (!e)
            result = std::move(value);
        done = true;
    });
    io.restart();
    while (!done)
        io.run_one();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

template <typename T> asio::awaitable<std::vector<T>> drain(net::Stream<T> stream) {
    std::vector<T> all;
    while (auto item = co_await stream.next())
        all.push_back(std::move(*item));
    co_return all;
}

struct Keys {
    zp::SaplingPaymentAddress sapling;
    zp::OrchardPaymentAddress orchard;
    Keys() {
        const std::vector<std::uint8_t> seed(32, 0x42);
        sapling = zp::SaplingExtendedSpendingKey::master(seed).to_dfvk().default_address().second;
        orchard = zp::OrchardExtendedSpendingKey::master(seed).to_full_viewing_key().address(zp::DiversifierIndex{});
    }
};

struct Fixture {
    FakeLightwalletd server{ZcashChain(), FakeLightwalletd::Transport::tls};
    asio::io_context io;
    std::unique_ptr<net::LwdServer> client;
    const zcash_trees::Network network = zcash_trees::Network::regtest(false);

    Fixture() {
        wire::Coin c;
        c.coin = 2;
        c = api::coin::coin_set_lwd(c, 0, server.url());
        auto connect = coin::client(c, ClientOptions{server.certificate_pem()});
        client = run(io, std::move(connect));
    }
    template <typename T> T operator()(asio::awaitable<T> task) { return run(io, std::move(task)); }
};

TEST(LwdOverChain, EveryReadGivesWhatTheChainHolds) {
    Fixture f;
    const Keys keys;
    f.server.with_chain([&](ZcashChain& c) {
        c.pay({test::SaplingRecipient{keys.sapling, 1000, {}}, test::OrchardRecipient{keys.orchard, 2000, {}}});
        c.mine();
        c.mine_to(12);
    });
    const auto tip = f.server.tip_height();
    EXPECT_EQ(f(f.client->latest_height()), tip);

    for (std::uint32_t h : {1u, 2u, tip}) {
        SCOPED_TRACE(h);
        const auto expected = f.server.read_chain([&](const ZcashChain& c) { return c.block(h).compact; });
        EXPECT_EQ(f(f.client->block(f.network, h)).SerializeAsString(), expected.SerializeAsString());
        const auto trees = f(f.client->tree_state(h));
        const auto state = f.server.read_chain([&](const ZcashChain& c) { return c.block(h); });
        EXPECT_EQ(trees.sapling, state.sapling.serialize());
        EXPECT_EQ(trees.orchard, state.orchard.serialize());
        // No Ironwood before its activation: an empty text, an empty tree.
        EXPECT_TRUE(trees.ironwood.empty());
    }

    auto range = f(f.client->block_range(f.network, 1, tip));
    const auto blocks = f(drain(std::move(range)));
    ASSERT_EQ(blocks.size(), tip);
    for (std::uint32_t i = 0; i < blocks.size(); ++i) {
        const auto expected = f.server.read_chain([&](const ZcashChain& c) { return c.block(i + 1).compact; });
        EXPECT_EQ(blocks[i].SerializeAsString(), expected.SerializeAsString());
    }

    // The shielded payment of block 2, by id, parsed under its branch.
    const auto paid = f.server.read_chain([](const ZcashChain& c) { return c.block(2).txs.at(1); });
    const std::vector<std::uint8_t> txid(paid.txid.begin(), paid.txid.end());
    auto [height, tx] = f(f.client->transaction(f.network, txid));
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(zp::write_transaction(tx), paid.raw);
    EXPECT_EQ(zp::txid(tx), paid.txid);

    // The faucet's transparent history over the whole chain.
    const auto address = f.server.read_chain([](const ZcashChain& c) {
        return zp::encode_transparent_address(c.faucet_address(), zp::NetworkType::Regtest);
    });
    const auto expected = f.server.read_chain([&](const ZcashChain& c) {
        std::vector<std::pair<std::uint32_t, zp::Hash32>> all;
        for (const auto& found : c.transparent_transactions(c.faucet_address(), 1, tip))
            all.emplace_back(found.height, found.tx->txid);
        return all;
    });
    auto history = f(f.client->taddress_txs(f.network, address, 1, tip));
    const auto items = f(drain(std::move(history)));
    ASSERT_EQ(items.size(), expected.size());
    ASSERT_FALSE(items.empty());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].height, expected[i].first);
        EXPECT_EQ(zp::txid(items[i].tx), expected[i].second);
        EXPECT_EQ(items[i].size, zp::write_transaction(items[i].tx).size());
    }
}

TEST(LwdOverChain, BroadcastsAreJudgedByTheServer) {
    Fixture f;
    const Keys keys;
    test::PayOptions unsent;
    unsent.submit = false;
    test::FaucetPayment payment;
    f.server.with_chain([&](ZcashChain& c) { payment = c.pay({test::OrchardRecipient{keys.orchard, 3000, {}}}, unsent); });
    const auto raw = zp::write_transaction(payment.tx);
    const auto tip = f.server.tip_height();

    // A transaction with a broken signature is refused: a failure carrying the server's code and text,
    // never a text that could pass for an id.
    auto broken = payment.tx;
    broken.orchard->actions.at(0).spend_auth_sig[5] ^= 1;
    try {
        f(f.client->post_transaction(tip + 1, zp::write_transaction(broken)));
        ADD_FAILURE() << "a forged transaction was accepted";
    } catch (const net::BroadcastRejected& e) {
        EXPECT_NE(e.code(), 0);
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_EQ(f.server.tip_height(), tip);

    // The real one is accepted under its id and mined.
    const auto id = f(f.client->post_transaction(tip + 1, raw));
    EXPECT_EQ(id, ZcashChain::display_hex(payment.txid));
    EXPECT_EQ(f.server.tip_height(), tip + 1);

    // A scripted refusal with code -1.
    f.server.answer_send_with(-1, "\"0: failed to validate tx\"");
    try {
        f(f.client->post_transaction(tip + 2, raw));
        ADD_FAILURE() << "a refusal was taken for an id";
    } catch (const net::BroadcastRejected& e) {
        EXPECT_EQ(e.code(), -1);
        EXPECT_EQ(std::string(e.what()), "\"0: failed to validate tx\"");
    }
}

TEST(LwdOverChain, ACutRangeEndsAfterWhatArrivedAndARefusedOneFailsAtOnce) {
    Fixture f;
    f.server.with_chain([](ZcashChain& c) { c.mine_to(20); });
    f.server.cut_block_stream_after(3);
    auto range = f(f.client->block_range(f.network, 5, 20));
    const auto blocks = f(drain(std::move(range)));
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks.back().height(), 7u);
    f.server.clear_faults();

    // A server that refuses the range refuses it at once.
    f.server.fail("GetBlockRange", grpc::StatusCode::UNAVAILABLE, "warming up");
    try {
        f(f.client->block_range(f.network, 5, 20));
        ADD_FAILURE() << "no failure";
    } catch (const net::lwd::GrpcError& e) {
        EXPECT_NE(std::string(e.what()).find("warming up"), std::string::npos) << e.what();
    }
}

TEST(LwdOverChain, TheTipAndTheIronwoodPoolAreAskedOfTheContextsServer) {
    FakeLightwalletd server{ZcashChain(), FakeLightwalletd::Transport::plain};
    server.with_chain([](ZcashChain& c) { c.mine_to(249); });
    wire::Coin c;
    c.coin = 2;
    c = api::coin::coin_set_lwd(c, 0, server.url());
    asio::io_context io;
    EXPECT_EQ(run(io, api::network::get_current_height(c)), 249u);
    EXPECT_FALSE(run(io, api::network::is_ironwood_active(c)));
    server.with_chain([](ZcashChain& chain) { chain.mine(); });
    EXPECT_EQ(run(io, api::network::get_current_height(c)), 250u);
    EXPECT_TRUE(run(io, api::network::is_ironwood_active(c)));

    // The activation heights of every network, and a server that cannot be reached.
    const struct {
        std::uint8_t coin;
        std::uint32_t tip;
        bool active;
    } cases[] = {{0, 3428142, false}, {0, 3428143, true}, {1, 4133999, false}, {1, 4134000, true},
                 {2, 249, false},     {2, 250, true},     {3, 4000000000u, false}};
    for (const auto& k : cases) {
        wire::Coin n;
        n.coin = k.coin;
        EXPECT_EQ(api::network::ironwood_active_at(coin::network(n), k.tip), k.active) << int(k.coin) << " " << k.tip;
    }
    wire::Coin gone = api::coin::coin_set_lwd(c, 0, "http://127.0.0.1:1");
    EXPECT_THROW(run(io, api::network::get_current_height(gone)), bridge::EngineError);
    EXPECT_THROW(run(io, api::network::is_ironwood_active(gone)), bridge::EngineError);
}

TEST(LwdOverChain, ANodeContextGetsTheNodeClientWhateverItsTorFlag) {
    ZcashChain chain;
    chain.mine_to(9);
    test::FakeZebra node(chain);
    wire::Coin c;
    c.coin = 2;
    c = api::coin::coin_set_lwd(c, 1, node.url());
    c = api::coin::coin_set_use_tor(c, true);
    asio::io_context io;
    auto connect = coin::client(c);
    auto server = run(io, std::move(connect));
    ASSERT_NE(dynamic_cast<net::zebra::ZebraClient*>(server.get()), nullptr);
    // No Tor client exists in this process, so the node is reached directly.
    EXPECT_EQ(run(io, server->latest_height()), 9u);
}

} // namespace
} // namespace zenvik::coin
