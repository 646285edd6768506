// The commitment-tree hashes: the table-based Sapling combine against the same Pedersen hash by plain
// double-and-add of the three generators, and one parallel layer of 4,096 pairs on 16 threads against 4,096
// sequential combines.
#include "zcash_protocol/pedersen.h"
#include "zcash_trees/orchard.h"
#include "zcash_trees/sapling.h"

#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <random>
#include <vector>

using namespace zcash_trees::ruze;

namespace {

constexpr std::size_t kPairs = 4096;

template <class F> std::vector<Hash> random_layer(std::size_t n) {
    std::mt19937_64 rng(1);
    std::vector<Hash> layer;
    for (std::size_t i = 0; i < n; ++i) {
        std::array<std::uint8_t, 64> wide{};
        for (auto& b : wide)
            b = std::uint8_t(rng());
        layer.push_back(F::from_bytes_wide(wide).to_bytes());
    }
    return layer;
}

void BM_SaplingCombine_GeneratorTable(benchmark::State& state) {
    const auto layer = random_layer<zcash_protocol::JubjubBase>(64);
    sapling::GENERATORS_EXP();
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sapling::hash_combine(17, layer[k % 64], layer[(k + 1) % 64]));
        ++k;
    }
}
BENCHMARK(BM_SaplingCombine_GeneratorTable)->Unit(benchmark::kMicrosecond);

// The same message through the Pedersen hash itself: one scalar multiplication per segment.
void BM_SaplingCombine_DoubleAndAdd(benchmark::State& state) {
    const auto layer = random_layer<zcash_protocol::JubjubBase>(64);
    zcash_protocol::pedersen_generator_ph(1);
    std::size_t k = 0;
    for (auto _ : state) {
        auto m = zcash_protocol::bits_le(17, 6);
        zcash_protocol::append(m, zcash_protocol::bits_le(layer[k % 64], 255));
        zcash_protocol::append(m, zcash_protocol::bits_le(layer[(k + 1) % 64], 255));
        benchmark::DoNotOptimize(zcash_protocol::pedersen_hash("Zcash_PH", m));
        ++k;
    }
}
BENCHMARK(BM_SaplingCombine_DoubleAndAdd)->Unit(benchmark::kMicrosecond);

template <class H, class F> void parallel_layer(benchmark::State& state) {
    const H hasher;
    const auto layer = random_layer<F>(2 * kPairs);
    hasher.combine(0, layer[0], layer[1]); // tables built outside the timing
    tbb::task_arena arena(16);
    for (auto _ : state)
        arena.execute([&] { benchmark::DoNotOptimize(hasher.parallel_combine(5, layer, kPairs)); });
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPairs));
}

template <class H, class F> void sequential_layer(benchmark::State& state) {
    const H hasher;
    const auto layer = random_layer<F>(2 * kPairs);
    hasher.combine(0, layer[0], layer[1]);
    for (auto _ : state) {
        std::vector<Hash> out;
        out.reserve(kPairs);
        for (std::size_t k = 0; k < kPairs; ++k)
            out.push_back(hasher.combine(5, layer[2 * k], layer[2 * k + 1]));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPairs));
}

void BM_SaplingLayer4096_Parallel16Threads(benchmark::State& state) {
    parallel_layer<SaplingHasher, zcash_protocol::JubjubBase>(state);
}
void BM_SaplingLayer4096_SequentialCombines(benchmark::State& state) {
    sequential_layer<SaplingHasher, zcash_protocol::JubjubBase>(state);
}
void BM_OrchardLayer4096_Parallel16Threads(benchmark::State& state) {
    parallel_layer<OrchardHasher, zcash_protocol::PallasBase>(state);
}
void BM_OrchardLayer4096_SequentialCombines(benchmark::State& state) {
    sequential_layer<OrchardHasher, zcash_protocol::PallasBase>(state);
}
BENCHMARK(BM_SaplingLayer4096_Parallel16Threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaplingLayer4096_SequentialCombines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrchardLayer4096_Parallel16Threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrchardLayer4096_SequentialCombines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
