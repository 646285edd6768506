// The engine's exports for the message bridge and the threads operations run on: asynchronous
// operations on the runtime's io_context, worker-pool operations on a thread pool, synchronous ones
// on the caller's thread; awaited operations as coroutines on the io_context.

#include "bridge/callback.h"
#include "bridge/dispatch.h"
#include "bridge_content_hash.h"

#include "qvcommon/bytes.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#define ZENVIK_EXPORT extern "C" __attribute__((visibility("default")))

namespace zenvik::bridge {
namespace {

using PostFn = bool (*)(std::int64_t port, const std::uint8_t* data, std::int32_t length);
using ShutdownFn = void (*)();
std::atomic<PostFn> g_post{nullptr};
std::atomic<ShutdownFn> g_shutdown{nullptr};

struct Threads {
    Threads() : guard(boost::asio::make_work_guard(io)), pool(4) {
        for (int i = 0; i < 2; ++i)
            runners.emplace_back([this] { io.run(); });
    }
    boost::asio::io_context io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard;
    boost::asio::thread_pool pool;
    std::vector<std::thread> runners;
};

// Made on first use and kept for the life of the process: operations may still be running when the
// process exits, and nothing may be torn down under them.
Threads& threads() {
    static Threads* t = new Threads();
    return *t;
}

void reply_with(wire::Writer& reply, Action action, const std::string& text) {
    wire::write(reply, std::uint8_t{action});
    wire::write(reply, text);
}

// An operation's error result is its own (action 1); anything else escaping it is an engine fault.
void reply_with_current_exception(wire::Writer& reply) {
    reply.clear();
    try {
        throw;
    } catch (const EngineError& e) {
        reply_with(reply, Action::error, e.what());
    } catch (const std::exception& e) {
        reply_with(reply, Action::fault, e.what());
    } catch (...) {
        reply_with(reply, Action::fault, "unknown engine fault");
    }
}

// Arguments may carry passwords and seed phrases: their buffer is cleared before it goes back.
void free_arguments(std::uint8_t* data, std::int32_t length) {
    if (data != nullptr && length > 0)
        qvcommon::secureWipe(data, static_cast<std::size_t>(length));
    std::free(data);
}

// The parameters are copied into the coroutine's frame, so the buffer outlives every suspension.
boost::asio::awaitable<void> run_awaited(const Operation* op, std::int64_t port, std::uint8_t* data,
                                         std::int32_t length) {
    wire::Writer reply;
    try {
        wire::Reader reader(data, length < 0 ? 0 : static_cast<std::size_t>(length));
        co_await op->await(reader, reply);
    } catch (...) {
        reply_with_current_exception(reply);
    }
    free_arguments(data, length);
    post(port, reply.data(), reply.length());
}

} // namespace

boost::asio::awaitable<void> on_worker_pool(std::function<void()> work) {
    // `work` lives in this frame, which waits until the pool is done with it.
    co_await boost::asio::co_spawn(
        threads().pool,
        [&work]() -> boost::asio::awaitable<void> {
            work();
            co_return;
        },
        boost::asio::use_awaitable);
}

bool post(std::int64_t port, const std::uint8_t* data, std::int32_t length) {
    const PostFn fn = g_post.load();
    return fn != nullptr && fn(port, data, length);
}

std::uint64_t adopt_object(std::shared_ptr<void> object) {
    auto* counted = new Counted();
    counted->object = std::move(object);
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(counted));
}

std::shared_ptr<void> object_of(std::uint64_t handle) {
    auto* counted = reinterpret_cast<Counted*>(static_cast<std::uintptr_t>(handle));
    if (counted == nullptr)
        throw std::invalid_argument("a null engine object handle");
    return counted->object;
}

void retain_object(void* handle) {
    if (handle != nullptr)
        static_cast<Counted*>(handle)->refs.fetch_add(1, std::memory_order_relaxed);
}

