// Writes inside one action must stay cheap however many reactions watch: each reaction runs once
// when the action ends.
#include <qvreactive/reactive.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace qv::reactive;

namespace {

constexpr int kWrites = 100'000;
constexpr int kReactions = 1'000;

// 1,000 observables, one reaction each; the writes go round the observables.
void BM_WritesInOneAction_ReactionPerObservable(benchmark::State& state) {
    std::vector<std::unique_ptr<Observable<int>>> values;
    std::vector<Disposer> reactions;
    long long effects = 0;
    for (int i = 0; i < kReactions; ++i) {
        values.push_back(std::make_unique<Observable<int>>(0));
        Observable<int>& v = *values.back();
        reactions.push_back(reaction([&v] { return v.get(); }, [&effects](int) { ++effects; }));
    }
    int next = 1;
    for (auto _ : state) {
        runInAction([&] {
            for (int w = 0; w < kWrites; ++w)
                values[std::size_t(w % kReactions)]->set(next++);
        });
    }
    benchmark::DoNotOptimize(effects);
    state.SetItemsProcessed(state.iterations() * kWrites);
    state.counters["effects/action"] = double(effects) / double(state.iterations());
}
BENCHMARK(BM_WritesInOneAction_ReactionPerObservable)->Unit(benchmark::kMillisecond);

// One observable watched by 1,000 reactions through a computed value.
void BM_WritesInOneAction_SharedObservable(benchmark::State& state) {
    Observable<int> source(0);
    Computed<int> half([&] { return source.get() / 2; });
    std::vector<Disposer> reactions;
    long long effects = 0;
    for (int i = 0; i < kReactions; ++i)
        reactions.push_back(reaction([&] { return half.get(); }, [&effects](int) { ++effects; }));
    int next = 1;
    for (auto _ : state) {
        runInAction([&] {
            for (int w = 0; w < kWrites; ++w)
                source.set(next++);
        });
    }
    benchmark::DoNotOptimize(effects);
    state.SetItemsProcessed(state.iterations() * kWrites);
    state.counters["effects/action"] = double(effects) / double(state.iterations());
}
BENCHMARK(BM_WritesInOneAction_SharedObservable)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
