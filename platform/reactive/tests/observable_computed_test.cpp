#include <qvreactive/reactive.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

using namespace qv::reactive;

TEST(Observable, NotifiesOnlyOnARealChange) {
    Observable<int> x(1);
    int runs = 0;
    int seen = 0;
    Disposer d = autorun([&] {
        ++runs;
        seen = x.get();
    });
    EXPECT_EQ(runs, 1);
    x.set(1);
    EXPECT_EQ(runs, 1);
    x = 2;
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(seen, 2);

    Observable<double> nan(std::nan(""));
    int nanRuns = 0;
    Disposer dn = autorun([&] {
        (void)nan.get();
        ++nanRuns;
    });
    nan.set(std::nan(""));
    EXPECT_EQ(nanRuns, 1);
}

TEST(Computed, IsLazyCachedAndRecomputedOnlyAfterADependencyChanged) {
    Observable<int> a(2);
    Observable<int> unrelated(0);
    int evaluations = 0;
    Computed<int> doubled([&] {
        ++evaluations;
        return a.get() * 2;
    });
    EXPECT_EQ(evaluations, 0) << "nothing is computed before the first read";
    EXPECT_EQ(doubled.get(), 4);
    EXPECT_EQ(doubled.get(), 4);
    EXPECT_EQ(evaluations, 1);

    unrelated.set(5);
    EXPECT_EQ(doubled.get(), 4);
    EXPECT_EQ(evaluations, 1);

    a.set(3);
    a.set(4);
    EXPECT_EQ(evaluations, 1) << "re-evaluation waits for the next read";
    EXPECT_EQ(doubled.get(), 8);
    EXPECT_EQ(evaluations, 2);
}

TEST(Computed, TracksOnlyTheBranchItLastRead) {
    Observable<bool> useA(true);
    Observable<int> a(1);
    Observable<int> b(10);
    int evaluations = 0;
    Computed<int> pick([&] {
        ++evaluations;
        return useA.get() ? a.get() : b.get();
    });
    int reactionRuns = 0;
    Disposer d = autorun([&] {
        (void)pick.get();
        ++reactionRuns;
    });
    EXPECT_EQ(evaluations, 1);
    b.set(11);
    EXPECT_EQ(evaluations, 1) << "b was not read";
    useA.set(false);
    EXPECT_EQ(evaluations, 2);
    EXPECT_EQ(reactionRuns, 2);
    a.set(2);
    EXPECT_EQ(evaluations, 2) << "a is no longer a dependency";
    EXPECT_EQ(pick.get(), 11);
}

TEST(Computed, DiamondEvaluatesEachNodeOncePerChange) {
    Observable<int> source(1);
    int leftRuns = 0, rightRuns = 0, joinRuns = 0, reactionRuns = 0;
    Computed<int> left([&] {
        ++leftRuns;
        return source.get() + 1;
    });
    Computed<int> right([&] {
        ++rightRuns;
        return source.get() * 10;
    });
    Computed<int> join([&] {
        ++joinRuns;
        return left.get() + right.get();
    });
    std::vector<int> seen;
    Disposer d = autorun([&] {
        ++reactionRuns;
        seen.push_back(join.get());
    });
    source.set(2);
    EXPECT_EQ(leftRuns, 2);
    EXPECT_EQ(rightRuns, 2);
    EXPECT_EQ(joinRuns, 2);
    EXPECT_EQ(reactionRuns, 2);
    EXPECT_EQ(seen, (std::vector<int>{12, 23}));
}

TEST(Computed, UnchangedResultDoesNotWakeObservers) {
    Observable<int> n(3);
    int parityRuns = 0;
    Computed<bool> isOdd([&] {
        ++parityRuns;
        return n.get() % 2 == 1;
    });
    int reactionRuns = 0;
    Disposer d = autorun([&] {
        (void)isOdd.get();
        ++reactionRuns;
    });
    n.set(5);
    EXPECT_EQ(parityRuns, 2);
    EXPECT_EQ(reactionRuns, 1);
    n.set(6);
    EXPECT_EQ(reactionRuns, 2);
}

TEST(Computed, KeepsAnErrorUntilADependencyChanges) {
    Observable<int> divisor(0);
    int evaluations = 0;
    Computed<int> quotient([&] {
        ++evaluations;
        if (divisor.get() == 0)
            throw std::runtime_error("division by zero");
        return 100 / divisor.get();
    });
    EXPECT_THROW(quotient.get(), std::runtime_error);
    EXPECT_THROW(quotient.get(), std::runtime_error);
    EXPECT_EQ(evaluations, 1);
    divisor.set(4);
    EXPECT_EQ(quotient.get(), 25);
}

TEST(Computed, RejectsCyclesAndWrites) {
    std::unique_ptr<Computed<int>> self;
    self = std::make_unique<Computed<int>>([&] { return self->get() + 1; });
    EXPECT_THROW(self->get(), std::logic_error);

    Observable<int> target(0);
    Computed<int> writer([&] {
        target.set(1);
        return 1;
    });
    EXPECT_THROW(writer.get(), std::logic_error);
    EXPECT_EQ(target.get(), 0);
}

TEST(Observable, DestroyedWhileObservedLeavesTheReaderConsistent) {
    auto doomed = std::make_unique<Observable<int>>(1);
    Observable<int> other(0);
    int runs = 0;
    Disposer d = autorun([&] {
        ++runs;
        if (doomed)
            (void)doomed->get();
        (void)other.get();
    });
    doomed.reset();
    other.set(1);
    EXPECT_EQ(runs, 2);
    d.dispose();
    other.set(2);
    EXPECT_EQ(runs, 2);
}

#if defined(QV_REACTIVE_THREAD_CHECKS)
TEST(ThreadCheckDeathTest, UseFromAnotherThreadAborts) {
    Observable<int> x(0);
    EXPECT_DEATH(
        {
            std::thread t([&] { x.set(1); });
            t.join();
        },
        "outside its owner thread");
}
#endif
