#pragma once

#include <qvreactive/scheduler.h>

#include <QObject>

namespace qv {

// Runs delayed reactions on the Qt event loop of the thread that owns it. Destroying it drops the
// tasks that have not run yet.
class QtTimerScheduler : public reactive::Scheduler {
public:
    QtTimerScheduler() = default;
    void schedule(std::chrono::milliseconds delay, std::function<void()> task) override;

private:
    QObject m_context;
};

} // namespace qv
