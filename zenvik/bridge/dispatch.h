#pragma once
// The engine's half of the message bridge: the operation table the generator writes, and how an
// operation reports its outcome. An EngineError is the operation's own error result (action 1); any
// other exception escaping an operation is an engine fault (action 3).

#include "wire.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace zenvik::bridge {

enum class Kind { sync, async, pool };

struct Operation {
    std::int32_t id;
    Kind kind;
    // Decodes the arguments, runs the engine function and writes the whole reply, action byte first.
    void (*run)(wire::Reader& args, wire::Writer& reply);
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

// Calls the application's shutdown callback, once.
void notify_shutdown();

} // namespace zenvik::bridge
