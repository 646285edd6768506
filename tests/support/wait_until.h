#pragma once
// Runs the event loop until a condition holds or the time is up.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <functional>

namespace qv::test {

// True when the condition came to hold within timeoutMs. The default is long: it only costs time when the
// condition never holds, and a loaded machine can take seconds over what is quick on an idle one.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// For "nothing happens": runs the event loop until a marker posted now has been handled, so that every
// event posted before it (what a trigger queued) has been handled too; then again, `rounds` times, for
// what those events queued in turn (a reaction that resumes a coroutine that posts its result).
inline bool drainPostedEvents(int rounds = 8, int timeoutMs = 30000) {
    for (int round = 0; round < rounds; ++round) {
        QObject marker;
        bool reached = false;
        QMetaObject::invokeMethod(
            &marker, [&reached] { reached = true; }, Qt::QueuedConnection);
        if (!waitUntil([&reached] { return reached; }, timeoutMs))
            return false;
    }
    return true;
}

// The same for timers: runs the event loop until a precise timer of `intervalMs` started now has fired;
// every precise timer of at most that interval started before it has fired first.
inline bool passTimersOf(int intervalMs, int timeoutMs = 30000) {
    QObject marker;
    bool reached = false;
    QTimer::singleShot(intervalMs, Qt::PreciseTimer, &marker, [&reached] { reached = true; });
    return waitUntil([&reached] { return reached; }, timeoutMs);
}

} // namespace qv::test
