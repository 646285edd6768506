#pragma once
// A stream with any number of listeners: values and errors go to every listener present; closing
// ends it. Cancelling a subscription (or dropping its handle) stops its deliveries at once.

#include <exception>
#include <functional>
#include <map>
#include <memory>

namespace qv {

class StreamSubscription {
public:
    explicit StreamSubscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    ~StreamSubscription() { cancel(); }
    StreamSubscription(const StreamSubscription&) = delete;
    StreamSubscription& operator=(const StreamSubscription&) = delete;
    void cancel() {
        if (auto c = std::move(m_cancel)) {
            m_cancel = nullptr;
            c();
        }
    }

private:
    std::function<void()> m_cancel;
};

template <class T> class BroadcastStream {
public:
    using OnData = std::function<void(const T&)>;
    using OnError = std::function<void(std::exception_ptr)>;

    std::shared_ptr<StreamSubscription> listen(OnData onData, OnError onError = {}) {
        if (m_state->closed)
            return std::make_shared<StreamSubscription>(nullptr);
        const int id = m_state->nextId++;
        m_state->listeners.emplace(id, Listener{std::move(onData), std::move(onError)});
        return std::make_shared<StreamSubscription>([weak = std::weak_ptr<State>(m_state), id] {
            if (auto s = weak.lock())
                s->listeners.erase(id);
        });
    }

    void add(const T& value) {
        for (const int id : ids())
            if (auto it = m_state->listeners.find(id); it != m_state->listeners.end() && it->second.onData)
                it->second.onData(value);
    }
    // A listener without an error handler lets the error go to the caller of addError.
    void addError(std::exception_ptr error) {
        for (const int id : ids()) {
            const auto it = m_state->listeners.find(id);
            if (it == m_state->listeners.end())
                continue;
            if (it->second.onError)
                it->second.onError(error);
            else
                std::rethrow_exception(error);
        }
    }
    void close() {
        m_state->closed = true;
        m_state->listeners.clear();
    }
    bool isClosed() const { return m_state->closed; }
    bool hasListener() const { return !m_state->listeners.empty(); }

private:
    struct Listener {
        OnData onData;
        OnError onError;
    };
    struct State {
        std::map<int, Listener> listeners;
        int nextId = 1;
        bool closed = false;
    };
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const auto& [id, l] : m_state->listeners)
            out.push_back(id);
        return out;
    }
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace qv
