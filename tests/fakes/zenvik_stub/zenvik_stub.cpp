// A stand-in for the Zcash engine library with the same bridge exports and scripted replies, for the
// application-side bridge tests. It runs no engine function: each id answers as scripted below.
//   85, 86  success              23 (sync) an error reply      26 (sync) action byte 4
//   25      action byte 4        13 a PoolBalance              66 an error reply
//   67      an engine fault      14 a reply too short for its string
//   8 (sync) a new Mempool        7 cancel                      9 a stream that ends with no item
//   11      a new TransparentScanner
//   12      a stream of "a" and "b" that ends only on zenvik_stub_finish_scan; holds its scanner till then
//   159     a stream whose first message is an error
// Control exports (zenvik_stub_*) script the content hash and report what the stub saw.

#include "bridge_content_hash.h"
#include "bridge_records.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

using namespace zenvik::wire;

namespace {

using PostFn = bool (*)(std::int64_t, const std::uint8_t*, std::int32_t);
std::atomic<PostFn> g_post{nullptr};
std::atomic<std::int32_t> g_hash{zenvik::bridge::kContentHash};
std::mutex g_mutex;
std::vector<std::int32_t> g_calls;
std::vector<std::vector<std::uint8_t>> g_args;
std::atomic<int> g_unfreed_replies{0};
std::atomic<int> g_live_objects{0};
std::int64_t g_scan_port = 0;
struct Object;
Object* g_scan_object = nullptr;

struct Object {
    std::atomic<int> refs{1};
};
void retain(void* h) {
    static_cast<Object*>(h)->refs++;
}
void release(void* h) {
    auto* o = static_cast<Object*>(h);
    if (--o->refs == 0) {
        delete o;
        g_live_objects--;
    }
}
Object* new_object() {
    g_live_objects++;
    return new Object();
}

bool post(std::int64_t port, const Writer& w) {
    const PostFn fn = g_post.load();
    return fn != nullptr && fn(port, w.data(), w.length());
}
void post_action(std::int64_t port, std::uint8_t action) {
    Writer w;
    write(w, action);
    post(port, w);
}
void post_text(std::int64_t port, std::uint8_t action, const std::string& text) {
    Writer w;
    write(w, action);
    write(w, text);
    post(port, w);
}
std::int64_t port_of(const std::string& text) {
    std::int64_t port = 0;
    std::from_chars(text.data(), text.data() + text.size(), port);
    return port;
}

void record(std::int32_t id, const std::uint8_t* data, std::int32_t length) {
    std::lock_guard lock(g_mutex);
    g_calls.push_back(id);
    g_args.emplace_back(data, data + length);
}

void answer(std::int32_t id, std::int64_t port, std::vector<std::uint8_t> args) {
    Reader r(args.data(), args.size());
    switch (id) {
    case 85:
    case 86:
    case 7:
        if (id == 7)
            release(reinterpret_cast<void*>(read(r, Tag<std::uint64_t>{})));
        post_action(port, 0);
        return;
    case 25:
        post_action(port, 4);
        return;
    case 13: {
        Writer w;
        write(w, std::uint8_t{0});
        write(w, PoolBalance{{1, 2, 3}});
        post(port, w);
        return;
    }
    case 66:
        post_text(port, 1, "no server reachable");
        return;
    case 67:
        post_text(port, 3, "engine fault: index out of range");
        return;
    case 14:
        post_action(port, 0);
        return;
    case 11: {
        Writer w;
        write(w, std::uint8_t{0});
        write(w, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(new_object())));
        write(w, std::int32_t{4096});
        post(port, w);
        return;
    }
    case 9: {
        auto* mempool = reinterpret_cast<void*>(read(r, Tag<std::uint64_t>{}));
        const std::int64_t sink = port_of(read(r, Tag<std::string>{}));
        post_action(sink, 2);
        release(mempool);
        post_action(port, 0);
        return;
    }
    case 12: {
        auto* scanner = reinterpret_cast<Object*>(read(r, Tag<std::uint64_t>{}));
        const std::int64_t sink = port_of(read(r, Tag<std::string>{}));
        {
            std::lock_guard lock(g_mutex);
            g_scan_port = sink;
            g_scan_object = scanner; // the call's reference, dropped when the scan ends
        }
        for (const char* line : {"a", "b"}) {
            Writer w;
            write(w, std::uint8_t{0});
            write(w, std::string(line));
            post(sink, w);
        }
        post_action(port, 0);
        return;
    }
    case 159: {
        const std::int64_t sink = port_of(read(r, Tag<std::string>{}));
        post_text(sink, 1, "sync failed: server unreachable");
        Writer w;
        write(w, std::uint8_t{0});
        write(w, std::uint32_t{0});
        post(port, w);
        return;
    }
    default:
        post_text(port, 3, "not implemented: " + std::to_string(id));
        return;
    }
}

} // namespace

