#pragma once
// A store driven by events: each event type has its own queue, handled one at a time in the order
// added, or restartable, where a newer event of the type starts at once and the older handler's
// later states are dropped. States reach subscribers synchronously; after close nothing is handled or
// published. A store owned by a shared_ptr stays alive while one of its handlers is suspended.

#include "app_core/exception_handler.h"

#include <QCoro/QCoroTask>

#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <utility>

namespace qv {

enum class EventMode { sequential, restartable };

template <class State> class EventStore : public std::enable_shared_from_this<EventStore<State>> {
    struct Queue;

public:
    using Listener = std::function<void(const State&)>;

    // What one handler emits through.
    class Emitter {
    public:
        // False once the store closed or, for a restartable type, a newer event started.
        bool isLive() const { return !m_store->m_closed && m_queue->generation == m_generation; }
        // Ignored when no longer live.
        void operator()(State state) const {
            if (isLive())
                m_store->publish(std::move(state));
        }

    private:
        friend class EventStore;
        Emitter(EventStore* store, Queue* queue, std::uint64_t generation)
            : m_store(store), m_queue(queue), m_generation(generation) {}
        EventStore* m_store;
        Queue* m_queue;
        std::uint64_t m_generation;
    };

    explicit EventStore(State initial) : m_state(std::move(initial)) {}
    virtual ~EventStore() { m_closed = true; }
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    const State& state() const { return m_state; }
    bool isClosed() const { return m_closed; }

    int subscribe(Listener listener) {
        const int id = ++m_lastListener;
        m_listeners.emplace(id, std::move(listener));
        return id;
    }
    void unsubscribe(int id) { m_listeners.erase(id); }

    // Pending events are dropped and running handlers publish nothing more.
    void close() {
        m_closed = true;
        for (auto& [type, queue] : m_queues)
            queue->pending.clear();
        m_listeners.clear();
    }

    // Throws std::logic_error after close or for a type without a handler.
    template <class E> void add(E event) {
        if (m_closed)
            throw std::logic_error("event added to a closed store");
        const auto found = m_queues.find(std::type_index(typeid(E)));
        if (found == m_queues.end())
            throw std::logic_error("no handler for this event");
        Queue* queue = found->second.get();
        if (queue->mode == EventMode::restartable) {
            ++queue->generation;
            [[maybe_unused]] auto started = runOne(keepAlive(), this, queue, std::any(std::move(event)));
            return;
        }
        queue->pending.emplace_back(std::move(event));
        if (!queue->running) {
            [[maybe_unused]] auto started = drain(keepAlive(), this, queue);
        }
    }

protected:
    template <class E>
    void on(std::function<QCoro::Task<>(E, Emitter)> handler, EventMode mode = EventMode::sequential) {
        auto queue = std::make_unique<Queue>();
        queue->mode = mode;
        queue->handler = [handler = std::move(handler)](std::any& event, Emitter out) {
            return handler(std::any_cast<E>(std::move(event)), out);
        };
        m_queues[std::type_index(typeid(E))] = std::move(queue);
    }

    // An exception that escaped a handler; that event's handling ends there and the queue goes on.
    virtual void onHandlerError(std::exception_ptr error) { ExceptionHandler::report(error); }

private:
    struct Queue {
        EventMode mode = EventMode::sequential;
        std::function<QCoro::Task<>(std::any&, Emitter)> handler;
        std::deque<std::any> pending;
        bool running = false;
        std::uint64_t generation = 0;
    };

    std::shared_ptr<void> keepAlive() { return this->weak_from_this().lock(); }

    void publish(State state) {
        m_state = std::move(state);
        auto listeners = m_listeners; // a listener may unsubscribe or close
        for (auto& [id, listener] : listeners) {
            if (m_closed)
                break;
            listener(m_state);
        }
    }

    static QCoro::Task<> runOne(std::shared_ptr<void> keep, EventStore* self, Queue* queue, std::any event) {
        try {
            QCoro::Task<> running = queue->handler(event, Emitter(self, queue, queue->generation));
            co_await running;
        } catch (...) {
            if (!self->m_closed)
                self->onHandlerError(std::current_exception());
        }
        (void)keep;
    }

    static QCoro::Task<> drain(std::shared_ptr<void> keep, EventStore* self, Queue* queue) {
        queue->running = true;
        while (!queue->pending.empty() && !self->m_closed) {
            std::any event = std::move(queue->pending.front());
            queue->pending.pop_front();
            QCoro::Task<> running = runOne(keep, self, queue, std::move(event));
            co_await running;
        }
        queue->running = false;
    }

    State m_state;
    bool m_closed = false;
    int m_lastListener = 0;
    std::map<int, Listener> m_listeners;
    std::map<std::type_index, std::unique_ptr<Queue>> m_queues;
};

} // namespace qv
