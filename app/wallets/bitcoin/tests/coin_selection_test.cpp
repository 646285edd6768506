// The changeless search and the per-transaction coin order.

#include "wallets/bitcoin/tx/coin_selection.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace qv::btc;

TEST(CoinSelection, ChangelessMatchFindsTheFirstFittingSet) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> costs, values;
        std::int64_t target, window;
        std::optional<std::vector<std::size_t>> expected;
    };
    // Rate 1: 10,000 to one P2WPKH output (31 vB) plus 10 vB of overhead; a P2WPKH input costs 68.
    const std::vector<Case> cases = {
        {"one coin pays exactly", {68, 68, 68, 68}, {5000, 10109, 20000, 3000}, 10041, 546, {{1}}},
        {"two coins, largest first", {68, 68, 68}, {4177, 6000, 90000}, 10041, 546, {{1, 0}}},
        {"within the dust window", {68}, {10600}, 10041, 546, {{0}}},
        {"above the window", {68}, {10700}, 10041, 546, std::nullopt},
        {"every coin costs more than it is worth", {500, 500, 900}, {400, 500, 800}, 100, 546, std::nullopt},
        {"worthless coins are skipped", {68, 20000, 68}, {10109, 20000, 5000}, 14973, 546, {{0, 2}}},
        {"no subset reaches the target", {0, 0}, {100, 200}, 301, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = changelessMatch(c.costs, c.target, c.values, c.window);
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.name;
        if (found) {
            EXPECT_EQ(found->indices, *c.expected) << c.name;
        }
    }
}

TEST(CoinSelection, SearchStopsAtItsVisitCap) {
    // Even values never sum to an odd target: only the cap ends this search.
    std::size_t visits = 0;
    EXPECT_FALSE(branchAndBound(std::vector<std::int64_t>(40, 2), 41, 0, &visits));
    EXPECT_EQ(visits, kBranchAndBoundMaxVisits);
    // A small search that fails ends well before it.
    EXPECT_FALSE(branchAndBound({5, 3, 1}, 10, 0, &visits));
    EXPECT_LT(visits, 20u);
    // An answer found late but within the cap is still taken.
    std::vector<std::int64_t> values(16, 2);
    values.push_back(1);
    const auto found = branchAndBound(values, 17, 0, &visits);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->indices.back(), 16u);
    EXPECT_EQ(found->indices.size(), 9u);
}

TEST(CoinSelection, OrderIsStablePerTransactionWithMwebLast) {
    std::vector<CoinSelectionOrder::Candidate> coins;
    for (int i = 0; i < 24; ++i)
        coins.push_back({"txid" + std::to_string(i) + ":" + std::to_string(i % 3), i % 5 == 0});
    CoinSelectionOrder order;
    const auto first = order.order(coins);
    EXPECT_EQ(order.order(coins), first);

    auto firstMweb = std::find_if(first.begin(), first.end(), [&](auto i) { return coins[i].mweb; });
    EXPECT_TRUE(std::all_of(firstMweb, first.end(), [&](auto i) { return coins[i].mweb; }));
    for (auto it = first.begin(); it + 1 < firstMweb; ++it)
        EXPECT_LE(order.priority(coins[*it].identity), order.priority(coins[*(it + 1)].identity));
    std::vector<std::size_t> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(sorted.size(), coins.size());

    // A new transaction draws new keys: the same order again has odds of 1 in 19!·5!.
    order.reset();
    EXPECT_NE(order.order(coins), first);
}

TEST(CoinSelection, ChosenCoinsComeFirst) {
    EXPECT_EQ(chosenFirst(5, SelectedCoins{{3, 1}}), (std::vector<std::size_t>{3, 1, 0, 2, 4}));
    EXPECT_EQ(chosenFirst(2, SelectedCoins{}), (std::vector<std::size_t>{0, 1}));
}

} // namespace
