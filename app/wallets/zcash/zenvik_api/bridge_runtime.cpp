#include "wallets/zcash/zenvik_api/bridge_runtime.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace qv::zenvik {

namespace ports {
namespace {
struct Port {
    Handler handler;
    bool oneShot;
};
std::mutex g_mutex;
std::map<std::int64_t, Port> g_ports;
std::int64_t g_next = 1;

void deliver(std::int64_t port, const QByteArray& bytes) {
    Handler handler;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_ports.find(port);
        if (it == g_ports.end())
            return; // closed after the post: dropped
        handler = it->second.handler;
        if (it->second.oneShot)
            g_ports.erase(it);
    }
    handler(bytes);
}
} // namespace

std::int64_t open(Handler handler, bool oneShot) {
    std::lock_guard lock(g_mutex);
    const std::int64_t port = g_next++;
    g_ports.emplace(port, Port{std::move(handler), oneShot});
    return port;
}

void close(std::int64_t port) {
    std::lock_guard lock(g_mutex);
    g_ports.erase(port);
}

bool isOpen(std::int64_t port) {
    std::lock_guard lock(g_mutex);
    return g_ports.count(port) != 0;
}

bool post(std::int64_t port, const std::uint8_t* data, std::int32_t length) {
    {
        std::lock_guard lock(g_mutex);
        if (g_ports.count(port) == 0)
            return false;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return false;
    QByteArray bytes(reinterpret_cast<const char*>(data), length);
    // Queued from one thread, the messages keep their order.
    return QMetaObject::invokeMethod(
        app, [port, bytes] { deliver(port, bytes); }, Qt::QueuedConnection);
}
} // namespace ports

namespace {
QString hexOf(const QByteArray& raw) {
    return QString::fromLatin1(raw.toHex(' '));
}
} // namespace

void throwUnlessSuccess(Reader& reader, bool hasErrorDecoder, const QByteArray& raw) {
    const std::uint8_t action = read(reader, Tag<std::uint8_t>{});
    switch (action) {
    case 0:
        return;
    case 1: {
        if (!hasErrorDecoder)
            throw BridgeReplyError("an error reply arrived for an operation without an error decoder: " +
                                   hexOf(raw).toStdString());
        throw EngineException(read(reader, Tag<std::string>{}));
    }
    case 2:
        throw BridgeReplyError("an end-of-stream reply arrived for a call");
    case 3:
        throw EnginePanicException(read(reader, Tag<std::string>{}));
    default:
        throw BridgeReplyError("unsupported bridge action " + std::to_string(action));
    }
}

void decodeReplyVoid(const QByteArray& reply, bool hasErrorDecoder) {
    Reader reader(reinterpret_cast<const std::uint8_t*>(reply.constData()),
                  static_cast<std::size_t>(reply.size()));
    throwUnlessSuccess(reader, hasErrorDecoder, reply);
}

ReplyAwaitable BridgeRuntime::sendAsync(std::int32_t id, std::unique_ptr<Writer> args) {
    auto state = std::make_shared<ReplyAwaitable::State>();
    const std::int64_t port = ports::open(
        [state](const QByteArray& bytes) {
            state->bytes = bytes;
            state->done = true;
            if (auto waiter = std::exchange(state->waiter, {}))
                waiter.resume();
        },
        true);
    const std::int32_t capacity = args->capacity();
    const std::int32_t length = args->length();
    // The engine owns the buffer from here on.
    m_exports.dispatchAsync(id, port, args->release(), capacity, length);
    return ReplyAwaitable(state);
}

namespace {
QCoro::Task<void> answerCallback(AppCallback callback, ::zenvik::wire::Bytes bytes, std::uint64_t call,
                                 ZenvikLibWire::CallbackResultFn answer) {
    bool ok = true;
    std::string failure;
    try {
        co_await callback(std::move(bytes));
    } catch (const std::exception& e) {
        ok = false;
        failure = e.what();
    } catch (...) {
        ok = false;
    }
    if (!ok && failure.empty())
        failure = "the application's callback failed";
    answer(call, ok ? 1 : 0, reinterpret_cast<const std::uint8_t*>(failure.data()),
           static_cast<std::int32_t>(failure.size()));
}
} // namespace

