// Restore and full refresh of a Monero wallet with about 200 transactions of its own on a regtest chain of
// about 2,000 blocks, through our layer and through monero-wallet-rpc restoring the same seed at the same
// height from the same daemon in the same run. The chain is made once per run, offline, on loopback; run
// the program under scripts/netns-run.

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

constexpr int kOwnTransactions = 200;
constexpr int kChainBlocks = 2000;
constexpr uint64_t kPayment = 100000000000; // 0.1 XMR each

struct Chain {
    Chain() : node(dir.path(), true) {
        if (!node.started())
            throw std::runtime_error(node.error());
        setenv("HOME", (dir.path() + "/home").c_str(), 1);
        fs::create_directories(dir.path() + "/home");
        auto* manager = Monero::WalletManagerFactory::getWalletManager();
        Wallet* target = manager->createWallet(dir.path() + "/target", "", "English", Monero::MAINNET);
        words = target->seed("");
        const std::string address = target->address();
        manager->closeWallet(target, false);

        // The funder is the wallet the pre-mined chain paid; its outputs and change unlock as blocks come.
        qv::test::MoneroWalletRpc funder(dir.path() + "/funder", node.rpcAddress());
        if (!funder.started())
            throw std::runtime_error(funder.error());
        funder.rpc("restore_deterministic_wallet", {{"filename", "funder"},
                                                    {"password", ""},
                                                    {"seed", drazmel_test::kWords},
                                                    {"restore_height", 0}});
        int sent = 0;
        while (sent < kOwnTransactions) {
            funder.rpc("refresh");
            int round = 0;
            for (; round < 30 && sent < kOwnTransactions; ++round) {
                try {
                    funder.rpc("transfer", {{"destinations", {{{"amount", kPayment}, {"address", address}}}},
                                            {"ring_size", 16}});
                    ++sent;
                } catch (const std::exception&) {
                    break; // nothing unlocked left this round
                }
            }
            node.generateBlocks(11, drazmel_test::kAddress);
        }
        const uint64_t height = node.rpc("get_block_count")["count"];
        if (height < static_cast<uint64_t>(kChainBlocks))
            node.generateBlocks(static_cast<int>(kChainBlocks - height), drazmel_test::kOtherAddress);
        tip = node.rpc("get_block_count")["count"];
        std::cerr << "chain of " << tip << " blocks with " << sent << " payments to the wallet\n";
    }

    qv::test::MoneroTempDir dir;
    qv::test::MoneroRegtest node;
    std::string words;
    uint64_t tip = 0;
    int restores = 0;
};

Chain& chain() {
    static Chain made;
    return made;
}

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

void BM_LayerRestoreAndFullRefresh(benchmark::State& state) {
    Chain& c = chain();
    auto* manager = Monero::WalletManagerFactory::getWalletManager();
    uint64_t balance = 0;
    for (auto _ : state) {
        const std::string path = c.dir.path() + "/layer-" + std::to_string(c.restores++);
        Wallet* wallet = manager->recoveryWallet(path, "", c.words, Monero::MAINNET, 0, 1, "");
        Passes passes;
        wallet->setListener(&passes);
        wallet->init(c.node.rpcAddress());
        wallet->startRefresh();
        for (int pass = 1; wallet->blockChainHeight() < c.tip || !wallet->synchronized(); ++pass)
            passes.waitFor(pass);
        wallet->pauseRefresh();
        balance = wallet->balance(0);
        wallet->setListener(nullptr);
        manager->closeWallet(wallet, false);
    }
    state.counters["balance_xmr"] = static_cast<double>(balance) / 1e12;
}

void BM_WalletRpcRestoreAndFullRefresh(benchmark::State& state) {
    Chain& c = chain();
    qv::test::MoneroWalletRpc rpc(c.dir.path() + "/independent", c.node.rpcAddress());
    if (!rpc.started()) {
        state.SkipWithError(rpc.error().c_str());
        return;
    }
    uint64_t balance = 0;
    for (auto _ : state) {
        const std::string name = "rpc-" + std::to_string(c.restores++);
        rpc.rpc("restore_deterministic_wallet",
                {{"filename", name}, {"password", ""}, {"seed", c.words}, {"restore_height", 0}});
        rpc.rpc("refresh", {{"start_height", 0}});
        balance = rpc.rpc("get_balance", {{"account_index", 0}})["balance"];
        rpc.rpc("close_wallet");
    }
    state.counters["balance_xmr"] = static_cast<double>(balance) / 1e12;
}

BENCHMARK(BM_LayerRestoreAndFullRefresh)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WalletRpcRestoreAndFullRefresh)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
