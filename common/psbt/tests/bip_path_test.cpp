#include "psbt/bip_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qvcommon::BIPPath;
using qvcommon::BIPPathError;

constexpr std::uint32_t H = BIPPath::kHardened;

struct ParseCase {
    const char* text;
    std::vector<std::uint32_t> levels; // empty: the parse fails
    const char* error;                 // the message when it is a fixed one
    const char* printed;
};

const ParseCase kParseCases[] = {
    {"m/84'/0'/0'/0/5", {84 + H, H, H, 0, 5}, nullptr, "m/84'/0'/0'/0/5"},
    {"44h/60H/0'", {44 + H, 60 + H, H}, nullptr, "m/44'/60'/0'"},
    {"m/0/1", {0, 1}, nullptr, "m/0/1"},
    {"m/2147483647'", {0xFFFFFFFFu}, nullptr, "m/2147483647'"},
    {"m/44x/0", {44, 0}, nullptr, "m/44/0"},
    {"m/x12/12'x", {12, 12 + H}, nullptr, "m/12/12'"},
    {"m/2147483648", {}, "Invalid child index", nullptr},
    {"m/2147483648'", {}, "Invalid child index", nullptr},
    {"m/", {}, nullptr, nullptr},
    {"m", {}, nullptr, nullptr},
    {"m/44'/", {}, nullptr, nullptr},
    {"m//1", {}, nullptr, nullptr},
    {"/44'", {}, nullptr, nullptr},
    {"M/44'", {}, nullptr, nullptr},
    {"m/123456789012345678901234567890", {}, nullptr, nullptr},
};

TEST(BIPPathTest, ParsesAndPrintsEveryCase) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.text);
        if (c.levels.empty()) {
            try {
                BIPPath::fromString(c.text);
                ADD_FAILURE() << "parsed";
            } catch (const BIPPathError& e) {
                if (c.error) {
                    EXPECT_STREQ(e.what(), c.error);
                }
            }
            continue;
        }
        const BIPPath path = BIPPath::fromString(c.text);
        EXPECT_EQ(path.path(), c.levels);
        EXPECT_EQ(path.toString(), c.printed);
    }
}

TEST(BIPPathTest, HardenedPrefixKeepsLevelsUpToTheLastHardenedOne) {
    EXPECT_EQ(BIPPath({84 + H, H, H, 0, 5}).hardenedPath(), (std::vector<std::uint32_t>{84 + H, H, H}));
    EXPECT_EQ(BIPPath({0, 1 + H, 2}).hardenedPath(), (std::vector<std::uint32_t>{0, 1 + H}));
    EXPECT_EQ(BIPPath({84 + H, H}).toHardenedBIPPath(), BIPPath({84 + H, H}));
    EXPECT_TRUE(BIPPath({0, 1}).hardenedPath().empty());
    try {
        BIPPath({0, 1}).toHardenedBIPPath();
        ADD_FAILURE();
    } catch (const BIPPathError& e) {
        EXPECT_STREQ(e.what(), "Path must contain at least one level");
    }
    EXPECT_THROW(BIPPath(std::vector<std::uint32_t>{}), BIPPathError);
}

} // namespace
