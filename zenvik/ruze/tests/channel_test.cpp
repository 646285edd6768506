// The queue of sync records: order kept, the input ending only behind the last record once every clone of
// the sending end is gone, and sends failing once the receiving end has been dropped.

#include "ruze/channel.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

namespace zenvik::ruze {
namespace {

namespace asio = boost::asio;
namespace types = zcash_trees::types;

RuzeSyncMessage header(std::uint32_t height) {
    return types::BlockHeader{height, types::Bytes(32, 1), 0};
}

asio::awaitable<void> send_all(MessageSender tx, std::uint32_t from, std::uint32_t to,
                               std::vector<bool>& results) {
    for (auto h = from; h < to; ++h) {
        RuzeSyncMessage m = header(h);
        results.push_back(co_await tx.send(std::move(m)));
    }
}

asio::awaitable<void> take_all(MessageReceiver rx, std::vector<std::uint32_t>& heights, bool& ended) {
    while (auto m = co_await rx.next())
        heights.push_back(std::get<types::BlockHeader>(*m).height);
    ended = true;
}

TEST(RecordQueue, EveryCloneDeliversInOrderAndTheInputEndsBehindTheLastRecord) {
    asio::io_context io;
    auto [tx, rx] = message_channel(io.get_executor(), 3);
    std::vector<bool> a, b;
    std::vector<std::uint32_t> heights;
    bool ended = false;
    {
        MessageSender clone = tx;
        // Two clones, each sending more than the queue holds; the first one's records all come first.
        asio::co_spawn(io, send_all(std::move(clone), 0, 10, a), asio::detached);
    }
    // The last clone goes while records are still queued: they still arrive.
    asio::co_spawn(io, send_all(std::move(tx), 10, 14, b), asio::detached);
    asio::co_spawn(io, take_all(std::move(rx), heights, ended), asio::detached);
    io.run();
    EXPECT_TRUE(ended);
    EXPECT_EQ(heights.size(), 14u);
    std::vector<std::uint32_t> first, second;
    for (auto h : heights)
        (h < 10 ? first : second).push_back(h);
    EXPECT_EQ(first, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(second, (std::vector<std::uint32_t>{10, 11, 12, 13}));
    EXPECT_EQ(a, std::vector<bool>(10, true));
    EXPECT_EQ(b, std::vector<bool>(4, true));
}

asio::awaitable<void> take_two_and_leave(MessageReceiver rx, std::vector<std::uint32_t>& heights) {
    for (int i = 0; i < 2; ++i)
        if (auto m = co_await rx.next())
            heights.push_back(std::get<types::BlockHeader>(*m).height);
}

TEST(RecordQueue, SendsFailOnceTheReceiverIsGoneAlsoForASenderWaitingForRoom) {
    asio::io_context io;
    auto [tx, rx] = message_channel(io.get_executor(), 1);
    std::vector<bool> results;
    std::vector<std::uint32_t> heights;
    asio::co_spawn(io, send_all(tx, 0, 6, results), asio::detached);
    asio::co_spawn(io, take_two_and_leave(std::move(rx), heights), asio::detached);
    io.run();
    EXPECT_EQ(heights, (std::vector<std::uint32_t>{0, 1}));
    ASSERT_EQ(results.size(), 6u);
    // No send reports success for a record that was not taken; once the receiver has gone none does.
    EXPECT_TRUE(results[0]);
    for (std::size_t i = 2; i < results.size(); ++i)
        EXPECT_FALSE(results[i]) << i;
    EXPECT_FALSE(tx.is_open());
}

} // namespace
} // namespace zenvik::ruze
