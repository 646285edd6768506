// Engine start-up and log forwarding. Each test runs in a process of its own, so each starts with
// nothing installed.

#include "bridge_harness.h"
#include "init/log.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zenvik::test;
using namespace zenvik::wire;
namespace log = zenvik::log;

namespace {

std::int64_t attach_log_stream() {
    const std::int64_t port = Ports::get().open();
    success_void(call_sync(148, Args() << std::to_string(port)));
    return port;
}

// The next record on a log stream; fails the test when the next message is not a record.
LogMessage next_record(std::int64_t port) {
    const Message m = Ports::get().next(port);
    return success<LogMessage>(m);
}

void log_marker(std::int64_t port) {
    // A warning always passes the default filter: what came before it on the stream is all there is.
    log::emit(log::Level::warn, "zenvik::test", "marker");
    (void)port;
}

TEST(EngineLogging, EventsReachTheStreamOnlyAfterItIsAttachedAndInTheirForm) {
    ::unsetenv("ZENVIK_LOG");
    success_void(call_async(85));
    log::emit(log::Level::info, "zenvik::test", "before the stream");
    const std::int64_t port = attach_log_stream();
    log::emit(log::Level::info, "zenvik::test", "only a message");
    log::emit(log::Level::info, "zenvik::test", "with fields",
              {log::field("n", 3), log::field("who", "bob")});
    {
        log::Span span("synchronize");
        log::emit(log::Level::error, "zenvik::sync", "inside");
    }

    const LogMessage first = next_record(port);
    EXPECT_EQ(first.message, "only a message") << "nothing logged before the stream reaches it";
    EXPECT_EQ(first.level, 2);
    EXPECT_FALSE(first.span.has_value());
    const LogMessage second = next_record(port);
    EXPECT_EQ(second.message, "with fields n=3 who=\"bob\"");
    const LogMessage third = next_record(port);
    EXPECT_EQ(third.level, 4);
    EXPECT_EQ(third.span, std::optional<std::string>("synchronize"));
}

TEST(EngineLogging, ASecondStreamIsClosedAtOnceAndTheFirstKeepsReceiving) {
    ::unsetenv("ZENVIK_LOG");
    success_void(call_async(85));
    const std::int64_t first = attach_log_stream();
    const std::int64_t second = attach_log_stream();
    EXPECT_EQ(Ports::get().next(second), (Message{2})) << "the second stream ends at once";
    log::emit(log::Level::info, "zenvik::test", "kept");
    EXPECT_EQ(next_record(first).message, "kept");
}

TEST(EngineLogging, ExpertModeLetsTheEnginesDebugEventsThroughAndBack) {
    ::unsetenv("ZENVIK_LOG");
    success_void(call_sync(147, Args() << true)); // before init_app: no effect
    success_void(call_async(85));
    const std::int64_t port = attach_log_stream();

    log::emit(log::Level::debug, "zenvik::sync", "hidden by default");
    success_void(call_sync(147, Args() << true));
    log::emit(log::Level::debug, "zenvik::sync", "engine debug");
    log::emit(log::Level::debug, "ruze::scan", "ruze debug");
    log::emit(log::Level::debug, "hyper::client", "other debug");
    success_void(call_sync(147, Args() << false));
    log::emit(log::Level::debug, "zenvik::sync", "quiet again");
    log_marker(port);

    EXPECT_EQ(next_record(port).message, "engine debug");
    EXPECT_EQ(next_record(port).message, "ruze debug");
    EXPECT_EQ(next_record(port).message, "marker");
}

TEST(EngineLogging, TheDefaultFilterComesFromTheEnvironment) {
    ::setenv("ZENVIK_LOG", "zenvik::db=trace,bogus=loud,warn", 1);
    success_void(call_async(85));
    const std::int64_t port = attach_log_stream();
    log::emit(log::Level::info, "zenvik::sync", "info below warn");
    log::emit(log::Level::trace, "zenvik::db::schema", "db trace");
    log_marker(port);
    EXPECT_EQ(next_record(port).message, "db trace");
    EXPECT_EQ(next_record(port).message, "marker");
}

TEST(EngineLogging, FilterDirectivesPickTheMostSpecificTarget) {
    const struct {
        const char* filter;
        const char* target;
        log::Level level;
        bool passes;
    } cases[] = {
        {"info", "zenvik::x", log::Level::info, true},
        {"info", "zenvik::x", log::Level::debug, false},
        {"ruze=debug,zenvik=debug,info", "zenvik::sync", log::Level::debug, true},
        {"ruze=debug,zenvik=debug,info", "tokio", log::Level::debug, false},
        {"zenvik=off,info", "zenvik::db", log::Level::error, false},
        {"zenvik=error", "other", log::Level::error, false},
        {"", "zenvik", log::Level::error, false},
        {"nonsense", "zenvik", log::Level::error, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(log::Filter::parse(c.filter).enabled(c.target, c.level), c.passes)
            << c.filter << " " << c.target;
}

} // namespace
