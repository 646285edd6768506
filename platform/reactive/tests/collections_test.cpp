#include <qvreactive/reactive.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace qv::reactive;

TEST(ObservableMap, ComputedOverTheMapFollowsInsertAndRemoveOnly) {
    ObservableMap<std::string, int> balances;
    Observable<int> unrelated(0);
    int evaluations = 0;
    Computed<int> total([&] {
        ++evaluations;
        int sum = 0;
        balances.forEach([&](const std::string&, int v) { sum += v; });
        return sum;
    });
    int totalReactions = 0;
    Disposer d = reaction([&] { return total.get(); }, [&](int) { ++totalReactions; });
    EXPECT_EQ(evaluations, 1);

    balances.set("btc", 5);
    EXPECT_EQ(evaluations, 2);
    EXPECT_EQ(total.get(), 5);
    balances.set("xmr", 7);
    EXPECT_EQ(total.get(), 12);
    EXPECT_EQ(evaluations, 3);

    unrelated.set(1);
    balances.set("btc", 5); // same value
    EXPECT_EQ(evaluations, 3);

    EXPECT_EQ(balances.remove("btc"), 5);
    EXPECT_FALSE(balances.remove("btc").has_value());
    EXPECT_EQ(total.get(), 7);
    EXPECT_EQ(evaluations, 4);
    EXPECT_EQ(totalReactions, 3);
}

TEST(ObservableMap, OneKeyReaderIgnoresOtherKeys) {
    ObservableMap<std::string, int> m;
    m.set("a", 1);
    int runs = 0;
    std::optional<int> seenA;
    Disposer d = autorun([&] {
        ++runs;
        seenA = m.get("a");
    });
    m.set("b", 2);
    m.set("b", 3);
    m.remove("b");
    EXPECT_EQ(runs, 1);
    m.set("a", 10);
    EXPECT_EQ(seenA, 10);
    m.remove("a");
    EXPECT_EQ(seenA, std::nullopt);
    m.set("a", 11) /* the reader of an absent key waits for it */;
    EXPECT_EQ(seenA, 11);
    EXPECT_EQ(runs, 4);
}

TEST(ObservableMap, KeepsInsertionOrderAndReportsChanges) {
    ObservableMap<std::string, int> m;
    std::vector<std::string> log;
    Disposer listener = m.observe([&](const MapChange<std::string, int>& c) {
        const char* kind = c.type == MapChangeType::add      ? "add"
                           : c.type == MapChangeType::update ? "update"
                                                             : "remove";
        log.push_back(std::string(kind) + " " + c.key + " " +
                      (c.oldValue ? std::to_string(*c.oldValue) : "-") + " " +
                      (c.newValue ? std::to_string(*c.newValue) : "-"));
    });
    m.addAll({{"z", 1}, {"a", 2}, {"m", 3}});
    m.set("z", 9);
    m.set("a", 2);
    m.remove("a");
    m.set("a", 4);
    EXPECT_EQ(m.keys(), (std::vector<std::string>{"z", "m", "a"}));
    EXPECT_EQ(m.values(), (std::vector<int>{9, 3, 4}));
    EXPECT_EQ(m.at("m"), 3);
    EXPECT_THROW(m.at("q"), std::out_of_range);
    EXPECT_EQ(log, (std::vector<std::string>{"add z - 1", "add a - 2", "add m - 3", "update z 1 9",
                                             "remove a 2 -", "add a - 4"}));
    listener.dispose();
    m.clear();
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(log.size(), 6u);
}

TEST(ObservableMap, AddAllIsOneBatch) {
    ObservableMap<int, int> m;
    int runs = 0;
    Disposer d = autorun([&] {
        (void)m.size();
        ++runs;
    });
    m.addAll({{1, 1}, {2, 2}, {3, 3}});
    EXPECT_EQ(runs, 2);
    m.clear();
    EXPECT_EQ(runs, 3);
}

TEST(ObservableList, ChangesAndTheirRecords) {
    ObservableList<int> list;
    std::vector<std::string> log;
    Disposer listener = list.observe([&](const ListChange<int>& c) {
        std::string s = c.type == ListChangeType::splice ? "splice@" : "update@";
        s += std::to_string(c.index) + " -" + std::to_string(c.removed.size()) + " +" +
             std::to_string(c.added.size());
        log.push_back(s);
    });
    int runs = 0;
    Disposer d = autorun([&] {
        (void)list.size();
        ++runs;
    });

    list.push_back(1);
    list.append({2, 3, 4});
    list.insert(0, 0);
    list.set(1, 1); // unchanged
    list.set(1, 10);
    EXPECT_EQ(list.removeAt(2), 2);
    EXPECT_TRUE(list.remove(4));
    EXPECT_FALSE(list.remove(99));
    EXPECT_EQ(list.values(), (std::vector<int>{0, 10, 3}));
    EXPECT_TRUE(list.contains(3));
    EXPECT_THROW(list.at(5), std::out_of_range);
    EXPECT_EQ(log, (std::vector<std::string>{"splice@0 -0 +1", "splice@1 -0 +3", "splice@0 -0 +1",
                                             "update@1 -1 +1", "splice@2 -1 +0", "splice@3 -1 +0"}));
    EXPECT_EQ(runs, 7);
    list.replace({7, 8});
    EXPECT_EQ(list.values(), (std::vector<int>{7, 8}));
    list.clear();
    list.clear();
    EXPECT_EQ(runs, 9) << "clearing an empty list changes nothing";
}

