#include "wallets/bitcoin/tx/coin_selection.h"

#include "qvcommon/random.h"

#include <algorithm>
#include <numeric>

namespace qv::btc {

std::optional<SelectedCoins> branchAndBound(const std::vector<std::int64_t>& values, std::int64_t target,
                                            std::int64_t window, std::size_t* visits) {
    const std::size_t n = values.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return values[a] > values[b]; });
    std::vector<std::int64_t> remaining(n + 1, 0);
    for (std::size_t i = n; i-- > 0;)
        remaining[i] = remaining[i + 1] + values[order[i]];
    const std::int64_t upper = target + window;

    // Depth-first with an explicit stack: the depth is the number of coins, which a worker thread's
    // small stack might not hold as recursion.
    struct Frame {
        std::size_t i;
        std::int64_t sum;
        int stage; // 0: arrive, 1: came back from taking coin i, 2: came back from skipping it
    };
    std::vector<Frame> stack{{0, 0, 0}};
    std::vector<std::size_t> path;
    std::optional<SelectedCoins> answer;
    std::size_t steps = 0;
    while (!stack.empty() && !answer) {
        Frame& f = stack.back();
        if (f.stage == 0) {
            // Every later visit would return at once: the search is over.
            if (steps >= kBranchAndBoundMaxVisits)
                break;
            ++steps;
            if (f.sum > upper) {
                stack.pop_back();
            } else if (f.sum >= target) {
                answer = SelectedCoins{path};
            } else if (f.i >= n || f.sum + remaining[f.i] < target) {
                stack.pop_back();
            } else {
                f.stage = 1;
                path.push_back(order[f.i]);
                const Frame next{f.i + 1, f.sum + values[order[f.i]], 0};
                stack.push_back(next);
            }
        } else if (f.stage == 1) {
            path.pop_back();
            f.stage = 2;
            const Frame next{f.i + 1, f.sum, 0};
            stack.push_back(next);
        } else {
            stack.pop_back();
        }
    }
    if (visits)
        *visits = steps;
    return answer;
}

std::optional<SelectedCoins> changelessMatch(const std::vector<std::int64_t>& inputCosts, std::int64_t target,
                                             const std::vector<std::int64_t>& coinValues, std::int64_t window,
                                             std::size_t* visits) {
    std::vector<std::int64_t> effective;
    std::vector<std::size_t> positions;
    const std::size_t n = std::min(inputCosts.size(), coinValues.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t value = coinValues[i] - inputCosts[i];
        if (value <= 0)
            continue;
        effective.push_back(value);
        positions.push_back(i);
    }
    auto found = branchAndBound(effective, target, window, visits);
    if (!found)
        return std::nullopt;
    for (auto& index : found->indices)
        index = positions[index];
    return found;
}

namespace {
std::uint32_t keyFrom(const std::uint8_t* bytes) {
    std::uint32_t key = 0;
    for (std::size_t i = 0; i < sizeof key; ++i)
        key = (key << 8) | bytes[i];
    return key;
}
} // namespace

std::uint32_t CoinSelectionOrder::priority(const std::string& identity) {
    auto it = m_keys.find(identity);
    if (it == m_keys.end())
        it = m_keys.emplace(identity, keyFrom(qvcommon::secureRandom(sizeof(std::uint32_t)).data())).first;
    return it->second;
}

std::vector<std::size_t> CoinSelectionOrder::order(const std::vector<Candidate>& candidates) {
    // The keys still missing are drawn in one read of the random source rather than one each.
    std::vector<std::uint32_t> keys;
    keys.reserve(candidates.size());
    std::vector<std::size_t> unkeyed;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const auto it = m_keys.find(candidates[i].identity);
        keys.push_back(it == m_keys.end() ? 0 : it->second);
        if (it == m_keys.end())
            unkeyed.push_back(i);
    }
    if (!unkeyed.empty()) {
        m_keys.reserve(m_keys.size() + unkeyed.size());
        const auto bytes = qvcommon::secureRandom(unkeyed.size() * sizeof(std::uint32_t));
        for (std::size_t k = 0; k < unkeyed.size(); ++k) {
            const std::size_t i = unkeyed[k];
            // A repeated identity keeps the key its first occurrence drew.
            keys[i] =
                m_keys.try_emplace(candidates[i].identity, keyFrom(bytes.data() + k * sizeof(std::uint32_t)))
                    .first->second;
        }
    }
    std::vector<std::size_t> out(candidates.size());
    std::iota(out.begin(), out.end(), 0);
    std::sort(out.begin(), out.end(), [&](auto a, auto b) {
        if (keys[a] != keys[b])
            return keys[a] < keys[b];
        return candidates[a].identity < candidates[b].identity;
    });
    std::stable_partition(out.begin(), out.end(), [&](auto i) { return !candidates[i].mweb; });
    return out;
}

std::vector<std::size_t> chosenFirst(std::size_t count, const SelectedCoins& chosen) {
    std::vector<std::size_t> out = chosen.indices;
    std::vector<bool> taken(count, false);
    for (const auto i : chosen.indices)
        taken.at(i) = true;
    for (std::size_t i = 0; i < count; ++i)
        if (!taken[i])
            out.push_back(i);
    return out;
}

} // namespace qv::btc
