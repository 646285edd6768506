#include "app_core/event_store.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {
namespace {

// Suspends its awaiters until released. Awaited through wait(): the coroutine machinery copies what
// it awaits.
struct Gate {
    std::vector<std::coroutine_handle<>> waiters;
    bool open = false;
    struct Waiter {
        Gate* gate;
        bool await_ready() const noexcept { return gate->open; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    Waiter wait() { return {this}; }
    void release() {
        open = true;
        auto resumed = std::move(waiters);
        for (auto h : resumed)
            h.resume();
    }
};

struct Slow {
    std::string name;
    Gate* gate;
};
struct Fast {
    std::string name;
};
struct Search {
    std::string name;
    Gate* gate;
};
struct Broken {};

class RecordingStore : public EventStore<std::string> {
public:
    RecordingStore() : EventStore(std::string("initial")) {
        on<Slow>([](Slow e, Emitter out) -> QCoro::Task<> {
            out(e.name + " started");
            co_await e.gate->wait();
            out(e.name + " done");
        });
        on<Fast>([](Fast e, Emitter out) -> QCoro::Task<> {
            out(e.name);
            co_return;
        });
        on<Search>(
            [](Search e, Emitter out) -> QCoro::Task<> {
                co_await e.gate->wait();
                out(e.name);
            },
            EventMode::restartable);
        on<Broken>([](Broken, Emitter) -> QCoro::Task<> {
            throw std::runtime_error("write failed");
            co_return;
        });
        subscribe([this](const std::string& s) { seen.push_back(s); });
    }
    std::vector<std::string> seen;
    std::vector<std::string> errors;

protected:
    void onHandlerError(std::exception_ptr error) override {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            errors.emplace_back(e.what());
        }
    }
};

TEST(EventStore, EventsOfOneTypeRunInOrderWhileOtherTypesGoOn) {
    auto store = std::make_shared<RecordingStore>();
    Gate first, second;
    store->add(Slow{"a", &first});
    store->add(Slow{"b", &second});
    store->add(Fast{"fast"}); // its own queue: not behind the slow ones
    EXPECT_EQ(store->seen, (std::vector<std::string>{"a started", "fast"}));
    second.release(); // b has not started: nothing of it yet
    EXPECT_EQ(store->seen.size(), 2u);
    first.release();
    EXPECT_EQ(store->seen, (std::vector<std::string>{"a started", "fast", "a done", "b started", "b done"}));
    EXPECT_EQ(store->state(), "b done");
}

TEST(EventStore, ANewerRestartableEventDropsTheOlderHandlersStates) {
    auto store = std::make_shared<RecordingStore>();
    Gate older, newer;
    store->add(Search{"older", &older});
    store->add(Search{"newer", &newer});
    newer.release();
    older.release();
    EXPECT_EQ(store->seen, (std::vector<std::string>{"newer"}));
    EXPECT_EQ(store->state(), "newer");
}

TEST(EventStore, AFailingHandlerIsReportedAndItsQueueGoesOn) {
    auto store = std::make_shared<RecordingStore>();
    store->add(Broken{});
    store->add(Broken{});
    store->add(Fast{"after"});
    EXPECT_EQ(store->errors, (std::vector<std::string>{"write failed", "write failed"}));
    EXPECT_EQ(store->seen, (std::vector<std::string>{"after"}));
}

TEST(EventStore, CloseDropsPendingEventsAndLaterStates) {
    auto store = std::make_shared<RecordingStore>();
    Gate gate, queued;
    store->add(Slow{"a", &gate});
    store->add(Slow{"b", &queued});
    store->close();
    gate.release();
    EXPECT_EQ(store->seen, (std::vector<std::string>{"a started"}));
    EXPECT_TRUE(queued.waiters.empty()); // b never started
    EXPECT_THROW(store->add(Fast{"late"}), std::logic_error);
}

TEST(EventStore, AnEventWithoutAHandlerIsRefused) {
    struct Unknown {};
    auto store = std::make_shared<RecordingStore>();
    EXPECT_THROW(store->add(Unknown{}), std::logic_error);
}

TEST(EventStore, AStoreWaitingInAHandlerLivesUntilTheHandlerEnds) {
    Gate gate;
    std::weak_ptr<RecordingStore> weak;
    {
        auto store = std::make_shared<RecordingStore>();
        weak = store;
        store->add(Slow{"a", &gate});
    }
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(weak.lock()->seen, (std::vector<std::string>{"a started"}));
    gate.release();
    EXPECT_TRUE(weak.expired());
}

} // namespace
} // namespace qv
