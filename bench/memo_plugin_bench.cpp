// One memo parse (a shop's sale receipt) with the compiled-script cache warm against the same parse with
// the cache emptied first, so that the plugin is compiled again; the warm parse must be at least ten
// times faster. The index also holds a plugin of another prefix, which costs only its prefix check.
#include "plugin/index.h"
#include "plugin/memo_parse.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace {

using namespace zenvik::plugin;

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(QV_MEMO_PLUGIN_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const Prefix kPrefix = {0x43, 0x56, 0x52, 0x58};

std::vector<CachedMemoPlugin> plugins() {
    return {{"bench.payment", fixture("payment_request.rhai"), {{0x43, 0x56, 0x50, 0x52}}},
            {"bench.receipts", fixture("shop_receipts.rhai"), {kPrefix}}};
}

// A full 512-byte memo: the marker, the prefix and a sale with its item and receipt link.
std::vector<std::uint8_t> memo() {
    std::vector<std::uint8_t> m(512, 0);
    m[0] = 0xFF;
    std::copy(kPrefix.begin(), kPrefix.end(), m.begin() + 1);
    m[5] = 1;    // a sale
    m[6] = 0x39; // order 12345
    m[7] = 0x30;
    m[14] = 0x14; // the amount
    m[15] = 0x1A;
    m[22] = 3; // three items
    const std::string item = "Coffee beans", link = "https://shop.example/r/12345";
    std::copy(item.begin(), item.end(), m.begin() + 24);
    std::copy(link.begin(), link.end(), m.begin() + 64);
    return m;
}

// The index is filled, so the parse never reaches a database: the context is only passed along.
const zenvik::wire::Coin kCoin{};

void check(benchmark::State& state, const std::vector<zenvik::wire::MemoSection>& sections) {
    if (sections.size() != 1 || sections[0].rows.size() != 6)
        state.SkipWithError("the plugins did not give their sections");
}

void BM_MemoParse_CacheCold(benchmark::State& state) {
    const auto index = plugins();
    replace_plugin_index(index);
    const auto m = memo();
    for (auto _ : state) {
        for (const auto& p : index)
            evict_ast(p.id);
        auto sections = parse_memo_with_plugins(m, kCoin);
        check(state, sections);
        benchmark::DoNotOptimize(sections);
    }
}
BENCHMARK(BM_MemoParse_CacheCold)->Unit(benchmark::kMicrosecond);

void BM_MemoParse_CacheWarm(benchmark::State& state) {
    const auto index = plugins();
    replace_plugin_index(index);
    const auto m = memo();
    check(state, parse_memo_with_plugins(m, kCoin));
    for (auto _ : state) {
        auto sections = parse_memo_with_plugins(m, kCoin);
        check(state, sections);
        benchmark::DoNotOptimize(sections);
    }
}
BENCHMARK(BM_MemoParse_CacheWarm)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
