#include "qt_timer_scheduler.h"

#include <QTimer>

namespace qv {

void QtTimerScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> task) {
    QTimer::singleShot(delay, &m_context, std::move(task));
}

} // namespace qv
