#pragma once
// Time limits of the engine's network exchanges, so that a server or proxy that accepts a connection and
// then stays silent fails the call instead of holding it for ever. The limits are settings of the process
// (tests shorten them); an exchange reads them when it starts.

#include "bridge/dispatch.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace zenvik::net {

struct NetDeadlines {
    // A proxy's part of a connection: reaching the proxy and its SOCKS5 or CONNECT answer.
    std::chrono::milliseconds proxy_handshake = std::chrono::seconds(30);
    // A node's JSON-RPC exchange: the connection with its TLS handshake and request, and then each wait
    // for more of the answer (a large block over a slow link keeps going as long as bytes arrive).
    std::chrono::milliseconds node_exchange = std::chrono::seconds(60);
    // One unary call to a lightwalletd server, and a block range or transparent history stream's wait for
    // its response headers.
    std::chrono::milliseconds grpc_call = std::chrono::seconds(60);
    // How long a block range or transparent history stream may wait for the server's next message before
    // it ends (the mempool stream is quiet between blocks by nature and has no such limit).
    std::chrono::milliseconds grpc_stream_idle = std::chrono::seconds(120);
};

void set_net_deadlines(NetDeadlines deadlines);
NetDeadlines net_deadlines();

// A limit ran out; the text names the step and the limit.
class DeadlineError : public bridge::EngineError {
public:
    using bridge::EngineError::EngineError;
};

// "<what> took longer than <n> s" (or ms below a second).
std::string deadline_text(const std::string& what, std::chrono::milliseconds limit);

// Awaits `op`, cancelling it and throwing DeadlineError(deadline_text(what, limit)) when it is not done
// within `limit`. The operations inside `op` must honour cancellation (Asio's socket and timer operations
// do); the limit's timer runs on the awaiting coroutine's executor.
namespace detail {
// The outcome of an operation as a value, so that the race below ends when the operation ends, failed or
// not (Asio's "or" of awaitables waits for one to succeed, and would hold a failure until the limit).
template <typename T> struct Outcome {
    std::exception_ptr error;
    std::optional<T> value;
};
template <> struct Outcome<void> {
    std::exception_ptr error;
};
template <typename T> boost::asio::awaitable<Outcome<T>> capture(boost::asio::awaitable<T> op) {
    Outcome<T> out;
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(op);
        else
            out.value.emplace(co_await std::move(op));
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}
} // namespace detail

template <typename T>
boost::asio::awaitable<T> within(boost::asio::awaitable<T> op, std::chrono::milliseconds limit, std::string what) {
    using namespace boost::asio::experimental::awaitable_operators;
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, limit);
    // Named, not a temporary of the co_await: g++ 12 destroys such temporaries twice.
    auto captured = detail::capture(std::move(op));
    auto expiry = timer.async_wait(boost::asio::use_awaitable);
    auto race = std::move(captured) || std::move(expiry);
    auto result = co_await std::move(race);
    if (result.index() == 1)
        throw DeadlineError(deadline_text(what, limit));
    auto& outcome = std::get<0>(result);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (std::is_void_v<T>)
        co_return;
    else
        co_return std::move(*outcome.value);
}

} // namespace zenvik::net
