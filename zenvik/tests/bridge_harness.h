#pragma once
// Calls the engine's bridge exports in-process, as the application would, and collects what the engine
// posts to each port.

#include "bridge_records.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

extern "C" {
struct BridgeReply {
    std::uint8_t* data;
    std::int32_t length;
};
std::int32_t bridge_content_hash();
void bridge_dispatch_async(std::int32_t id, std::int64_t port, std::uint8_t* data, std::int32_t capacity,
                           std::int32_t length);
BridgeReply bridge_dispatch_sync(std::int32_t id, std::uint8_t* data, std::int32_t capacity,
                                 std::int32_t length);
std::uint8_t* bridge_buffer_grow(std::uint8_t* data, std::int32_t capacity);
void bridge_free_reply(std::uint8_t* data, std::int32_t length);
void bridge_register_post(bool (*post)(std::int64_t, const std::uint8_t*, std::int32_t));
}

namespace zenvik::test {

using Message = std::vector<std::uint8_t>;

class Ports {
public:
    static Ports& get() {
        static Ports ports;
        return ports;
    }
    std::int64_t open() {
        std::lock_guard lock(m_mutex);
        const std::int64_t port = m_next++;
        m_open.insert(port);
        return port;
    }
    void close(std::int64_t port) {
        std::lock_guard lock(m_mutex);
        m_open.erase(port);
    }
    // Waits for the next message on the port; an empty message when none came within the time.
    Message next(std::int64_t port, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        std::unique_lock lock(m_mutex);
        if (!m_cv.wait_for(lock, timeout, [&] { return !m_messages[port].empty(); }))
            return {};
        Message m = std::move(m_messages[port].front());
        m_messages[port].pop_front();
        return m;
    }
    std::size_t pending(std::int64_t port) {
        std::lock_guard lock(m_mutex);
        return m_messages[port].size();
    }
    static bool post(std::int64_t port, const std::uint8_t* data, std::int32_t length) {
        Ports& p = get();
        {
            std::lock_guard lock(p.m_mutex);
            if (p.m_open.count(port) == 0)
                return false;
            p.m_messages[port].emplace_back(data, data + length);
        }
        p.m_cv.notify_all();
        return true;
    }

private:
    Ports() { bridge_register_post(&Ports::post); }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::int64_t m_next = 1000;
    std::set<std::int64_t> m_open;
    std::map<std::int64_t, std::deque<Message>> m_messages;
};

// Arguments written into a buffer of the engine's allocator.
class Args {
public:
    Args() : m_writer(&bridge_buffer_grow, 16) {}
    template <class T> Args&& operator<<(const T& value) && {
        wire::write(m_writer, value);
        return std::move(*this);
    }
    wire::Writer& writer() { return m_writer; }

private:
    wire::Writer m_writer;
};

inline Message call_sync(std::int32_t id, Args&& args) {
    auto& w = args.writer();
    const std::int32_t cap = w.capacity(), len = w.length();
    const BridgeReply r = bridge_dispatch_sync(id, w.release(), cap, len);
    Message m(r.data, r.data + r.length);
    bridge_free_reply(r.data, r.length);
    return m;
}

inline Message call_async(std::int32_t id, Args&& args) {
    Ports& ports = Ports::get();
    const std::int64_t port = ports.open();
    auto& w = args.writer();
    const std::int32_t cap = w.capacity(), len = w.length();
    bridge_dispatch_async(id, port, w.release(), cap, len);
    Message m = ports.next(port);
    ports.close(port);
    return m;
}

inline Message call_sync(std::int32_t id) {
    return call_sync(id, Args());
}
inline Message call_async(std::int32_t id) {
    return call_async(id, Args());
}

// The value of a success reply; throws with the reply's text otherwise.
template <class T> T success(const Message& m) {
    if (m.empty())
        throw std::runtime_error("no reply");
    wire::Reader r(m.data(), m.size());
    const auto action = wire::read(r, wire::Tag<std::uint8_t>{});
    if (action != 0)
        throw std::runtime_error("action " + std::to_string(action) + ": " +
                                 wire::read(r, wire::Tag<std::string>{}));
    T value = wire::read(r, wire::Tag<T>{});
    if (r.remaining() != 0)
        throw std::runtime_error("bytes left after the reply");
    return value;
}
inline void success_void(const Message& m) {
    if (m.empty())
        throw std::runtime_error("no reply");
    wire::Reader r(m.data(), m.size());
    const auto action = wire::read(r, wire::Tag<std::uint8_t>{});
    if (action != 0)
        throw std::runtime_error("action " + std::to_string(action) + ": " +
                                 wire::read(r, wire::Tag<std::string>{}));
    if (r.remaining() != 0)
        throw std::runtime_error("bytes left after the reply");
}
// {action, text} of an error (1) or fault (3) reply.
inline std::pair<int, std::string> failure(const Message& m) {
    if (m.empty())
        return {-1, "no reply"};
    wire::Reader r(m.data(), m.size());
    const int action = wire::read(r, wire::Tag<std::uint8_t>{});
    if (action != 1 && action != 3)
        return {action, {}};
    return {action, wire::read(r, wire::Tag<std::string>{})};
}

} // namespace zenvik::test
