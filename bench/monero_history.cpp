// History and coins refresh of a Monero wallet with over 2,000 outputs of its own (coinbase of a regtest
// chain mined to it), against walking the engine's own lists of the same wallet in the same run; and the
// export of its cache as JSON against the library storing its binary cache. The chain is made once per
// run, offline, on loopback; run the program under scripts/netns-run.

#include "material.h"
#include "monero_regtest.h"
#include "wallet.h"
#include "wallet_manager.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using Monero::Wallet;

constexpr int kMoreBlocks = 2000;

class Passes : public Monero::WalletListener {
public:
    void moneySpent(const std::string&, uint64_t) override {}
    void moneyReceived(const std::string&, uint64_t) override {}
    void unconfirmedMoneyReceived(const std::string&, uint64_t) override {}
    void newBlock(uint64_t) override {}
    void updated() override {}
    void refreshed() override {
        {
            std::lock_guard lock(m_lock);
            ++m_count;
        }
        m_changed.notify_all();
    }
    void waitFor(int count) {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_count >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_count = 0;
};

struct Funded {
    Funded() : node(dir.path(), true) {
        if (!node.started())
            throw std::runtime_error(node.error());
        setenv("HOME", (dir.path() + "/home").c_str(), 1);
        fs::create_directories(dir.path() + "/home");
        // In steps: one answer listing thousands of block hashes is more than the helper reads whole.
        for (int mined = 0; mined < kMoreBlocks; mined += 100)
            node.generateBlocks(100, drazmel_test::kAddress);
        const uint64_t tip = node.rpc("get_block_count")["count"];
        auto* manager = Monero::WalletManagerFactory::getWalletManager();
        wallet =
            manager->recoveryWallet(dir.path() + "/w", "", drazmel_test::kWords, Monero::MAINNET, 0, 1, "");
        Passes passes;
        wallet->setListener(&passes);
        wallet->init(node.rpcAddress());
        wallet->startRefresh();
        for (int pass = 1; wallet->blockChainHeight() < tip || !wallet->synchronized(); ++pass)
            passes.waitFor(pass);
        wallet->pauseRefresh();
        wallet->setListener(nullptr);
        std::cerr << "wallet of " << engine().outputs().size() << " outputs on a chain of " << tip
                  << " blocks\n";
    }
    monero_wallet::Engine& engine() { return static_cast<Monero::WalletImpl*>(wallet)->engine(); }

    qv::test::MoneroTempDir dir;
    qv::test::MoneroRegtest node;
    Wallet* wallet = nullptr;
};

Funded& funded() {
    static Funded made;
    return made;
}

void BM_HistoryRefresh(benchmark::State& state) {
    Funded& f = funded();
    for (auto _ : state) {
        f.wallet->history()->refresh();
        benchmark::DoNotOptimize(f.wallet->history()->count());
    }
    state.counters["rows"] = f.wallet->history()->count();
}

void BM_EnginePaymentLists(benchmark::State& state) {
    Funded& f = funded();
    size_t rows = 0;
    for (auto _ : state) {
        const monero_wallet::HistoryRecords records = f.engine().history();
        rows = records.confirmedIn.size() + records.confirmedOut.size() + records.unconfirmedOut.size() +
               records.poolIn.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_CoinsRefresh(benchmark::State& state) {
    Funded& f = funded();
    for (auto _ : state) {
        f.wallet->coins()->refresh();
        benchmark::DoNotOptimize(f.wallet->coins()->count());
    }
    state.counters["rows"] = f.wallet->coins()->count();
}

void BM_EngineOutputs(benchmark::State& state) {
    Funded& f = funded();
    size_t rows = 0;
    for (auto _ : state) {
        rows = f.engine().outputs().size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_CacheJsonExport(benchmark::State& state) {
    Funded& f = funded();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string document = f.wallet->serializeCacheToJson();
        bytes = document.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// The library writing the wallet's cache file, encrypted, to the wallet's own path.
void BM_LibraryStoresCache(benchmark::State& state) {
    Funded& f = funded();
    for (auto _ : state)
        f.engine().store();
    state.counters["bytes"] = static_cast<double>(fs::file_size(f.dir.path() + "/w"));
}

BENCHMARK(BM_HistoryRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnginePaymentLists)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CoinsRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineOutputs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CacheJsonExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibraryStoresCache)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
