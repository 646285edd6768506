#pragma once
// The application's half of the bridge runtime: native argument buffers from the engine's allocator,
// one-shot reply ports and stream ports whose messages the engine posts from its own threads and the
// UI thread's event loop delivers, the synchronous calls, and the decoding of a reply's action byte.

#include "bridge_records.h"
#include "core_services/native/native_library.h"
#include "wallets/zcash/zenvik_api/bridge_errors.h"

#include <QByteArray>
#include <QCoroTask>

#include <coroutine>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

namespace qv::zenvik {

using ::zenvik::wire::Reader;
using ::zenvik::wire::Tag;
using ::zenvik::wire::Writer;

// The engine's exports the runtime calls.
struct EngineExports {
    struct SyncReply {
        std::uint8_t* data;
        std::int32_t length;
    };
    std::int32_t (*contentHash)() = nullptr;
    void (*dispatchAsync)(std::int32_t id, std::int64_t port, std::uint8_t* data, std::int32_t capacity,
                          std::int32_t length) = nullptr;
    SyncReply (*dispatchSync)(std::int32_t id, std::uint8_t* data, std::int32_t capacity,
                              std::int32_t length) = nullptr;
    std::uint8_t* (*bufferGrow)(std::uint8_t* data, std::int32_t capacity) = nullptr;
    void (*freeReply)(std::uint8_t* data, std::int32_t length) = nullptr;
    void (*registerPost)(bool (*post)(std::int64_t port, const std::uint8_t* data,
                                      std::int32_t length)) = nullptr;
    void (*registerShutdown)(void (*onShutdown)()) = nullptr;

