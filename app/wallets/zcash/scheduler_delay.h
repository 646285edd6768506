#pragma once
// Suspends a coroutine for a while on a reactive scheduler: the application's timers, or a test's
// hand-driven clock. A loop that must end when it is stopped waits on a WakeableWait instead, which its
// owner can signal before the time is due.

#include <qvreactive/scheduler.h>

#include <chrono>
#include <coroutine>
#include <memory>
#include <utility>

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

// What a loop waits for: signalled once, by its event, its time or a stop, whichever comes first; the
// later signals do nothing, so a finished frame is never resumed.
struct WakeableWait {
    bool done = false;
    std::coroutine_handle<> waiter;
    void signal() {
        if (done)
            return;
        done = true;
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

// Always a named local where it is awaited: g++ 12 destroys the members of a braced temporary in a
// co_await twice, which would release the wait's shared count once too often.
struct WakeableWaitAwaiter {
    std::shared_ptr<WakeableWait> wait;
    bool await_ready() const noexcept { return wait->done; }
    void await_suspend(std::coroutine_handle<> h) const { wait->waiter = h; }
    void await_resume() const noexcept {}
};

// A wait that the scheduler signals after `delay`. The scheduler holds it weakly: once its waiter has
// gone, the due time finds nothing to resume.
inline std::shared_ptr<WakeableWait> scheduleWakeableWait(reactive::Scheduler& scheduler,
                                                          std::chrono::milliseconds delay) {
    auto wait = std::make_shared<WakeableWait>();
    scheduler.schedule(delay, [weak = std::weak_ptr<WakeableWait>(wait)] {
        if (auto due = weak.lock())
            due->signal();
    });
    return wait;
}

} // namespace qv::zcashwallet
