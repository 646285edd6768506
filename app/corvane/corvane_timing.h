#pragma once
// Waits and time limits of the chain features on a reactive scheduler (the application's timers, or a
// test's hand-driven clock), and the clock they are measured with.

#include "core_services/network_errors.h"

#include <qvreactive/scheduler.h>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

struct CorvaneTiming {
    reactive::Scheduler* scheduler = nullptr;
    std::function<std::chrono::milliseconds()> now;

    // The application's timers and the steady clock.
    static CorvaneTiming system();
    // A hand-driven clock.
    static CorvaneTiming manual(reactive::ManualScheduler& scheduler);
};

namespace corvanedetail {

// Signalled once, by its result or its time, whichever comes first.
struct Signal {
    bool done = false;
    std::coroutine_handle<> waiter;
    void fire() {
        if (done)
            return;
        done = true;
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

// Always a named local where it is awaited (g++ 12 mishandles braced temporaries in co_await).
struct SignalAwaiter {
    std::shared_ptr<Signal> signal;
    // A frame destroyed while it waits is never resumed.
    ~SignalAwaiter() {
        if (signal && !signal->done)
            signal->waiter = {};
    }
    bool await_ready() const noexcept { return signal->done; }
    void await_suspend(std::coroutine_handle<> h) const { signal->waiter = h; }
    void await_resume() const noexcept {}
};

inline std::shared_ptr<Signal> scheduledSignal(reactive::Scheduler& scheduler,
                                               std::chrono::milliseconds delay) {
    auto signal = std::make_shared<Signal>();
    scheduler.schedule(delay, [weak = std::weak_ptr<Signal>(signal)] {
        if (auto due = weak.lock())
            due->fire();
    });
    return signal;
}

template <typename T> struct Race {
    std::shared_ptr<Signal> finished = std::make_shared<Signal>();
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T> QCoro::Task<void> runInto(std::shared_ptr<Race<T>> race, QCoro::Task<T> task) {
    try {
        race->value = co_await std::move(task);
    } catch (...) {
        race->error = std::current_exception();
    }
    race->finished->fire();
}

} // namespace corvanedetail

// Resumes after `delay` on the scheduler.
inline QCoro::Task<void> corvaneSleep(reactive::Scheduler& scheduler, std::chrono::milliseconds delay) {
    corvanedetail::SignalAwaiter awaiter{corvanedetail::scheduledSignal(scheduler, delay)};
    co_await awaiter;
}

// The task's result, or TimeoutException(message) once `limit` has passed first; the task then runs on
// to its end unobserved.
template <typename T>
QCoro::Task<T> corvaneWithin(reactive::Scheduler& scheduler, std::chrono::milliseconds limit,
                             QCoro::Task<T> task, QString message) {
    auto race = std::make_shared<corvanedetail::Race<T>>();
    // The time limit ends the wait by firing the same signal the result fires.
    auto finished = race->finished;
    scheduler.schedule(limit, [weak = std::weak_ptr<corvanedetail::Signal>(finished)] {
        if (auto due = weak.lock())
            due->fire();
    });
    {
        // Detached: a task object dropped while running finishes on its own.
        QCoro::Task<void> runner = corvanedetail::runInto<T>(race, std::move(task));
    }
    corvanedetail::SignalAwaiter awaiter{finished};
    co_await awaiter;
    if (race->error)
        std::rethrow_exception(race->error);
    if (!race->value)
        throw TimeoutException(message);
    T result = std::move(*race->value);
    co_return result;
}

} // namespace qv
