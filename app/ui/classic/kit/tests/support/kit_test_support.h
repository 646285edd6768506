#pragma once
// Waiting helpers for the kit's widget tests.

#include <QElapsedTimer>
#include <QTest>

namespace qv::test {

// Runs the event loop until the condition holds or the time is up; gives the condition's last value.
template <class Condition> bool waitUntil(Condition condition, int timeoutMs = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return condition();
}

} // namespace qv::test
