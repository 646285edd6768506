#include "dashboard/detail_refresh_timer.h"

namespace qv {

DetailRefreshTimer::DetailRefreshTimer(reactive::Scheduler* scheduler, std::function<void()> tick) {
    if (!scheduler)
        scheduler = reactive::defaultScheduler();
    if (!scheduler) {
        m_own = std::make_unique<QtTimerScheduler>();
        scheduler = m_own.get();
    }
    m_timer = std::make_unique<PeriodicTimer>(*scheduler, std::chrono::seconds(20), std::move(tick));
}

} // namespace qv
