#include "net/lwd_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace zenvik::net {
namespace {

namespace asio = boost::asio;

using IntStream = Stream<int>;

// Runs a coroutine on `io` to its end and returns its result.
template <typename T> T run(asio::io_context& io, asio::awaitable<T> task) {
    std::optional<T> result;
    std::exception_ptr failure;
    asio::co_spawn(io, std::move(task), [&](std::exception_ptr e, T value) {
        failure = e;
        if (!e)
            result = std::move(value);
    });
    io.restart();
    io.run();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

asio::awaitable<std::vector<int>> drain(IntStream stream) {
    std::vector<int> got;
    while (auto item = co_await stream.next())
        got.push_back(*item);
    co_return got;
}

// A filling task that sends 0, 1, 2 ... up to `count`, recording how many sends it started and whether
// a send was refused.
struct Counter {
    int count = 0;
    bool fail_after = false;
    std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> refused = std::make_shared<std::atomic<bool>>(false);

    asio::awaitable<void> operator()(StreamSender<int>& out) const {
        for (int i = 0; i < count; ++i) {
            ++*started;
            if (!co_await out.send(i)) {
                *refused = true;
                co_return;
            }
        }
        if (fail_after)
            throw std::runtime_error("server went away");
    }
};

TEST(LwdServerStream, DeliversEveryItemInOrderThenEnds) {
    for (int count : {0, 1, 10, 11, 250}) {
        asio::io_context io;
        auto stream = spawn_stream<int>(io.get_executor(), Counter{count});
        auto got = run(io, drain(std::move(stream)));
        ASSERT_EQ(got.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(got[i], i);
    }
}

TEST(LwdServerStream, AFailingTaskEndsTheStreamAfterWhatItDelivered) {
    asio::io_context io;
    auto stream = spawn_stream<int>(io.get_executor(), Counter{3, true});
    EXPECT_EQ(run(io, drain(std::move(stream))), (std::vector<int>{0, 1, 2}));
}

TEST(LwdServerStream, TheTaskWaitsWhileTenItemsAreQueued) {
    asio::io_context io;
    Counter counter{100};
    auto stream = spawn_stream<int>(io.get_executor(), counter);
    // Nobody reads: the task fills the queue and waits at its eleventh send.
    while (io.poll() > 0) {
    }
    EXPECT_EQ(counter.started->load(), 11);
    EXPECT_FALSE(counter.refused->load());

    // One item taken makes room for exactly one more (the task stays blocked, so poll instead of run).
    std::optional<int> first;
    asio::co_spawn(
        io, [&]() -> asio::awaitable<void> { first = co_await stream.next(); }, asio::detached);
    while (io.poll() > 0) {
    }
    EXPECT_EQ(first, 0);
    EXPECT_EQ(counter.started->load(), 12);
}

TEST(LwdServerStream, DroppingTheReceiverEndsTheTaskAtItsNextSend) {
    asio::io_context io;
    Counter counter{1000};
    {
        auto stream = spawn_stream<int>(io.get_executor(), counter);
        while (io.poll() > 0) {
        }
        EXPECT_EQ(counter.started->load(), 11);
    }
    while (io.poll() > 0) {
    }
    EXPECT_TRUE(counter.refused->load());
    EXPECT_EQ(counter.started->load(), 11);
    EXPECT_TRUE(io.stopped());
}

TEST(LwdServerStream, EmptyAndDefaultStreamsEndAtOnce) {
    asio::io_context io;
    EXPECT_TRUE(run(io, drain(IntStream::empty(io.get_executor()))).empty());
    EXPECT_TRUE(run(io, drain(IntStream())).empty());
}

TEST(LwdServerStream, TransactionItemsKeepTheirFields) {
    asio::io_context io;
    auto stream = spawn_stream<TransactionItem>(
        io.get_executor(), [](StreamSender<TransactionItem>& out) -> asio::awaitable<void> {
            TransactionItem item;
            item.height = 7;
            item.tx.version = 5;
            item.size = 321;
            co_await out.send(std::move(item));
        });
    auto got = run(io, [](TransactionStream s) -> asio::awaitable<std::vector<TransactionItem>> {
        std::vector<TransactionItem> all;
        while (auto item = co_await s.next())
            all.push_back(std::move(*item));
        co_return all;
    }(std::move(stream)));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].height, 7u);
    EXPECT_EQ(got[0].tx.version, 5u);
    EXPECT_EQ(got[0].size, 321u);
}

} // namespace
} // namespace zenvik::net
