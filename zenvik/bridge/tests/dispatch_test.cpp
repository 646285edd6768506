#include "bridge/dispatch.h"
#include "bridge_content_hash.h"
#include "bridge_harness.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

using namespace zenvik::test;
using namespace zenvik::wire;

namespace {

TEST(EngineDispatch, TheContentHashIsTheGeneratedOne) {
    EXPECT_EQ(bridge_content_hash(), zenvik::bridge::kContentHash);
}

TEST(EngineDispatch, SynchronousAndAsynchronousCallsReplyOnTheirWay) {
    // coin_new with an absent network: one byte of arguments.
    Coin fresh = success<Coin>(call_sync(23, Args() << std::optional<std::uint8_t>{}));
    EXPECT_EQ(fresh, Coin{});
    Coin regtest = success<Coin>(call_sync(23, Args() << std::optional<std::uint8_t>{2}));
    EXPECT_EQ(regtest.coin, 2);

    Coin lwd = success<Coin>(
        call_sync(26, Args() << regtest << std::uint8_t{0} << std::string("http://127.0.0.1:9067")));
    EXPECT_EQ(lwd.url, "http://127.0.0.1:9067");
    EXPECT_EQ(lwd.coin, 2);
    Coin proxied = success<Coin>(call_sync(27, Args() << lwd << std::string("127.0.0.1:9050")));
    EXPECT_EQ(proxied.proxy, "127.0.0.1:9050");

    Coin tor = success<Coin>(call_async(28, Args() << proxied << true));
    EXPECT_TRUE(tor.useTor);
    EXPECT_EQ(tor.url, lwd.url) << "a setter changes its own field only";

    success_void(call_async(22, Args() << Coin{}));
    Coin unknown;
    unknown.coin = 4;
    EXPECT_EQ(failure(call_async(22, Args() << unknown)), std::make_pair(1, std::string("not implemented")));
}

TEST(EngineDispatch, IdsWithoutAnEngineFunctionAndMisdirectedCallsAreFaults) {
    const struct {
        std::int32_t id;
        bool sync;
        const char* text;
    } cases[] = {
        {10, true, "not implemented: 10"},   // not in the definition
        {999, false, "not implemented: 999"},
        {23, false, "function 23 is not dispatched asynchronously"},
        {28, true, "function 28 is not dispatched synchronously"},
    };
    for (const auto& c : cases) {
        const auto reply = c.sync ? call_sync(c.id) : call_async(c.id);
        EXPECT_EQ(failure(reply), std::make_pair(3, std::string(c.text))) << c.id;
    }
}

TEST(EngineDispatch, ArgumentsTooShortForTheOperationAreAFault) {
    const auto reply = call_sync(26, Args() << std::uint8_t{0});
    const auto [action, text] = failure(reply);
    EXPECT_EQ(action, 3);
    EXPECT_NE(text.find("bridge message ends"), std::string::npos) << text;
}

} // namespace

extern "C" {
void bridge_retain_Mempool(void*);
void bridge_release_Mempool(void*);
void bridge_release_TransparentScanner(void*);
}

namespace {

TEST(EngineObjects, AnObjectLivesUntilItsLastReferenceIsReleased) {
    auto object = std::make_shared<int>(7);
    std::weak_ptr<int> watch = object;
    const std::uint64_t handle = zenvik::bridge::adopt_object(std::move(object));
    void* h = reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle));
    bridge_retain_Mempool(h); // a call takes its own reference
    EXPECT_EQ(*std::static_pointer_cast<int>(zenvik::bridge::object_of(handle)), 7);
    bridge_release_Mempool(h); // the application's finalizer
    EXPECT_FALSE(watch.expired()) << "the call still holds it";
    bridge_release_TransparentScanner(h); // the call ends
    EXPECT_TRUE(watch.expired());
}

// A derivation awaited on the worker pool leaves the awaiting thread free for other work while it runs,
// and the awaiting coroutine goes on on its own thread with the result or the failure.
TEST(WorkerPool, AwaitedWorkRunsOffTheAwaitingThreadWhichStaysFree) {
    boost::asio::io_context io;
    auto guard = boost::asio::make_work_guard(io);
    std::thread runner([&] { io.run(); });
    const std::thread::id runtime_thread = runner.get_id();

    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    std::thread::id work_thread, resumed_thread;
    std::string failure;
    std::promise<void> done;
    boost::asio::co_spawn(
        io,
        [&]() -> boost::asio::awaitable<void> {
            co_await zenvik::bridge::on_worker_pool([&] {
                work_thread = std::this_thread::get_id();
                started.set_value();
                released.wait();
            });
            resumed_thread = std::this_thread::get_id();
            try {
                co_await zenvik::bridge::on_worker_pool([] { throw std::runtime_error("derivation failed"); });
            } catch (const std::runtime_error& e) {
                failure = e.what();
            }
            done.set_value();
        },
        boost::asio::detached);

    started.get_future().wait();
    std::promise<std::thread::id> probe;
    boost::asio::post(io, [&] { probe.set_value(std::this_thread::get_id()); });
    auto served = probe.get_future();
    // Bounded only so that a held thread fails the test instead of hanging it.
    ASSERT_EQ(served.wait_for(std::chrono::minutes(2)), std::future_status::ready)
        << "the awaiting thread was held by the work";
    EXPECT_EQ(served.get(), runtime_thread);
    release.set_value();
    done.get_future().wait();

    EXPECT_NE(work_thread, runtime_thread);
    EXPECT_EQ(resumed_thread, runtime_thread);
    EXPECT_EQ(failure, "derivation failed");
    guard.reset();
    runner.join();
}

} // namespace
