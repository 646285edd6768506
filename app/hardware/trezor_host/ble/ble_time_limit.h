#pragma once
// Bounds a Bluetooth step by a time limit on the reactive scheduler (a fake clock in tests). A step
// past its limit is not stopped: it runs on and its outcome is dropped.

#include "hardware/trezor_host/connection/trezor_request_queue.h"

#include <qvreactive/scheduler.h>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace qvtrezor {

// A Bluetooth step ran past its limit; the text names the step.
class BleTimeoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

template <class T> struct TimeLimitState {
    struct NoValue {};
    OneShot done;
    std::optional<std::conditional_t<std::is_void_v<T>, NoValue, T>> value;
};

template <class T> QCoro::Task<void> runIntoState(QCoro::Task<T> task, std::shared_ptr<TimeLimitState<T>> state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->value.emplace();
        } else {
            T value = co_await std::move(task);
            state->value.emplace(std::move(value));
        }
    } catch (...) {
        state->done.fire(std::current_exception());
        co_return;
    }
    state->done.fire();
}

// The scheduler of the options, else the thread's default one.
qv::reactive::Scheduler& resolveScheduler(qv::reactive::Scheduler* scheduler);

} // namespace detail

// The task's outcome, or `BleTimeoutError(step)` once `limit` has passed first.
template <class T>
QCoro::Task<T> withTimeLimit(qv::reactive::Scheduler& scheduler, std::chrono::milliseconds limit, std::string step,
                             QCoro::Task<T> task) {
    auto state = std::make_shared<detail::TimeLimitState<T>>();
    {
        // Detached: it ends on its own, keeping the state alive.
        auto runner = detail::runIntoState<T>(std::move(task), state);
    }
    if (!state->done.fired()) {
        std::weak_ptr<detail::TimeLimitState<T>> weak = state;
        scheduler.schedule(limit, [weak, step] {
            if (auto alive = weak.lock())
                alive->done.fire(std::make_exception_ptr(BleTimeoutError(step)));
        });
    }
    co_await state->done.wait();
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*state->value);
}

} // namespace qvtrezor
