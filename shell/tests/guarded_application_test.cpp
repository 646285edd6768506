#include "guarded_application.h"

#include <QCoreApplication>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qv::shell {
namespace {

std::vector<std::string> g_errors;

void recordError(const char* error, const char* context) {
    g_errors.push_back(std::string(error) + " | " + context);
}

// Errors escaping a timer's slot, whatever their type, each reach the sink once with where they were
// caught, and the event loop goes on to the next event.
TEST(GuardedApplication, ErrorsEscapingADispatchReachTheSinkAndTheLoopGoesOn) {
    int argc = 1;
    char name[] = "shell_guard_tests";
    char* argv[] = {name, nullptr};
    GuardedApplication<QCoreApplication> application(argc, argv);
    application.setErrorSink(&recordError);

    QObject receiver;
    bool reachedLater = false;
    QTimer::singleShot(0, &receiver, [] { throw std::runtime_error("slot failed"); });
    QTimer::singleShot(5, &receiver, [] { throw 42; });
    QTimer::singleShot(30, &receiver, [&] {
        reachedLater = true;
        QCoreApplication::exit(7);
    });
    QTimer watchdog; // fails instead of hanging if the loop ends or stops early
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(10000);

    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_TRUE(reachedLater);
    ASSERT_EQ(g_errors.size(), 2u);
    EXPECT_THAT(g_errors[0], ::testing::StartsWith("slot failed | event dispatch ("));
    EXPECT_THAT(g_errors[1], ::testing::StartsWith("unknown error | event dispatch ("));
}

TEST(DispatchGuarded, PassesTheResultOfADispatchThatSucceeds) {
    g_errors.clear();
    EXPECT_TRUE(dispatchGuarded([] { return true; }, &recordError, nullptr, nullptr));
    EXPECT_FALSE(
        dispatchGuarded([]() -> bool { throw std::logic_error("bad"); }, &recordError, nullptr, nullptr));
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0], "bad | event dispatch (no receiver, event type -1)");
}

} // namespace
} // namespace qv::shell
