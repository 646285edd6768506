#include <qvreactive/observable_map.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace qv::reactive;

namespace {

// Counts its calls.
int hashCalls = 0;
struct CountingHash {
    std::size_t operator()(const std::string& s) const noexcept {
        ++hashCalls;
        return std::hash<std::string>{}(s);
    }
};

// Every key in one run of slots: probing, removed slots and their reuse all happen at once.
struct OneCode {
    std::size_t operator()(int) const noexcept { return 42; }
};

// Integers hashed as themselves, as the standard hash of integers does: keys spaced by a power of two
// would share slots without the index's own mixing.
struct Identity {
    std::size_t operator()(int k) const noexcept { return std::size_t(k); }
};

std::string keyOf(int i) {
    return "0123456789abcdef0123456789abcdef" + std::to_string(i);
}

// The map against a model (a list in insertion order, where a re-set key keeps its place), through
// random sets, re-sets and removals, with every key looked up after each step of a while.
template <class Hash> void checkAgainstModel(int keys, int steps, std::uint32_t seed, int keyStride) {
    ObservableMap<int, int, Hash> map;
    std::list<std::pair<int, int>> model;
    std::mt19937 random(seed);
    const auto modelFind = [&](int k) {
        for (auto it = model.begin(); it != model.end(); ++it)
            if (it->first == k)
                return it;
        return model.end();
    };
    for (int step = 0; step < steps; ++step) {
        const int k = int(random() % std::uint32_t(keys)) * keyStride;
        const int value = int(random() % 1000);
        if (random() % 3 == 0) {
            const auto at = modelFind(k);
            const std::optional<int> removed = map.remove(k);
            ASSERT_EQ(removed.has_value(), at != model.end()) << step;
            if (at != model.end()) {
                EXPECT_EQ(*removed, at->second);
                model.erase(at);
            }
        } else {
            map.set(k, value);
            if (const auto at = modelFind(k); at != model.end())
                at->second = value;
            else
                model.emplace_back(k, value);
        }
        ASSERT_EQ(map.size(), model.size()) << step;
        if (step % 97 == 0 || step == steps - 1) {
            for (int i = 0; i < keys; ++i) {
                const auto at = modelFind(i * keyStride);
                ASSERT_EQ(map.get(i * keyStride),
                          at == model.end() ? std::nullopt : std::optional(at->second))
                    << "key " << i * keyStride << " at step " << step;
            }
            ASSERT_EQ(map.entries(), (std::vector<std::pair<int, int>>(model.begin(), model.end()))) << step;
        }
    }
}

// A value whose copy fails once it is told to.
struct Fragile {
    static inline bool failCopies = false;
    int v = 0;
    explicit Fragile(int v) : v(v) {}
    Fragile(const Fragile& o) : v(o.v) {
        if (failCopies)
            throw std::runtime_error("copy failed");
    }
    Fragile(Fragile&& o) : v(o.v) {
        if (failCopies)
            throw std::runtime_error("move failed");
    }
    Fragile& operator=(const Fragile&) = default;
    friend bool operator==(const Fragile&, const Fragile&) = default;
};

} // namespace

TEST(ObservableMapIndex, AgreesWithAModelThroughSetsAndRemovals) {
    checkAgainstModel<std::hash<int>>(300, 6000, 1, 1);
    checkAgainstModel<Identity>(300, 6000, 2, 1024);
    checkAgainstModel<OneCode>(40, 3000, 3, 1);
    // Few keys, mostly removed and set again: the removed slots fill the table unless they are reused
    // or dropped.
    checkAgainstModel<std::hash<int>>(4, 20000, 4, 1);
}

// Growing through many rehashes: each key is hashed when it is given to the map and on each look-up,
// never again when the index grows.
TEST(ObservableMapIndex, HashesEachKeyOnlyWhenItIsGiven) {
    constexpr int n = 5000;
    hashCalls = 0;
    ObservableMap<std::string, int, CountingHash> map;
    for (int i = 0; i < n; ++i)
        map.set(keyOf(i), i);
    EXPECT_EQ(hashCalls, n);
    hashCalls = 0;
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(map.at(keyOf(i)), i);
    EXPECT_EQ(hashCalls, n);
    EXPECT_FALSE(map.contains(keyOf(n)));
    EXPECT_EQ(map.remove(keyOf(7)), 7);
    EXPECT_FALSE(map.contains(keyOf(7)));
    EXPECT_EQ(map.size(), std::size_t(n - 1));
}

// An insert that fails on the value leaves no trace of the key: the map is as it was and goes on.
TEST(ObservableMapIndex, AFailedInsertLeavesTheMapAsItWas) {
    ObservableMap<int, Fragile, OneCode> map;
    for (int i = 0; i < 5; ++i)
        map.set(i, Fragile(i));
    Fragile::failCopies = true;
    EXPECT_THROW(map.set(9, Fragile(9)), std::runtime_error);
    Fragile::failCopies = false;
    EXPECT_FALSE(map.contains(9));
    EXPECT_EQ(map.size(), 5u);
    EXPECT_EQ(map.keys(), (std::vector<int>{0, 1, 2, 3, 4}));
    map.set(9, Fragile(10));
    EXPECT_EQ(map.at(9).v, 10);
    EXPECT_EQ(map.remove(2)->v, 2);
    EXPECT_EQ(map.keys(), (std::vector<int>{0, 1, 3, 4, 9}));
}