STUB_EXPORT std::int32_t bridge_content_hash() {
    return g_hash.load();
}
STUB_EXPORT std::uint8_t* bridge_buffer_grow(std::uint8_t* data, std::int32_t capacity) {
    return Writer::grow_with_realloc(data, capacity);
}
STUB_EXPORT void bridge_free_reply(std::uint8_t* data, std::int32_t) {
    std::free(data);
    g_unfreed_replies--;
}
STUB_EXPORT void bridge_register_post(PostFn fn) {
    g_post.store(fn);
}
STUB_EXPORT void bridge_register_shutdown(void (*)()) {}

STUB_EXPORT void bridge_dispatch_async(std::int32_t id, std::int64_t port, std::uint8_t* data, std::int32_t,
                                       std::int32_t length) {
    record(id, data, length);
    std::vector<std::uint8_t> args(data, data + length);
    std::free(data);
    // Replies come from another thread, as the engine's do.
    std::thread([id, port, args = std::move(args)]() mutable { answer(id, port, std::move(args)); }).detach();
}

struct SyncReply {
    std::uint8_t* data;
    std::int32_t length;
};
STUB_EXPORT SyncReply bridge_dispatch_sync(std::int32_t id, std::uint8_t* data, std::int32_t,
                                           std::int32_t length) {
    record(id, data, length);
    std::free(data);
    Writer w;
    switch (id) {
    case 23:
        write(w, std::uint8_t{1});
        write(w, std::string("bad network"));
        break;
    case 26:
        write(w, std::uint8_t{4});
        break;
    case 8:
        write(w, std::uint8_t{0});
        write(w, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(new_object())));
        write(w, std::int32_t{128});
        break;
    default:
        write(w, std::uint8_t{3});
        write(w, "not implemented: " + std::to_string(id));
    }
    g_unfreed_replies++;
    const std::int32_t n = w.length();
    return SyncReply{w.release(), n};
}

#define STUB_REFS(Type)                                                                                      \
    STUB_EXPORT void bridge_retain_##Type(void* h) {                                                         \
        retain(h);                                                                                           \
    }                                                                                                        \
    STUB_EXPORT void bridge_release_##Type(void* h) {                                                        \
        release(h);                                                                                          \
    }
STUB_REFS(Mempool)
STUB_REFS(TransparentScanner)
STUB_REFS(KeyVault)

STUB_EXPORT void zenvik_stub_set_content_hash(std::int32_t hash) {
    g_hash = hash;
}
// The ids dispatched so far, in order; returns how many there are.
STUB_EXPORT std::int32_t zenvik_stub_calls(std::int32_t* out, std::int32_t max) {
    std::lock_guard lock(g_mutex);
    for (std::size_t i = 0; i < g_calls.size() && static_cast<std::int32_t>(i) < max; ++i)
        out[i] = g_calls[i];
    return static_cast<std::int32_t>(g_calls.size());
}
// The argument bytes of call number `index`; returns their length.
STUB_EXPORT std::int32_t zenvik_stub_call_args(std::int32_t index, std::uint8_t* out, std::int32_t max) {
    std::lock_guard lock(g_mutex);
    const auto& a = g_args.at(static_cast<std::size_t>(index));
    for (std::size_t i = 0; i < a.size() && static_cast<std::int32_t>(i) < max; ++i)
        out[i] = a[i];
    return static_cast<std::int32_t>(a.size());
}
STUB_EXPORT std::int32_t zenvik_stub_unfreed_replies() {
    return g_unfreed_replies;
}
STUB_EXPORT std::int32_t zenvik_stub_live_objects() {
    return g_live_objects;
}
// Posts one more line on the scan stream; true when the application's runtime took it.
STUB_EXPORT bool zenvik_stub_post_late() {
    std::int64_t port;
    {
        std::lock_guard lock(g_mutex);
        port = g_scan_port;
    }
    Writer w;
    write(w, std::uint8_t{0});
    write(w, std::string("late"));
    return post(port, w);
}
// Ends the scan: the stream's end message, and the scan's hold on its scanner goes.
STUB_EXPORT void zenvik_stub_finish_scan() {
    std::int64_t port;
    Object* object;
    {
        std::lock_guard lock(g_mutex);
        port = std::exchange(g_scan_port, 0);
        object = std::exchange(g_scan_object, nullptr);
    }
    post_action(port, 2);
    if (object != nullptr)
        release(object);
}
