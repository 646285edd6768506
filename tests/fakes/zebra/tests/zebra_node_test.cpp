// The engine's Zebra client against the Zebra fake over one regression-test chain: what it reads must be
// the chain's own blocks, transactions and trees, and what it sends must reach the chain only when the
// node accepts it.

#include "zebra_fake.h"

#include "net/text.h"
#include "net/zebra_client.h"
#include "net/zebra_rpc.h"
#include "zcash_protocol/keys.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace asio = boost::asio;
namespace rpc = cash::z::wallet::sdk::rpc;
using namespace zenvik::test;
using zenvik::net::CompactBlock;
using zenvik::net::CompactBlockStream;
using zenvik::net::TransactionStream;
using zenvik::net::TreeStates;
using zenvik::net::zebra::ZebraClient;

template <class T> T run(std::function<asio::awaitable<T>()> body) {
    asio::io_context io;
    auto result = asio::co_spawn(io, body(), asio::use_future);
    io.run();
    return result.get();
}

template <class F> std::string error_of(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

zp::OrchardPaymentAddress orchard_address(std::uint8_t fill) {
    return zp::OrchardExtendedSpendingKey::master(std::vector<std::uint8_t>(32, fill))
        .to_full_viewing_key()
        .address(zp::DiversifierIndex{});
}

zp::SaplingPaymentAddress sapling_address(std::uint8_t fill) {
    return zp::SaplingExtendedSpendingKey::master(std::vector<std::uint8_t>(32, fill)).to_dfvk().default_address().second;
}

// A chain with payments into every pool before and after the Ironwood activation (250).
void grow(ZcashChain& chain) {
    chain.mine_to(10);
    chain.pay({SaplingRecipient{sapling_address(1), 50000, {}}, OrchardRecipient{orchard_address(2), 60000, {}, ShieldedPool::Orchard}});
    chain.mine();
    chain.pay({TransparentRecipient{chain.faucet_address(), 70000}});
    chain.mine_to(251);
    chain.pay({OrchardRecipient{orchard_address(3), 80000, {}, ShieldedPool::Ironwood}});
    chain.mine();
}

// The compact block the node's answers must rebuild: the chain's own, less what a node cannot know.
rpc::CompactBlock as_from_node(rpc::CompactBlock block) {
    block.set_proto_version(0);
    block.clear_header();
    for (auto& tx : *block.mutable_vtx())
        tx.set_fee(0);
    return block;
}

TEST(ZebraFake, TheClientReadsTheChainsBlocksTreesAndTransactions) {
    ZcashChain chain;
    grow(chain);
    FakeZebra node(chain);
    ZebraClient client(node.url(), "");
    const auto& network = chain.network();

    EXPECT_EQ(run<std::uint32_t>([&] { return client.latest_height(); }), chain.tip_height());
    for (std::uint32_t height : {0u, 1u, 11u, 12u, 250u, 252u}) {
        SCOPED_TRACE(height);
        const CompactBlock block = run<CompactBlock>([&] { return client.block(network, height); });
        EXPECT_EQ(block.SerializeAsString(), as_from_node(chain.block(height).compact).SerializeAsString());
        const TreeStates trees = run<TreeStates>([&] { return client.tree_state(height); });
        const auto expected = chain.tree_state(height);
        EXPECT_EQ(zenvik::net::to_hex(trees.sapling), expected.sapling_tree());
        EXPECT_EQ(zenvik::net::to_hex(trees.orchard), expected.orchard_tree());
        EXPECT_EQ(zenvik::net::to_hex(trees.ironwood), expected.ironwood_tree());
    }
    EXPECT_TRUE(run<TreeStates>([&] { return client.tree_state(100); }).ironwood.empty());
    EXPECT_FALSE(run<TreeStates>([&] { return client.tree_state(252); }).ironwood.empty());

    // An Ironwood payment after the activation is read back under the v6 branch.
    const auto& paid = chain.block(252).txs.back();
    std::vector<std::uint8_t> id(paid.txid.begin(), paid.txid.end());
    using Found = std::pair<std::uint32_t, zp::Transaction>;
    const Found found = run<Found>([&] { return client.transaction(network, id); });
    EXPECT_EQ(found.first, 252u);
    EXPECT_EQ(zp::write_transaction(found.second), paid.raw);
    ASSERT_TRUE(found.second.ironwood);

    id[0] ^= 1;
    EXPECT_EQ(error_of([&] { run<Found>([&] { return client.transaction(network, id); }); }),
              "JSON RPC error: No such mempool or main chain transaction");
    EXPECT_EQ(error_of([&] { run<CompactBlock>([&] { return client.block(network, 9999); }); }),
              "JSON RPC error: Block not found");
}

TEST(ZebraFake, RangesAndTransparentHistoryStreamFromTheNode) {
    ZcashChain chain;
    grow(chain);
    FakeZebra node(chain);
    ZebraClient client(node.url(), "");
    const auto& network = chain.network();

    auto range = [&](std::uint32_t start, std::uint32_t end) {
        return run<std::vector<std::uint64_t>>([&]() -> asio::awaitable<std::vector<std::uint64_t>> {
            auto open = client.block_range(network, start, end);
            CompactBlockStream stream = co_await std::move(open);
            std::vector<std::uint64_t> heights;
            while (auto block = co_await stream.next())
                heights.push_back(block->height());
            co_return heights;
        });
    };
    EXPECT_EQ(range(5, 30).size(), 26u);
    node.fail_blocks({8});
    EXPECT_EQ(range(5, 30), (std::vector<std::uint64_t>{5, 6, 7}));
    node.fail_blocks({});

    const std::string faucet = zp::encode_transparent_address(chain.faucet_address(), network.network_type());
    const auto expected = chain.transparent_transactions(chain.faucet_address(), 10, 20);
    ASSERT_GT(expected.size(), 2u);
    using Items = std::vector<std::pair<std::uint32_t, std::string>>;
    const Items items = run<Items>([&]() -> asio::awaitable<Items> {
        auto open = client.taddress_txs(network, faucet, 10, 20);
        TransactionStream stream = co_await std::move(open);
        Items out;
        while (auto item = co_await stream.next()) {
            EXPECT_EQ(item->size, 0u);
            const auto id = zp::txid(item->tx);
            out.emplace_back(item->height, std::string(id.begin(), id.end()));
        }
        co_return out;
    });
    Items wanted;
    for (const auto& f : expected)
        wanted.emplace_back(f.height, std::string(f.tx->txid.begin(), f.tx->txid.end()));
    EXPECT_EQ(items, wanted);
}

TEST(ZebraFake, ABroadcastIsMinedOnceAndItsReplayIsRefused) {
    // Two chains of one seed are equal: the second builds a payment the node's chain has not seen.
    ZcashChain chain, twin;
    chain.mine_to(12);
    twin.mine_to(12);
    FakeZebra node(chain);
    ZebraClient client(node.url(), "");
    const FaucetPayment payment = twin.pay({SaplingRecipient{sapling_address(4), 40000, {}}});
    const ChainBytes raw = zp::write_transaction(payment.tx);

    const std::string sent = run<std::string>([&] { return client.post_transaction(0, raw); });
    EXPECT_EQ(sent, ZcashChain::display_hex(payment.txid));
    std::uint32_t tip = 0;
    node.with_chain([&](ZcashChain& c) { tip = c.tip_height(); });
    EXPECT_EQ(tip, 13u);
    node.with_chain([&](ZcashChain& c) { EXPECT_TRUE(c.find_transaction(payment.txid)); });

    EXPECT_EQ(error_of([&] { run<std::string>([&] { return client.post_transaction(0, raw); }); }),
              "JSON RPC error: transaction already in block chain");
    ChainBytes cut = raw;
    cut.resize(cut.size() - 1);
    EXPECT_NE(error_of([&] { run<std::string>([&] { return client.post_transaction(0, cut); }); })
                  .find("JSON RPC error: TX decode failed"),
              std::string::npos);

    // A payment from a coin the chain does not have.
    zp::Transaction unknown_coin = twin.pay({SaplingRecipient{sapling_address(5), 40000, {}}}).tx;
    ASSERT_FALSE(unknown_coin.vin.empty());
    unknown_coin.vin[0].prevout.hash[0] ^= 0xff;
    const std::string refused = error_of(
        [&] { run<std::string>([&] { return client.post_transaction(0, zp::write_transaction(unknown_coin)); }); });
    EXPECT_EQ(refused, "JSON RPC error: input not found or already spent");

    node.fail_method("getblockcount", std::pair{-28, std::string("Loading block index")});
    EXPECT_EQ(error_of([&] { run<std::uint32_t>([&] { return client.latest_height(); }); }),
              "JSON RPC error: Loading block index");
    EXPECT_EQ(node.calls("sendrawtransaction"), 4);
}

} // namespace
