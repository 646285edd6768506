#include "corvane/corvane_timing.h"

#include "core/qt_timer_scheduler.h"

namespace qv {

CorvaneTiming CorvaneTiming::system() {
    static QtTimerScheduler timers;
    return {&timers, [] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch());
            }};
}

CorvaneTiming CorvaneTiming::manual(reactive::ManualScheduler& scheduler) {
    return {&scheduler, [&scheduler] { return scheduler.now(); }};
}

} // namespace qv
