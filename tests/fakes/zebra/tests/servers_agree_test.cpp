// The two server kinds over one chain: the lightwalletd client against the lightwalletd fake and the node
// client against the node fake, both opened by the context's client selection, must give the same answers
// to every operation of the server interface. What a node cannot tell is the only difference: its compact
// blocks carry no header and fee 0 (and compact format version 0), its history items size 0, and its
// mempool stream ends at once.

#include "fake_lightwalletd.h"
#include "zebra_fake.h"

#include "coin/client.h"
#include "net/lwd_server.h"
#include "zcash_protocol/keys.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace asio = boost::asio;
namespace rpc = cash::z::wallet::sdk::rpc;
using namespace zenvik;
using namespace zenvik::test;

template <class T> T run(asio::io_context& io, asio::awaitable<T> task) {
    auto result = asio::co_spawn(io, std::move(task), asio::use_future);
    io.restart();
    io.run();
    return result.get();
}

// Opens a stream and reads it to its end in one task: a stream's task waits while nobody reads.
template <class T> asio::awaitable<std::vector<T>> drain(asio::awaitable<net::Stream<T>> open) {
    net::Stream<T> stream = co_await std::move(open);
    std::vector<T> all;
    while (auto item = co_await stream.next())
        all.push_back(std::move(*item));
    co_return all;
}

zp::OrchardPaymentAddress orchard_address(std::uint8_t fill) {
    return zp::OrchardExtendedSpendingKey::master(std::vector<std::uint8_t>(32, fill))
        .to_full_viewing_key()
        .address(zp::DiversifierIndex{});
}

zp::SaplingPaymentAddress sapling_address(std::uint8_t fill) {
    return zp::SaplingExtendedSpendingKey::master(std::vector<std::uint8_t>(32, fill)).to_dfvk().default_address().second;
}

// Payments into every pool, transparent ones to the faucet among them, before and after Ironwood (250), and
// at 252 an issuance with a payment of the issued asset in its 612-byte form.
ZcashChain grown_chain() {
    ZcashChain chain;
    chain.mine_to(5);
    chain.pay({SaplingRecipient{sapling_address(1), 50000, {}},
               OrchardRecipient{orchard_address(2), 60000, {}, ShieldedPool::Orchard}});
    chain.mine();
    chain.pay({TransparentRecipient{chain.faucet_address(), 70000}});
    chain.mine();
    chain.mine_to(250);
    chain.pay({OrchardRecipient{orchard_address(3), 80000, {}, ShieldedPool::Ironwood}});
    chain.mine();
    zp::Hash32 desc{};
    desc.fill(0x3c);
    chain.pay({IssueRecipient{orchard_address(4), 900, desc, true}});
    chain.pay({OrchardRecipient{orchard_address(5), 90, {}, ShieldedPool::Orchard, std::nullopt, desc}});
    chain.mine();
    chain.mine_to(253);
    return chain;
}

rpc::CompactBlock as_a_node_tells_it(rpc::CompactBlock block) {
    block.set_proto_version(0);
    block.clear_header();
    for (auto& tx : *block.mutable_vtx())
        tx.set_fee(0);
    return block;
}

struct BothServers {
    ZcashChain chain = grown_chain();
    // Chains of one seed and one history are equal: each server gets its own, and a third builds payments.
    ZcashChain twin = chain;
    FakeLightwalletd lightwalletd{chain};
    FakeZebra zebra{chain};
    asio::io_context io;
    std::unique_ptr<net::LwdServer> lwd;
    std::unique_ptr<net::LwdServer> node;
    const zcash_trees::Network network = zcash_trees::Network::regtest(false);

    BothServers() {
        wire::Coin c;
        c.coin = 2;
        c.url = lightwalletd.url();
        c.serverType = 0;
        lwd = run(io, coin::client(c));
        c.url = zebra.url();
        c.serverType = 1;
        // A node client takes no Tor setting from the context.
        c.useTor = true;
        node = run(io, coin::client(c));
    }
};

