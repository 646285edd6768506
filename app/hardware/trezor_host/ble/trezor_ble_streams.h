#pragma once
// The small event streams of the Bluetooth side: a broadcast one (every listener of the moment), a
// single-subscriber one (holds events until its one listener comes) and a replay one (a late listener
// first receives everything so far, then its failure or end).

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qvtrezor {

template <class T> class TrezorBroadcastStream {
public:
    using Listener = std::function<void(const T&)>;
    int listen(Listener listener) {
        if (m_closed)
            return 0;
        m_listeners.emplace(m_next, std::move(listener));
        return m_next++;
    }
    void cancel(int id) { m_listeners.erase(id); }
    void add(const T& value) {
        auto listeners = m_listeners;
        for (auto& [id, listener] : listeners)
            listener(value);
    }
    void close() {
        m_closed = true;
        m_listeners.clear();
    }
    bool isClosed() const { return m_closed; }
    std::size_t listenerCount() const { return m_listeners.size(); }

private:
    std::map<int, Listener> m_listeners;
    int m_next = 1;
    bool m_closed = false;
};

template <class T> class TrezorSingleSubscriberStream {
public:
    using Listener = std::function<void(const T&)>;
    // A second listener is refused, as the stream has one subscriber only.
    void listen(Listener listener) {
        if (m_listened)
            throw std::logic_error("Stream has already been listened to.");
        m_listened = true;
        m_listener = std::move(listener);
        auto buffered = std::move(m_buffer);
        m_buffer.clear();
        for (const auto& value : buffered)
            m_listener(value);
    }
    void add(const T& value) {
        if (m_listener)
            m_listener(value);
        else if (!m_listened)
            m_buffer.push_back(value);
    }
    // The subscriber leaves; the stream cannot be listened to again.
    void cancel() { m_listener = nullptr; }

private:
    bool m_listened = false;
    Listener m_listener;
    std::vector<T> m_buffer;
};

template <class T> class TrezorReplayStream {
public:
    using OnValue = std::function<void(const T&)>;
    using OnError = std::function<void(std::exception_ptr)>;

    int listen(OnValue onValue, OnError onError) {
        const int id = m_next++;
        const auto values = m_values;
        for (const auto& value : values)
            onValue(value);
        if (m_error) {
            onError(m_error);
            return id;
        }
        if (!m_closed)
            m_listeners.emplace(id, std::make_pair(std::move(onValue), std::move(onError)));
        return id;
    }
    void cancel(int id) { m_listeners.erase(id); }
    // False when the stream has been closed: the value is dropped.
    bool add(const T& value) {
        if (m_closed)
            return false;
        m_values.push_back(value);
        auto listeners = m_listeners;
        for (auto& [id, pair] : listeners)
            pair.first(value);
        return true;
    }
    void fail(std::exception_ptr error) {
        if (m_closed)
            return;
        m_error = error;
        auto listeners = std::move(m_listeners);
        m_listeners.clear();
        m_closed = true;
        for (auto& [id, pair] : listeners)
            pair.second(error);
    }
    void close() {
        m_closed = true;
        m_listeners.clear();
    }
    bool isClosed() const { return m_closed; }

private:
    std::vector<T> m_values;
    std::map<int, std::pair<OnValue, OnError>> m_listeners;
    std::exception_ptr m_error;
    int m_next = 1;
    bool m_closed = false;
};

} // namespace qvtrezor
