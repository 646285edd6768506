#include "qvcommon/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using namespace qvcommon;

TEST(SecureRandom, ReturnsExactlyTheLengthAskedFor) {
    EXPECT_TRUE(secureRandom(0).empty());
    for (std::size_t n : {1u, 16u, 32u, 33u, 4097u})
        EXPECT_EQ(secureRandom(n).size(), n);
}

TEST(SecureRandom, DrawsDiffer) {
    const SecureBytes a = secureRandom(32);
    const SecureBytes b = secureRandom(32);
    EXPECT_NE(a, b);
    EXPECT_NE(a, SecureBytes(32, 0));
}

TEST(SecureRandom, LargeDrawIsFilledThroughout) {
    // 40 MiB spans more than one kernel call; every 1 MiB stretch, the last included, must hold every byte
    // value (a stretch left unfilled would hold zeros only).
    const std::size_t mib = std::size_t{1} << 20;
    const SecureBytes big = secureRandom(40 * mib + 3);
    ASSERT_EQ(big.size(), 40 * mib + 3);
    for (std::size_t start : {std::size_t{0}, 32 * mib, big.size() - mib}) {
        std::array<bool, 256> seen{};
        for (std::size_t i = start; i < start + mib; ++i)
            seen[big[i]] = true;
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool s) { return s; })) << "at " << start;
    }
}

TEST(SecureRandomFill, FillsOrReportsFailure) {
    std::array<std::uint8_t, 64> buf{};
    EXPECT_TRUE(secureRandomFill(buf.data(), buf.size()));
    EXPECT_NE(buf, (std::array<std::uint8_t, 64>{}));
    EXPECT_TRUE(secureRandomFill(nullptr, 0));
    EXPECT_FALSE(secureRandomFill(nullptr, 16));
}

} // namespace
