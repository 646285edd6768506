#pragma once
// Runs the event loop until the work queued behind a close has run to its end.

#include "wait_until.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

namespace qv::test {

// For the end of a test: what a close handed back runs to its end before the test's objects go. Each
// round handles every event posted and every zero-time precise timer started before it (a request ended
// by a close completes through a posted call, and its waiter resumes on a zero-time timer); `rounds` of
// them end a chain of waiters that resume one another.
inline bool runQueuedWork(int rounds = 16, int timeoutMs = 30000) {
    for (int round = 0; round < rounds; ++round) {
        QObject marker;
        bool posted = false;
        bool timed = false;
        QMetaObject::invokeMethod(
            &marker, [&posted] { posted = true; }, Qt::QueuedConnection);
        QTimer::singleShot(0, Qt::PreciseTimer, &marker, [&timed] { timed = true; });
        if (!waitUntil([&] { return posted && timed; }, timeoutMs))
            return false;
    }
    return true;
}

} // namespace qv::test
