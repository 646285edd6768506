#pragma once
// The engine's half of the message bridge: the operation table the generator writes, and how an
// operation reports its outcome. An EngineError is the operation's own error result (action 1); any
// other exception escaping an operation is an engine fault (action 3).

#include "wire.h"

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace zenvik::bridge {

// `awaited`: a coroutine on the engine runtime that waits (for the application, say) without holding
// one of the runtime's threads.
enum class Kind { sync, async, pool, awaited };

struct Operation {
    std::int32_t id;
    Kind kind;
    // Decodes the arguments, runs the engine function and writes the whole reply, action byte first.
    void (*run)(wire::Reader& args, wire::Writer& reply);
    // The same for an awaited operation (whose `run` is null). The reader's bytes live until it ends.
    boost::asio::awaitable<void> (*await)(wire::Reader& args, wire::Writer& reply);
};

// nullptr for an id the bridge does not know.
const Operation* find_operation(std::int32_t id);

// The error result of a fallible operation; its text reaches the application as EngineException.
class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation whose engine function is not built: a fault, not an error result.
class NotImplemented : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Action bytes leading every reply and stream item.
enum Action : std::uint8_t { success = 0, error = 1, end_of_stream = 2, fault = 3 };

// Runs one operation and returns its encoded reply; never throws.
void run_operation(std::int32_t id, bool synchronous, const std::uint8_t* args, std::int32_t length,
                   wire::Writer& reply);

// Runs `work` on the engine's worker pool and resumes the awaiting coroutine on its own executor once it
// is done, rethrowing what it threw: heavy work (key stretching) holds none of the runtime's threads.
boost::asio::awaitable<void> on_worker_pool(std::function<void()> work);

// Posts one message to an application port; false when the port is closed or no application listens.
bool post(std::int64_t port, const std::uint8_t* data, std::int32_t length);

// Opaque engine objects (Mempool, TransparentScanner, KeyVault) cross the bridge as handles that own
// one counted reference each; the object goes when the last reference is released.
struct Counted {
    std::atomic<std::int64_t> refs{1};
    std::shared_ptr<void> object;
};
// A handle owning the one reference handed over with it.
std::uint64_t adopt_object(std::shared_ptr<void> object);
// The object behind a handle passed to a call; the call's own reference is released with `release_object`.
std::shared_ptr<void> object_of(std::uint64_t handle);
void retain_object(void* handle);
void release_object(void* handle);

// An engine object crossing the bridge. Read from a call's arguments it owns the reference the
// application took for that call and lets it go when the call is done; returned from an operation it
// carries the one reference that passes to the application with the reply.
class Handle {
public:
    Handle() = default;
    static Handle adopt(std::shared_ptr<void> object) { return Handle(adopt_object(std::move(object))); }
    static Handle of_call(std::uint64_t handle) {
        object_of(handle); // refuses a null handle
        return Handle(handle);
    }
    Handle(Handle&& o) noexcept : m_handle(std::exchange(o.m_handle, 0)) {}
    Handle& operator=(Handle&& o) noexcept {
        if (this != &o) {
            reset();
            m_handle = std::exchange(o.m_handle, 0);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    template <class T> std::shared_ptr<T> get() const {
        return std::static_pointer_cast<T>(object_of(m_handle));
    }
    // The raw handle; this object no longer releases it.
    std::uint64_t hand_over() { return std::exchange(m_handle, 0); }

private:
    explicit Handle(std::uint64_t handle) : m_handle(handle) {}
    void reset() {
        if (m_handle != 0)
            release_object(reinterpret_cast<void*>(static_cast<std::uintptr_t>(std::exchange(m_handle, 0))));
    }
    std::uint64_t m_handle = 0;
};

// On the wire a handle is its number; a returned one is followed by the size hint the application
// keeps for the object (none of the engine's objects reports one).
inline Handle read(wire::Reader& r, wire::Tag<Handle>) {
    return Handle::of_call(wire::read(r, wire::Tag<std::uint64_t>{}));
}
inline void write(wire::Writer& w, Handle& h) {
    wire::write(w, h.hand_over());
    wire::write(w, std::int32_t{0});
}

// Calls the application's shutdown callback, once.
void notify_shutdown();

} // namespace zenvik::bridge
