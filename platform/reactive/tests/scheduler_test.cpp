#include <qvreactive/scheduler.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv::reactive;
using namespace std::chrono_literals;

TEST(ManualScheduler, RunsDueTasksInTimeThenSchedulingOrder) {
    ManualScheduler clock;
    std::vector<std::string> ran;
    clock.schedule(20ms, [&] { ran.push_back("b@" + std::to_string(clock.now().count())); });
    clock.schedule(10ms, [&] {
        ran.push_back("a@" + std::to_string(clock.now().count()));
        // Scheduled from a task and due inside the same advance.
        clock.schedule(5ms, [&] { ran.push_back("a2@" + std::to_string(clock.now().count())); });
    });
    clock.schedule(20ms, [&] { ran.push_back("c@" + std::to_string(clock.now().count())); });
    clock.schedule(50ms, [&] { ran.push_back("late"); });

    clock.advance(9ms);
    EXPECT_TRUE(ran.empty());
    clock.advance(21ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"a@10", "a2@15", "b@20", "c@20"}));
    EXPECT_EQ(clock.now(), 30ms);
    EXPECT_EQ(clock.pendingCount(), 1u);
}
