#pragma once
// Waiting helpers for the kit's widget tests (with the shared markers of "nothing happens").

#include "wait_until.h"

#include <QElapsedTimer>
#include <QTest>

namespace qv::test {

// Runs the event loop until the condition holds or the time is up; gives the condition's last value. The
// default is long: it only costs time when the condition never holds, as a loaded machine runs slow.
template <class Condition> bool waitUntil(Condition condition, int timeoutMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return condition();
}

} // namespace qv::test
