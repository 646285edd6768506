#include "core/number_text.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace qv {
namespace {

TEST(ShortestNumberText, WritesTheShortestRoundTripForm) {
    const std::vector<std::pair<double, const char*>> cases = {
        {25, "25.0"},          {0.5, "0.5"},
        {10, "10.0"},          {0.25, "0.25"},
        {-3, "-3.0"},          {0.1 + 0.2, "0.30000000000000004"},
        {1e-6, "0.000001"},    {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},    {1e21, "1e+21"},
        {1.25e22, "1.25e+22"}, {1e20, "100000000000000000000.0"},
        {123.456, "123.456"},  {0, "0.0"},
        {-2.5e-8, "-2.5e-8"},  {1234567.5, "1234567.5"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(shortestNumberText(value), QString::fromLatin1(text)) << value;
}

} // namespace
} // namespace qv
