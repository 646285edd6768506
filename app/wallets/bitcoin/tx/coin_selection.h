#pragma once
// Coin selection primitives of the spending engine: the per-transaction random order of the coins
// and the changeless exact-match search (depth-first branch and bound, capped).

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv::btc {

// The search stops after this many visits, so wallets with many coins cannot stall the send screen.
inline constexpr std::size_t kBranchAndBoundMaxVisits = 100000;

struct SelectedCoins {
    std::vector<std::size_t> indices; // in the order they were chosen
};

// The first set of values whose sum lies in [target, target + window], or none within the visit cap.
// `visits`, when given, receives the number of visits that did work (at most the cap).
std::optional<SelectedCoins> branchAndBound(const std::vector<std::int64_t>& values, std::int64_t target,
                                            std::int64_t window, std::size_t* visits = nullptr);

// The search over the coins' effective values (value − input cost); coins worth nothing after their
// cost are left out. Indices are positions in the coin lists.
std::optional<SelectedCoins> changelessMatch(const std::vector<std::int64_t>& inputCosts, std::int64_t target,
                                             const std::vector<std::int64_t>& coinValues, std::int64_t window,
                                             std::size_t* visits = nullptr);

// A random but per-transaction stable order of the coins: each coin identity ("hash:vout") draws a
// uniform 32-bit key from the secure random source on first use; `reset` starts a new transaction.
class CoinSelectionOrder {
public:
    struct Candidate {
        std::string identity;
        bool mweb = false;
    };

    void reset() { m_keys.clear(); }
    std::uint32_t priority(const std::string& identity);
    // Positions of the candidates, smallest key first (ties by identity text), MWEB coins last with
    // their order kept.
    std::vector<std::size_t> order(const std::vector<Candidate>& candidates);

private:
    std::unordered_map<std::string, std::uint32_t> m_keys;
};

// The changeless answer's coins first, in its order, then the others in their previous order.
std::vector<std::size_t> chosenFirst(std::size_t count, const SelectedCoins& chosen);

} // namespace qv::btc
