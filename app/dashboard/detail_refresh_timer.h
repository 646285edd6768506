#pragma once
// The 20-second refresh of an open details page: on the scheduler given, else on the thread's
// default one, else on a Qt timer of its own, so that a page opened before any scheduler was
// installed still refreshes.

#include "app_core/app_reactions.h"
#include "core/qt_timer_scheduler.h"

#include <functional>
#include <memory>

namespace qv {

class DetailRefreshTimer {
public:
    DetailRefreshTimer(reactive::Scheduler* scheduler, std::function<void()> tick);
    void cancel() { m_timer->cancel(); }
    bool isActive() const { return m_timer->isActive(); }

private:
    std::unique_ptr<QtTimerScheduler> m_own; // outlives the timer
    std::unique_ptr<PeriodicTimer> m_timer;
};

} // namespace qv