TEST(ServersAgree, EveryReadOfOneChainIsTheSameFromBothKindsOfServer) {
    BothServers s;
    const std::uint32_t tip = run(s.io, s.lwd->latest_height());
    EXPECT_EQ(tip, 253u);
    EXPECT_EQ(run(s.io, s.node->latest_height()), tip);

    for (std::uint32_t h : {1u, 6u, 7u, 249u, 250u, 251u, 252u, tip}) {
        SCOPED_TRACE(h);
        const rpc::CompactBlock from_lwd = run(s.io, s.lwd->block(s.network, h));
        const rpc::CompactBlock from_node = run(s.io, s.node->block(s.network, h));
        EXPECT_EQ(from_node.SerializeAsString(), as_a_node_tells_it(from_lwd).SerializeAsString());
        EXPECT_FALSE(from_lwd.header().empty());

        const net::TreeStates lwd_trees = run(s.io, s.lwd->tree_state(h));
        const net::TreeStates node_trees = run(s.io, s.node->tree_state(h));
        EXPECT_EQ(node_trees.sapling, lwd_trees.sapling);
        EXPECT_EQ(node_trees.orchard, lwd_trees.orchard);
        EXPECT_EQ(node_trees.ironwood, lwd_trees.ironwood);
        // Before Ironwood both tell an empty tree; from its activation on, both the same frontier.
        EXPECT_EQ(lwd_trees.ironwood.empty(), h < 250) << h;
        if (h == 252) {
            ASSERT_EQ(from_lwd.vtx_size(), 2);
            EXPECT_EQ(from_lwd.vtx(0).issuances_size(), 1) << "the issuance";
            for (const auto& a : from_lwd.vtx(1).actions())
                EXPECT_EQ(a.ciphertext().size(), zp::kAssetCompactCiphertextSize) << "the issued-asset payment";
        }
    }

    const auto lwd_blocks = run(s.io, drain(s.lwd->block_range(s.network, 1, tip)));
    const auto node_blocks = run(s.io, drain(s.node->block_range(s.network, 1, tip)));
    ASSERT_EQ(lwd_blocks.size(), tip);
    ASSERT_EQ(node_blocks.size(), tip);
    for (std::size_t i = 0; i < lwd_blocks.size(); ++i)
        EXPECT_EQ(node_blocks[i].SerializeAsString(), as_a_node_tells_it(lwd_blocks[i]).SerializeAsString()) << i;

    // Every transaction of the chain, by id: the same height and the same transaction.
    for (std::uint32_t h : {6u, 7u, 251u, 252u}) {
        for (const ChainTx& tx : s.chain.block(h).txs) {
            const std::vector<std::uint8_t> id(tx.txid.begin(), tx.txid.end());
            const auto [lwd_height, lwd_tx] = run(s.io, s.lwd->transaction(s.network, id));
            const auto [node_height, node_tx] = run(s.io, s.node->transaction(s.network, id));
            EXPECT_EQ(lwd_height, h);
            EXPECT_EQ(node_height, h);
            EXPECT_EQ(zp::write_transaction(node_tx), zp::write_transaction(lwd_tx));
            EXPECT_EQ(zp::write_transaction(node_tx), tx.raw);
        }
    }

    const std::string faucet = zp::encode_transparent_address(s.chain.faucet_address(), s.network.network_type());
    for (const auto& [first, last] : {std::pair{1u, tip}, std::pair{6u, 7u}, std::pair{200u, 210u}}) {
        SCOPED_TRACE(first);
        const auto lwd_items = run(s.io, drain(s.lwd->taddress_txs(s.network, faucet, first, last)));
        const auto node_items = run(s.io, drain(s.node->taddress_txs(s.network, faucet, first, last)));
        ASSERT_EQ(node_items.size(), lwd_items.size());
        EXPECT_EQ(lwd_items.size(), s.chain.transparent_transactions(s.chain.faucet_address(), first, last).size());
        for (std::size_t i = 0; i < lwd_items.size(); ++i) {
            EXPECT_EQ(node_items[i].height, lwd_items[i].height);
            EXPECT_EQ(zp::txid(node_items[i].tx), zp::txid(lwd_items[i].tx));
            EXPECT_EQ(node_items[i].size, 0u);
            EXPECT_EQ(lwd_items[i].size, zp::write_transaction(lwd_items[i].tx).size());
        }
    }

    EXPECT_TRUE(run(s.io, drain(s.node->mempool_stream(s.network))).empty());
}

TEST(ServersAgree, ABroadcastGetsTheSameIdFromBothAndIsMinedByBoth) {
    BothServers s;
    const FaucetPayment payment = s.twin.pay({SaplingRecipient{sapling_address(7), 30000, {}},
                                              OrchardRecipient{orchard_address(8), 20000, {}, ShieldedPool::Ironwood}});
    const ChainBytes raw = zp::write_transaction(payment.tx);
    const std::uint32_t tip = run(s.io, s.node->latest_height());
    const std::string from_lwd = run(s.io, s.lwd->post_transaction(tip + 1, raw));
    const std::string from_node = run(s.io, s.node->post_transaction(tip + 1, raw));
    EXPECT_EQ(from_lwd, ZcashChain::display_hex(payment.txid));
    EXPECT_EQ(from_node, from_lwd);

    EXPECT_EQ(run(s.io, s.lwd->latest_height()), tip + 1);
    EXPECT_EQ(run(s.io, s.node->latest_height()), tip + 1);
    const rpc::CompactBlock from_lwd_block = run(s.io, s.lwd->block(s.network, tip + 1));
    const rpc::CompactBlock from_node_block = run(s.io, s.node->block(s.network, tip + 1));
    EXPECT_EQ(from_node_block.SerializeAsString(), as_a_node_tells_it(from_lwd_block).SerializeAsString());
    EXPECT_EQ(from_node_block.vtx_size(), 1);
}

} // namespace