std::int64_t BridgeRuntime::openCallback(AppCallback callback) {
    const ZenvikLibWire::CallbackResultFn answer = m_wire.callbackResult();
    auto port = std::make_shared<std::int64_t>(0);
    *port = ports::open(
        [callback = std::move(callback), answer, port](const QByteArray& message) {
            Reader reader(reinterpret_cast<const std::uint8_t*>(message.constData()),
                          static_cast<std::size_t>(message.size()));
            try {
                const std::uint8_t action = read(reader, Tag<std::uint8_t>{});
                if (action == 2) {
                    ports::close(*port);
                    return;
                }
                if (action != 0)
                    return;
                const std::uint64_t call = read(reader, Tag<std::uint64_t>{});
                auto bytes = read(reader, Tag<::zenvik::wire::Bytes>{});
                // Runs on by itself; its answer goes to the engine when it ends.
                (void)answerCallback(callback, std::move(bytes), call, answer);
            } catch (const std::exception&) {
                // A message cut short names no call that could be answered.
            }
        },
        false);
    return *port;
}

EngineExports::SyncReply BridgeRuntime::dispatchSync(std::int32_t id, std::unique_ptr<Writer> args) {
    const std::int32_t capacity = args->capacity();
    const std::int32_t length = args->length();
    const EngineExports::SyncReply reply = m_exports.dispatchSync(id, args->release(), capacity, length);
    if (reply.data == nullptr || reply.length <= 0) {
        if (reply.data != nullptr)
            m_exports.freeReply(reply.data, reply.length);
        throw EnginePanicException("synchronous call " + std::to_string(id) +
                                   " aborted: the engine returned no reply");
    }
    return reply;
}

void BridgeRuntime::callSyncVoid(std::int32_t id, std::unique_ptr<Writer> args, bool hasErrorDecoder) {
    const auto reply = dispatchSync(id, std::move(args));
    const ReplyGuard guard{this, reply};
    Reader reader(reply.data, static_cast<std::size_t>(reply.length));
    throwUnlessSuccess(reader, hasErrorDecoder, rawOf(reply));
}

EngineExports EngineExports::bind(const NativeLibrary& library, const QString& triedPaths) {
    auto need = [&](const char* symbol) {
        try {
            return library.resolve<QFunctionPointer>(symbol);
        } catch (const NativeLibraryError& e) {
            throw std::invalid_argument(std::string(e.what()) + " (opened " +
                                        library.fileName().toStdString() + "; tried " +
                                        triedPaths.toStdString() + ")");
        }
    };
    EngineExports x;
    x.contentHash = reinterpret_cast<decltype(x.contentHash)>(need("bridge_content_hash"));
    x.dispatchAsync = reinterpret_cast<decltype(x.dispatchAsync)>(need("bridge_dispatch_async"));
    x.dispatchSync = reinterpret_cast<decltype(x.dispatchSync)>(need("bridge_dispatch_sync"));
    x.bufferGrow = reinterpret_cast<decltype(x.bufferGrow)>(need("bridge_buffer_grow"));
    x.freeReply = reinterpret_cast<decltype(x.freeReply)>(need("bridge_free_reply"));
    x.registerPost = reinterpret_cast<decltype(x.registerPost)>(need("bridge_register_post"));
    x.registerShutdown = reinterpret_cast<decltype(x.registerShutdown)>(need("bridge_register_shutdown"));
    return x;
}

QFunctionPointer ZenvikLibWire::resolve(const std::string& symbol) {
    std::lock_guard lock(m_mutex);
    auto it = m_bound.find(symbol);
    if (it != m_bound.end())
        return it->second;
    QFunctionPointer fn;
    try {
        fn = m_library.resolve<QFunctionPointer>(symbol.c_str());
    } catch (const NativeLibraryError& e) {
        throw std::invalid_argument(std::string(e.what()) + " (opened " + m_library.fileName().toStdString() +
                                    ")");
    }
    m_bound.emplace(symbol, fn);
    return fn;
}

} // namespace qv::zenvik