TEST(ObservableList, RemoveIfKeepsTheOthersInOrderAndTellsObserversOnce) {
    for (bool observed : {false, true}) {
        ObservableList<int> list(std::vector<int>{1, 2, 3, 4, 5, 6});
        std::vector<std::size_t> removedCounts;
        Disposer listener;
        if (observed)
            listener =
                list.observe([&](const ListChange<int>& c) { removedCounts.push_back(c.removed.size()); });
        int runs = 0;
        Disposer d = autorun([&] {
            (void)list.size();
            ++runs;
        });
        EXPECT_EQ(list.removeIf([](int x) { return x % 2 == 0; }), 3u);
        EXPECT_EQ(list.values(), (std::vector<int>{1, 3, 5}));
        EXPECT_EQ(list.removeIf([](int x) { return x > 10; }), 0u);
        EXPECT_EQ(runs, 2) << "removing nothing changes nothing";
        if (observed) {
            EXPECT_EQ(removedCounts, std::vector<std::size_t>{6});
        }
    }
}

TEST(ObservableSet, AddRemoveReplaceWithObservers) {
    ObservableSet<std::string> used;
    std::vector<std::string> log;
    Disposer listener = used.observe([&](const SetChange<std::string>& c) {
        log.push_back((c.type == SetChangeType::add ? "+" : "-") + c.value);
    });
    int runs = 0;
    Disposer d = autorun([&] {
        (void)used.contains("a");
        ++runs;
    });
    EXPECT_TRUE(used.add("a"));
    EXPECT_FALSE(used.add("a"));
    EXPECT_TRUE(used.add("b"));
    EXPECT_TRUE(used.remove("a"));
    EXPECT_FALSE(used.remove("a"));
    EXPECT_EQ(runs, 4);
    used.replace({"c", "b", "d"});
    EXPECT_EQ(runs, 5) << "replace is one batch";
    EXPECT_EQ(used.values(), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(log, (std::vector<std::string>{"+a", "+b", "-a", "+c", "+d"}));
}

// A hash with few values piles the set's entries onto a few runs of neighbouring slots, so that lookups,
// the growth of the table and the moves that close a removed entry's gap all run over long runs.
struct FewHashes {
    std::size_t operator()(int v) const { return std::size_t(v % 3); }
};

TEST(ObservableSet, AgreesWithAPlainSetOverManyAddsAndRemovesAlsoWhenHashesCollide) {
    ObservableSet<int> spread;
    ObservableSet<int, FewHashes> piled;
    std::set<int> expected;
    std::uint32_t state = 12345;
    const auto draw = [&] {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % 400);
    };
    for (int step = 0; step < 6000; ++step) {
        const int v = draw();
        // Adds outnumber removes for the first half, then removes do, so the sets grow and then drain.
        const bool add = (draw() % 10) < (step < 3000 ? 7 : 3);
        const bool absent = expected.count(v) == 0;
        if (add) {
            EXPECT_EQ(spread.add(v), absent);
            EXPECT_EQ(piled.add(v), absent);
            expected.insert(v);
        } else {
            EXPECT_EQ(spread.remove(v), !absent);
            EXPECT_EQ(piled.remove(v), !absent);
            expected.erase(v);
        }
        if (step % 500 == 0 || step == 5999) {
            ASSERT_EQ(spread.size(), expected.size()) << "step " << step;
            ASSERT_EQ(piled.size(), expected.size()) << "step " << step;
            for (int probe = 0; probe < 400; ++probe) {
                ASSERT_EQ(spread.contains(probe), expected.count(probe) == 1) << probe << " at step " << step;
                ASSERT_EQ(piled.contains(probe), expected.count(probe) == 1) << probe << " at step " << step;
            }
        }
    }
    piled.clear();
    EXPECT_TRUE(piled.empty());
    for (int probe = 0; probe < 400; ++probe)
        EXPECT_FALSE(piled.contains(probe));
}

TEST(Listeners, RemovedDuringDeliveryMissesTheChange) {
    ObservableSet<int> s;
    int second = 0;
    Disposer secondListener;
    Disposer first = s.observe([&](const SetChange<int>&) { secondListener.dispose(); });
    secondListener = s.observe([&](const SetChange<int>&) { ++second; });
    s.add(1);
    EXPECT_EQ(second, 0);
}
