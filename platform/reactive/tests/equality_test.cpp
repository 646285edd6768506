#include <qvreactive/reactive.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace qv::reactive;

namespace {

// A container like Qt's: empty means no storage at all, and == compares the bytes with memcmp, which
// must never be handed a null pointer.
struct BytesList {
    std::vector<int> items;
    const int* data() const { return items.empty() ? nullptr : items.data(); }
    const int* begin() const { return data(); }
    const int* end() const { return data() + size(); }
    std::size_t size() const { return items.size(); }
    bool operator==(const BytesList& other) const {
        if (!data() || !other.data())
            ++nullCompares;
        return std::memcmp(data(), other.data(), size() * sizeof(int)) == 0;
    }
    static inline int nullCompares = 0;
};

} // namespace

TEST(Equality, EmptyContainersAreEqualWithoutComparingTheirStorage) {
    BytesList::nullCompares = 0;
    const DefaultEquals<BytesList> equals;
    EXPECT_TRUE(equals(BytesList{}, BytesList{}));
    EXPECT_FALSE(equals(BytesList{}, BytesList{{1}}));
    EXPECT_FALSE(equals(BytesList{{1}}, BytesList{}));
    EXPECT_TRUE(equals(BytesList{{1, 2}}, BytesList{{1, 2}}));
    EXPECT_FALSE(equals(BytesList{{1, 2}}, BytesList{{1, 3}}));
    EXPECT_EQ(BytesList::nullCompares, 0);
}

TEST(Equality, AnEmptyContainerWrittenAgainWakesNobody) {
    BytesList::nullCompares = 0;
    Observable<BytesList> list;
    int runs = 0;
    Disposer d = autorun([&] {
        (void)list.get();
        ++runs;
    });
    list.set(BytesList{});
    EXPECT_EQ(runs, 1);
    list.set(BytesList{{7}});
    EXPECT_EQ(runs, 2);
    list.set(BytesList{});
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(BytesList::nullCompares, 0);
}
