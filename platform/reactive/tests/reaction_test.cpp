#include <qvreactive/reactive.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace qv::reactive;
using namespace std::chrono_literals;

namespace {

// Collects what reaches the error handler, and puts the previous handler back afterwards.
struct ErrorLog {
    std::vector<std::string> reactions;
    std::vector<std::string> messages;
    ErrorHandler previous;
    ErrorLog() {
        previous = setErrorHandler([this](std::exception_ptr e, std::string_view name) {
            reactions.emplace_back(name);
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                messages.emplace_back(ex.what());
            }
        });
    }
    ~ErrorLog() { setErrorHandler(std::move(previous)); }
};

} // namespace

TEST(Action, ReactionRunsOncePerOutermostAction) {
    Observable<int> a(0);
    Observable<int> b(0);
    std::vector<int> sums;
    Disposer d = reaction([&] { return a.get() + b.get(); }, [&](int sum) { sums.push_back(sum); });

    runInAction([&] {
        a.set(1);
        b.set(2);
        runInAction([&] { a.set(3); });
        EXPECT_TRUE(sums.empty()) << "nested action must not flush";
        b.set(4);
    });
    EXPECT_EQ(sums, (std::vector<int>{7}));

    {
        Action outer;
        a.set(10);
        {
            Action inner;
            b.set(20);
        }
        EXPECT_EQ(sums.size(), 1u);
    }
    EXPECT_EQ(sums, (std::vector<int>{7, 30}));
}

TEST(Action, ReturnsItsResultAndDoesNotTrackReads) {
    Observable<int> a(5);
    Observable<int> trigger(0);
    int runs = 0;
    Disposer d = autorun([&] {
        (void)trigger.get();
        ++runs;
        EXPECT_EQ(runInAction([&] { return a.get() * 2; }), 10);
    });
    a.set(5);
    EXPECT_EQ(runs, 1);
    a.set(6);
    EXPECT_EQ(runs, 1) << "a read inside an action is not a dependency";
}

TEST(Reaction, FireImmediatelyAndUntrackedEffect) {
    struct Case {
        bool fireImmediately;
        std::vector<int> afterCreate;
    };
    for (const Case& c : {Case{false, {}}, Case{true, {1}}}) {
        Observable<int> x(1);
        Observable<int> readInEffect(0);
        std::vector<int> seen;
        ReactionOptions options;
        options.fireImmediately = c.fireImmediately;
        Disposer d = reaction([&] { return x.get(); },
                              [&](int v) {
                                  (void)readInEffect.get();
                                  seen.push_back(v);
                              },
                              options);
        EXPECT_EQ(seen, c.afterCreate);
        x.set(2);
        readInEffect.set(1);
        std::vector<int> expected = c.afterCreate;
        expected.push_back(2);
        EXPECT_EQ(seen, expected) << "effect reads are not dependencies";
    }
}

TEST(Reaction, DisposedReactionNeverFires) {
    Observable<int> x(0);
    int autorunRuns = 0, reactionRuns = 0, whenRuns = 0;
    Disposer a = autorun([&] {
        (void)x.get();
        ++autorunRuns;
    });
    Disposer r = reaction([&] { return x.get(); }, [&](int) { ++reactionRuns; });
    Disposer w = when([&] { return x.get() > 0; }, [&] { ++whenRuns; });

    // Disposed while already scheduled inside a batch.
    runInAction([&] {
        x.set(1);
        a.dispose();
        r.dispose();
        w.dispose();
    });
    x.set(2);
    EXPECT_EQ(autorunRuns, 1);
    EXPECT_EQ(reactionRuns, 0);
    EXPECT_EQ(whenRuns, 0);

    int scoped = 0;
    {
        Disposer s = reaction([&] { return x.get(); }, [&](int) { ++scoped; });
        x.set(3);
    }
    x.set(4);
    EXPECT_EQ(scoped, 1) << "leaving the scope disposes";

    Disposer moved = reaction([&] { return x.get(); }, [&](int) { ++scoped; });
    Disposer target = std::move(moved);
    moved.dispose();
    x.set(5);
    EXPECT_EQ(scoped, 2) << "the moved-to handle owns the reaction";
}

TEST(Reaction, EffectMayDisposeItsOwnReaction) {
    Observable<int> x(0);
    int runs = 0;
    Disposer d;
    d = reaction([&] { return x.get(); },
                 [&](int) {
                     ++runs;
                     d.dispose();
                 });
    x.set(1);
    x.set(2);
    EXPECT_EQ(runs, 1);
}

TEST(When, RunsOnceWhenThePredicateHolds) {
    Observable<int> x(0);
    int runs = 0;
    Disposer w = when([&] { return x.get() >= 2; }, [&] { ++runs; });
    x.set(1);
    EXPECT_EQ(runs, 0);
    x.set(2);
    x.set(3);
    EXPECT_EQ(runs, 1);

    int immediate = 0;
    Disposer now = when([&] { return x.get() == 3; }, [&] { ++immediate; });
    EXPECT_EQ(immediate, 1);
}

