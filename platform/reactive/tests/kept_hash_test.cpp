#include <qvreactive/kept_hash.h>
#include <qvreactive/observable_map.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

using namespace qv::reactive;

namespace {

// Counts its calls; declared noexcept, as Qt's hash of its strings is.
int hashCalls = 0;
struct CountingHash {
    std::size_t operator()(const std::string& s) const noexcept {
        ++hashCalls;
        return std::hash<std::string>{}(s);
    }
};

std::string keyOf(int i) {
    return "0123456789abcdef0123456789abcdef" + std::to_string(i);
}

} // namespace

// Growing through many rehashes and looking every key up again: a table that keeps the codes hashes each
// key once when it goes in and once per look-up; one that does not hashes them again on every rehash.
TEST(KeptHash, TablesHashEachKeyOnlyWhenItIsGivenToThem) {
    constexpr int n = 5000;
    hashCalls = 0;
    std::unordered_map<std::string, int, CountingHash> plain;
    for (int i = 0; i < n; ++i)
        plain.emplace(keyOf(i), i);
    EXPECT_GT(hashCalls, 2 * n) << "the plain table was expected to hash its keys again";

    hashCalls = 0;
    KeptHashMap<std::string, int, CountingHash> kept;
    for (int i = 0; i < n; ++i)
        kept.emplace(keyOf(i), i);
    EXPECT_EQ(hashCalls, n);
    hashCalls = 0;
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(kept.at(keyOf(i)), i);
    EXPECT_EQ(hashCalls, n);
    EXPECT_EQ(kept.count(keyOf(n)), 0u);
    kept.erase(keyOf(0));
    EXPECT_EQ(kept.size(), std::size_t(n - 1));

    // The observable map's index keeps them too: a set is at most one look-up and one insert.
    hashCalls = 0;
    ObservableMap<std::string, int, CountingHash> map;
    for (int i = 0; i < n; ++i)
        map.set(keyOf(i), i);
    EXPECT_LE(hashCalls, 2 * n);
    EXPECT_EQ(map.get(keyOf(n - 1)), n - 1);
    EXPECT_EQ(map.remove(keyOf(7)), 7);
    EXPECT_FALSE(map.contains(keyOf(7)));
}
