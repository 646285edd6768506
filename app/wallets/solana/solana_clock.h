#pragma once
// Waiting in a coroutine on a scheduler, so that the engine's pauses and timers run on a fake clock in
// tests; without one, on a Qt single-shot timer of the thread.

#include <qvreactive/scheduler.h>

#include <QTimer>

#include <chrono>
#include <coroutine>

namespace qv {

struct ScheduledSleep {
    reactive::Scheduler* scheduler;
    std::chrono::milliseconds delay;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        if (scheduler)
            scheduler->schedule(delay, [handle] { handle.resume(); });
        else
            QTimer::singleShot(delay, [handle] { handle.resume(); });
    }
    void await_resume() const {}
};

} // namespace qv
