#include "core_services/one_shot.h"

#include "run_task.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;

TEST(OneShot, AFireBeforeOrDuringTheWaitEndsItAndNoFireTimesOut) {
    OneShot early;
    early.fire();
    EXPECT_TRUE(test::runTask(early.wait(0ms)));

    OneShot during;
    QTimer::singleShot(10ms, &during, &OneShot::fire);
    EXPECT_TRUE(test::runTask(during.wait(30s)));

    OneShot unlimited;
    QTimer::singleShot(10ms, &unlimited, &OneShot::fire);
    EXPECT_TRUE(test::runTask(unlimited.wait(-1ms)));

    OneShot never;
    EXPECT_FALSE(test::runTask(never.wait(20ms)));
    EXPECT_FALSE(never.hasFired());
}

TEST(OneShot, AFireInTheSameTimerPassAsTheTimeOutReachesNoFreedWait) {
    for (int round = 0; round < 5; ++round) {
        OneShot shot;
        // Both timers are due when the loop next looks, and the fire's timer comes first.
        QTimer::singleShot(0ms, &shot, &OneShot::fire);
        auto wait = shot.wait(1ms);
        QThread::msleep(5);
        test::runTask(std::move(wait));
        // Whatever the fire left queued is delivered after the waiting frame is gone.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(shot.hasFired());
    }
}

} // namespace
} // namespace qv
