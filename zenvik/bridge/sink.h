#pragma once
// A stream to the application: items go to the receive port the application named; when the last
// copy of the sink goes, the stream ends. An error item ends it too.

#include "bridge/dispatch.h"

#include <atomic>
#include <charconv>
#include <memory>
#include <mutex>

namespace zenvik::bridge {

namespace detail {
struct SinkState {
    explicit SinkState(std::int64_t p) : port(p) {}
    SinkState(const SinkState&) = delete;
    SinkState& operator=(const SinkState&) = delete;
    ~SinkState() {
        if (!closed.exchange(true)) {
            const std::uint8_t end = Action::end_of_stream;
            post(port, &end, 1);
        }
    }
    std::int64_t port;
    std::atomic<bool> closed{false};
    std::mutex order; // items of one stream keep the order in which they were added
};
} // namespace detail

template <class T> class Sink {
public:
    static Sink from_text(const std::string& text) {
        std::int64_t port = 0;
        const auto res = std::from_chars(text.data(), text.data() + text.size(), port);
        if (res.ec != std::errc{} || res.ptr != text.data() + text.size() || text.empty())
            throw wire::FormatError("a stream sink is not a port number: " + text);
        return Sink(port);
    }
    explicit Sink(std::int64_t port) : m_state(std::make_shared<detail::SinkState>(port)) {}

    // False once the application stopped listening (or the stream ended).
    bool add(const T& item) const {
        if (m_state->closed)
            return false;
        wire::Writer w;
        wire::write(w, std::uint8_t{Action::success});
        wire::write(w, item);
        std::lock_guard lock(m_state->order);
        return post(m_state->port, w.data(), w.length());
    }
    bool add_error(const std::string& text) const {
        if (m_state->closed.exchange(true))
            return false;
        wire::Writer w;
        wire::write(w, std::uint8_t{Action::error});
        wire::write(w, text);
        std::lock_guard lock(m_state->order);
        return post(m_state->port, w.data(), w.length());
    }
    std::int64_t port() const { return m_state->port; }

private:
    std::shared_ptr<detail::SinkState> m_state;
};

} // namespace zenvik::bridge