TEST(DelayedReaction, CoalescesABurstOnTheFakeClock) {
    ManualScheduler clock;
    Observable<int> x(0);
    std::vector<std::pair<long, int>> fired; // (time, value)
    ReactionOptions options;
    options.delay = 300ms;
    options.scheduler = &clock;
    Disposer d = reaction([&] { return x.get(); },
                          [&](int v) { fired.emplace_back(long(clock.now().count()), v); }, options);

    x.set(1);
    clock.advance(100ms);
    x.set(2);
    clock.advance(100ms);
    x.set(3);
    clock.advance(99ms);
    EXPECT_TRUE(fired.empty());
    clock.advance(1ms);
    EXPECT_EQ(fired, (std::vector<std::pair<long, int>>{{300, 3}}));

    // A change undone within the delay ends at the old value: nothing to report.
    x.set(4);
    x.set(3);
    clock.advance(1000ms);
    EXPECT_EQ(fired.size(), 1u);

    x.set(5);
    clock.advance(300ms);
    EXPECT_EQ(fired.back(), (std::pair<long, int>{1600, 5}));

    // Disposed with a timer pending: the timer finds nothing to do.
    x.set(6);
    d.dispose();
    clock.advance(1000ms);
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(DelayedReaction, UsesTheDefaultSchedulerAndNeedsOne) {
    Observable<int> x(0);
    ReactionOptions options;
    options.delay = 50ms;
    EXPECT_THROW((void)reaction([&] { return x.get(); }, [](int) {}, options), std::logic_error);

    ManualScheduler clock;
    Scheduler* previous = setDefaultScheduler(&clock);
    int last = -1;
    {
        Disposer d = reaction([&] { return x.get(); }, [&](int v) { last = v; }, options);
        x.set(7);
        clock.advance(50ms);
    }
    setDefaultScheduler(previous);
    EXPECT_EQ(last, 7);
}

TEST(ErrorIsolation, AThrowingReactionDoesNotStopTheOthers) {
    ErrorLog log;
    Observable<int> x(0);
    int before = 0, after = 0, effectAfter = 0;
    Disposer first = autorun([&] {
        (void)x.get();
        ++before;
    });
    AutorunOptions throwingOptions;
    throwingOptions.name = "throwing autorun";
    Disposer bad = autorun(
        [&] {
            if (x.get() == 1)
                throw std::runtime_error("boom");
        },
        throwingOptions);
    ReactionOptions effectOptions;
    effectOptions.name = "throwing effect";
    Disposer badEffect = reaction([&] { return x.get(); },
                                  [](int) { throw std::runtime_error("effect boom"); }, effectOptions);
    Disposer last = reaction([&] { return x.get(); }, [&](int) { ++effectAfter; });
    Disposer second = autorun([&] {
        (void)x.get();
        ++after;
    });

    x.set(1);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2);
    EXPECT_EQ(effectAfter, 1);
    EXPECT_EQ(log.reactions, (std::vector<std::string>{"throwing autorun", "throwing effect"}));
    EXPECT_EQ(log.messages, (std::vector<std::string>{"boom", "effect boom"}));

    // The failing autorun keeps its dependencies and recovers.
    x.set(2);
    EXPECT_EQ(log.reactions.size(), 3u) << "the effect throws again";
    EXPECT_EQ(before, 3);
}

TEST(ErrorIsolation, ADelayedEffectErrorGoesToTheHandler) {
    ErrorLog log;
    ManualScheduler clock;
    Observable<int> x(0);
    ReactionOptions options;
    options.delay = 10ms;
    options.scheduler = &clock;
    options.name = "delayed";
    Disposer d = reaction([&] { return x.get(); }, [](int) { throw std::runtime_error("late"); }, options);
    x.set(1);
    EXPECT_NO_THROW(clock.advance(10ms));
    EXPECT_EQ(log.messages, (std::vector<std::string>{"late"}));
}

TEST(Autorun, ConvergesWhenItWritesWhatItReadsAndStopsALoop) {
    Observable<int> value(15);
    Disposer clamp = autorun([&] {
        if (value.get() > 10)
            value.set(10);
    });
    EXPECT_EQ(value.get(), 10);
    value.set(42);
    EXPECT_EQ(value.get(), 10);
    clamp.dispose();

    ErrorLog log;
    Observable<int> counter(0);
    Disposer loop = autorun([&] { counter.set(counter.get() + 1); });
    counter.set(1000);
    ASSERT_FALSE(log.messages.empty());
    EXPECT_NE(log.messages.front().find("doesn't converge"), std::string::npos);
}
