// The changeless search at its worst: no set fits, so it runs until its visit cap.

#include "wallets/bitcoin/tx/coin_selection.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace qv::btc;

// Even values from a fixed generator; an odd target with no window is never met.
void BM_ChangelessWorstCase(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<std::int64_t> values(count), costs(count, 68);
    std::uint32_t s = 12345;
    for (auto& v : values) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        v = 2 * (1000 + s % 500000) + 68;
    }
    std::int64_t target = 0;
    for (std::size_t i = 0; i < count / 2; ++i)
        target += values[i] - 68;
    target |= 1;
    std::size_t visits = 0;
    for (auto _ : state) {
        auto found = changelessMatch(costs, target, values, 0, &visits);
        benchmark::DoNotOptimize(found);
    }
    state.counters["visits"] = static_cast<double>(visits);
}

} // namespace

BENCHMARK(BM_ChangelessWorstCase)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