    // Binds every export; a missing one fails with the library's debug information.
    static EngineExports bind(const NativeLibrary& library, const QString& triedPaths);
};

// The engine's reference-count exports of opaque objects, each resolved on first use and kept.
class ZenvikLibWire {
public:
    using RefFn = void (*)(void* handle);
    explicit ZenvikLibWire(NativeLibrary library) : m_library(std::move(library)) {}
    RefFn retain(const std::string& type) {
        return reinterpret_cast<RefFn>(resolve("bridge_retain_" + type));
    }
    RefFn release(const std::string& type) {
        return reinterpret_cast<RefFn>(resolve("bridge_release_" + type));
    }
    // How the application answers one call of a callback the engine holds; resolved on first use, so an
    // engine without callbacks need not export it.
    using CallbackResultFn = std::int32_t (*)(std::uint64_t call, std::int32_t ok, const std::uint8_t* text,
                                              std::int32_t length);
    CallbackResultFn callbackResult() {
        return reinterpret_cast<CallbackResultFn>(resolve("bridge_callback_result"));
    }

private:
    QFunctionPointer resolve(const std::string& symbol);
    NativeLibrary m_library;
    std::mutex m_mutex;
    std::map<std::string, QFunctionPointer> m_bound;
};

// Process-wide receive ports. The engine's post callback may run on any thread; the handler of a port
// runs on the thread that owns the ports (the UI thread), in the order the messages were posted.
namespace ports {
using Handler = std::function<void(const QByteArray&)>;
std::int64_t open(Handler handler, bool oneShot);
void close(std::int64_t port);
bool isOpen(std::int64_t port);
bool post(std::int64_t port, const std::uint8_t* data, std::int32_t length);
} // namespace ports

// A function of the application that the engine may call with one byte string, which becomes the
// callback's own; the call fails when the returned task throws, with the exception's text.
using AppCallback = std::function<QCoro::Task<void>(::zenvik::wire::Bytes)>;

// Decodes the action byte and the rest of a reply: the value, or the exception the action stands for.
void throwUnlessSuccess(Reader& reader, bool hasErrorDecoder, const QByteArray& raw);
template <class R, class F> R decodeReply(const QByteArray& reply, F decode, bool hasErrorDecoder) {
    Reader reader(reinterpret_cast<const std::uint8_t*>(reply.constData()),
                  static_cast<std::size_t>(reply.size()));
    throwUnlessSuccess(reader, hasErrorDecoder, reply);
    return decode(reader);
}
void decodeReplyVoid(const QByteArray& reply, bool hasErrorDecoder);

// The awaitable reply of one asynchronous call.
class ReplyAwaitable {
public:
    struct State {
        QByteArray bytes;
        bool done = false;
        std::coroutine_handle<> waiter;
    };
    explicit ReplyAwaitable(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { m_state->waiter = h; }
    QByteArray await_resume() { return std::move(m_state->bytes); }

private:
    std::shared_ptr<State> m_state;
};

class StreamSubscription;

// A stream of engine items on its own receive port. Items that arrive before anyone listens wait in
// order; an error event ends the stream; cancelling the subscription closes the port.
template <class T> class BridgeStream {
public:
    using OnItem = std::function<void(const T&)>;
    using OnError = std::function<void(std::exception_ptr)>;
    using OnDone = std::function<void()>;

    struct State {
        std::int64_t port = 0;
        std::deque<std::variant<T, std::exception_ptr>> buffered;
        bool ended = false; // the engine's side is over (delivered or still buffered)
        bool listening = false;
        bool cancelled = false;
        bool doneDelivered = false;
        OnItem onItem;
        OnError onError;
        OnDone onDone;

        void deliverEnd() {
            if (listening && !doneDelivered && !cancelled) {
                doneDelivered = true;
                if (onDone)
                    onDone();
            }
        }
        void push(std::variant<T, std::exception_ptr> event) {
            if (cancelled)
                return;
            if (!listening) {
                buffered.push_back(std::move(event));
                return;
            }
            if (event.index() == 0) {
                if (onItem)
                    onItem(std::get<0>(event));
            } else if (onError) {
                onError(std::get<1>(event));
            }
        }
        void end() {
            ended = true;
            if (port != 0) {
                ports::close(port);
                port = 0;
            }
            deliverEnd();
        }
    };

    explicit BridgeStream(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    // One listener per stream.
    StreamSubscription listen(OnItem onItem, OnError onError = {}, OnDone onDone = {});
    bool isEnded() const { return m_state->ended; }
    // Events waiting for a listener.
    std::size_t bufferedCount() const { return m_state->buffered.size(); }
    std::int64_t port() const { return m_state->port; }

private:
    std::shared_ptr<State> m_state;
};

// Cancels its stream when cancelled or destroyed: the port closes and later items are dropped.
class StreamSubscription {
public:
    StreamSubscription() = default;
    explicit StreamSubscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    StreamSubscription(StreamSubscription&& o) noexcept : m_cancel(std::exchange(o.m_cancel, {})) {}
    StreamSubscription& operator=(StreamSubscription&& o) noexcept {
        if (this != &o) {
            cancel();
            m_cancel = std::exchange(o.m_cancel, {});
        }
        return *this;
    }
    ~StreamSubscription() { cancel(); }
    void cancel() {
        if (auto fn = std::exchange(m_cancel, {}))
            fn();
    }

private:
    std::function<void()> m_cancel;
};

template <class T> StreamSubscription BridgeStream<T>::listen(OnItem onItem, OnError onError, OnDone onDone) {
    if (m_state->listening)
        throw BridgeStateError("a bridge stream has one listener");
    m_state->onItem = std::move(onItem);
    m_state->onError = std::move(onError);
    m_state->onDone = std::move(onDone);
    m_state->listening = true;
    auto buffered = std::move(m_state->buffered);
    m_state->buffered.clear();
    for (auto& event : buffered)
        m_state->push(std::move(event));
    if (m_state->ended)
        m_state->deliverEnd();
    std::weak_ptr<State> weak = m_state;
    return StreamSubscription([weak] {
        if (auto state = weak.lock()) {
            state->cancelled = true;
            if (state->port != 0) {
                ports::close(state->port);
                state->port = 0;
            }
        }
    });
}

class BridgeRuntime {
public:
    BridgeRuntime(NativeLibrary library, EngineExports exports)
        : m_exports(exports), m_wire(std::move(library)) {}

    // A writer over a native buffer of the engine's own allocator.
    std::unique_ptr<Writer> newWriter() const { return std::make_unique<Writer>(m_exports.bufferGrow, 64); }

    // Hands the arguments to the engine's asynchronous dispatcher; the reply comes on a one-shot port.
    ReplyAwaitable sendAsync(std::int32_t id, std::unique_ptr<Writer> args);

    template <class R, class F>
    R callSync(std::int32_t id, std::unique_ptr<Writer> args, F decode, bool hasErrorDecoder) {
        const auto reply = dispatchSync(id, std::move(args));
        const ReplyGuard guard{this, reply};
        Reader reader(reply.data, static_cast<std::size_t>(reply.length));
        throwUnlessSuccess(reader, hasErrorDecoder, rawOf(reply));
        return decode(reader);
    }
    void callSyncVoid(std::int32_t id, std::unique_ptr<Writer> args, bool hasErrorDecoder);

    // Starts a streaming operation: the sink argument is the decimal number of the stream's new port.
    template <class T>
    BridgeStream<T> openStream(std::int32_t id, bool synchronous, bool hasErrorDecoder,
                               const std::function<void(Writer*, const std::string&)>& writeArgs) {
        auto state = std::make_shared<typename BridgeStream<T>::State>();
        std::weak_ptr<typename BridgeStream<T>::State> weak = state;
        state->port = ports::open(
            [weak](const QByteArray& message) {
                auto s = weak.lock();
                if (!s)
                    return;
                Reader reader(reinterpret_cast<const std::uint8_t*>(message.constData()),
                              static_cast<std::size_t>(message.size()));
                try {
                    if (message.isEmpty())
                        throw BridgeReplyError("empty bridge stream message");
                    if (static_cast<std::uint8_t>(message[0]) == 2) {
                        s->end();
                        return;
                    }
                    throwUnlessSuccess(reader, true, message);
                    s->push(read(reader, Tag<T>{}));
                } catch (...) {
                    s->push(std::current_exception());
                    s->end();
                }
            },
            false);
        auto args = newWriter();
        writeArgs(args.get(), std::to_string(state->port));
        if (synchronous) {
            callSyncVoid(id, std::move(args), hasErrorDecoder);
        } else {
            // The operation's own reply is not awaited: its port closes itself after one message.
            (void)sendAsync(id, std::move(args));
        }
        return BridgeStream<T>(state);
    }

    // Opens the receive port a callback argument names: each call the engine posts there runs `callback`
    // on this thread and answers the engine when its task ends. The port closes when the engine lets the
    // callback go.
    std::int64_t openCallback(AppCallback callback);

    ZenvikLibWire& wire() { return m_wire; }
    const EngineExports& exports() const { return m_exports; }

private:
    struct ReplyGuard {
        BridgeRuntime* runtime;
        EngineExports::SyncReply reply;
        ~ReplyGuard() { runtime->m_exports.freeReply(reply.data, reply.length); }
    };
    static QByteArray rawOf(const EngineExports::SyncReply& r) {
        return QByteArray::fromRawData(reinterpret_cast<const char*>(r.data), r.length);
    }
    EngineExports::SyncReply dispatchSync(std::int32_t id, std::unique_ptr<Writer> args);

    EngineExports m_exports;
    ZenvikLibWire m_wire;
};

} // namespace qv::zenvik
