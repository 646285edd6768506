#pragma once
// A function of the application that the engine calls with one byte string and whose asynchronous
// result it awaits. The application listens on a receive port: each call is posted there as
// [action 0][u64 call id][bytes], and the application answers through bridge_callback_result with
// that id. When the last copy of the callback goes, [action 2] tells the application it may close the
// port. The awaiting coroutine holds no thread while the application works.

#include "bridge/dispatch.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zenvik::bridge {

namespace detail {
struct CallbackState;
}

class Callback {
public:
    explicit Callback(std::int64_t port);

    // Hands `bytes` to the application (they become its own) and completes with its result: nothing on
    // success, EngineError with the application's text on failure. A port nobody listens on fails at once.
    boost::asio::awaitable<void> call(wire::Bytes bytes) const;

    std::int64_t port() const;

private:
    std::shared_ptr<detail::CallbackState> m_state;
};

// On the wire a callback is the number of the application's port.
inline Callback read(wire::Reader& r, wire::Tag<Callback>) {
    return Callback(wire::read(r, wire::Tag<std::int64_t>{}));
}

// Completes a pending call; false when no call waits under this id (answered twice, or never made).
bool complete_callback(std::uint64_t call, std::optional<std::string> failure);

} // namespace zenvik::bridge