void release_object(void* handle) {
    auto* counted = static_cast<Counted*>(handle);
    if (counted != nullptr && counted->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete counted;
}

void notify_shutdown() {
    if (const ShutdownFn fn = g_shutdown.exchange(nullptr))
        fn();
}

void run_operation(std::int32_t id, bool synchronous, const std::uint8_t* args, std::int32_t length,
                   wire::Writer& reply) {
    const Operation* op = find_operation(id);
    try {
        if (op == nullptr)
            throw NotImplemented("not implemented: " + std::to_string(id));
        if ((op->kind == Kind::sync) != synchronous)
            throw std::logic_error("function " + std::to_string(id) + " is not dispatched " +
                                   (synchronous ? "synchronously" : "asynchronously"));
        if (op->run == nullptr)
            throw std::logic_error("function " + std::to_string(id) + " runs only on the engine runtime");
        wire::Reader reader(args, length < 0 ? 0 : static_cast<std::size_t>(length));
        op->run(reader, reply);
        return;
    } catch (...) {
        reply_with_current_exception(reply);
    }
}

} // namespace zenvik::bridge

using namespace zenvik::bridge;

ZENVIK_EXPORT std::int32_t bridge_content_hash() {
    return kContentHash;
}

// realloc-like: a null buffer allocates, a zero capacity frees.
ZENVIK_EXPORT std::uint8_t* bridge_buffer_grow(std::uint8_t* data, std::int32_t new_capacity) {
    return zenvik::wire::Writer::grow_with_realloc(data, new_capacity);
}

ZENVIK_EXPORT void bridge_free_reply(std::uint8_t* data, std::int32_t /*length*/) {
    std::free(data);
}

ZENVIK_EXPORT void bridge_register_post(PostFn fn) {
    g_post.store(fn);
}

ZENVIK_EXPORT void bridge_register_shutdown(ShutdownFn fn) {
    g_shutdown.store(fn);
}

ZENVIK_EXPORT void bridge_dispatch_async(std::int32_t id, std::int64_t port, std::uint8_t* data,
                                         std::int32_t /*capacity*/, std::int32_t length) {
    const Operation* op = find_operation(id);
    if (op != nullptr && op->kind == Kind::awaited) {
        boost::asio::co_spawn(threads().io, run_awaited(op, port, data, length), boost::asio::detached);
        return;
    }
    auto task = [id, port, data, length] {
        zenvik::wire::Writer reply;
        run_operation(id, false, data, length, reply);
        free_arguments(data, length);
        post(port, reply.data(), reply.length());
    };
    if (op != nullptr && op->kind == Kind::pool)
        boost::asio::post(threads().pool, std::move(task));
    else
        boost::asio::post(threads().io, std::move(task));
}

struct BridgeReply {
    std::uint8_t* data;
    std::int32_t length;
};

ZENVIK_EXPORT BridgeReply bridge_dispatch_sync(std::int32_t id, std::uint8_t* data, std::int32_t /*capacity*/,
                                               std::int32_t length) {
    zenvik::wire::Writer reply;
    run_operation(id, true, data, length, reply);
    free_arguments(data, length);
    const std::int32_t n = reply.length();
    return BridgeReply{reply.release(), n};
}

// The application's answer to a callback call: `ok` non-zero for success, otherwise `text` holds the
// failure's UTF-8 message. Returns 1 when a call waited under this id.
ZENVIK_EXPORT std::int32_t bridge_callback_result(std::uint64_t call, std::int32_t ok,
                                                  const std::uint8_t* text, std::int32_t length) {
    std::optional<std::string> failure;
    if (ok == 0)
        failure.emplace(text == nullptr || length <= 0 ? std::string("the application's callback failed")
                                                       : std::string(reinterpret_cast<const char*>(text),
                                                                     static_cast<std::size_t>(length)));
    return complete_callback(call, std::move(failure)) ? 1 : 0;
}

#define ZENVIK_OBJECT_REFS(Type)                                                                             \
    ZENVIK_EXPORT void bridge_retain_##Type(void* handle) {                                                  \
        retain_object(handle);                                                                               \
    }                                                                                                        \
    ZENVIK_EXPORT void bridge_release_##Type(void* handle) {                                                 \
        release_object(handle);                                                                              \
    }
ZENVIK_OBJECT_REFS(Mempool)
ZENVIK_OBJECT_REFS(TransparentScanner)
ZENVIK_OBJECT_REFS(KeyVault)
