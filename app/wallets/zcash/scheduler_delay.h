#pragma once
// Suspends a coroutine for a while on a reactive scheduler: the application's timers, or a test's
// hand-driven clock.

#include <qvreactive/scheduler.h>

#include <chrono>
#include <coroutine>

namespace qv::zcashwallet {

struct SchedulerDelay {
    reactive::Scheduler* scheduler;
    std::chrono::milliseconds delay;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        scheduler->schedule(delay, [handle] { handle.resume(); });
    }
    void await_resume() const {}
};

} // namespace qv::zcashwallet
