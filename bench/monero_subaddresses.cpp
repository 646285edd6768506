// The subaddress summaries of 1,000 subaddresses over a history of 10,000 incoming rows (the coinbase of a
// regtest chain mined to the wallet), against the bare C API reads of those rows that the summaries rest on,
// in the same run. The library is the built libdrazmel, bound by name as the application binds it; the
// chain is mined once per build tree, offline, and each run starts its node on loopback on a copy; run the
// program under scripts/netns-run.

#include "monero_regtest.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/monero_wallet_addresses.h"
#include "wallets/monero/monero_wallet_api.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace qv::monero;

// The premined chain's wallet (made by monero-wallet-rpc).
constexpr const char* kWords =
    "unusual itches wipeout tsunami lipstick layout february smelting attire mops woken educated upon "
    "adhesive edgy alley code eccentric syringe already bovine directed rejoices runway itches";
constexpr int kIncomingRows = 10000;
constexpr int kSubaddresses = 1000;

// `folder` with a copy of the build tree's mined chain in "monerod".
std::string withKeptChain(const std::string& folder) {
    std::error_code error;
    fs::copy(QV_BENCH_MONERO_CHAIN, folder + "/monerod", fs::copy_options::recursive, error);
    if (error)
        throw std::runtime_error(std::string("cannot copy the mined chain from ") + QV_BENCH_MONERO_CHAIN +
                                 ": " + error.message());
    return folder;
}

struct Funded {
    Funded() : node(withKeptChain(dir.path())) {
        if (!node.started())
            throw std::runtime_error(node.error());
        setenv("HOME", (dir.path() + "/home").c_str(), 1);
        fs::create_directories(dir.path() + "/home");
        Drazmel::setDirectory(QStringLiteral(QV_DRAZMEL_DIR));
        const std::uint64_t tip = node.rpc("get_block_count")["count"];
        if (tip <= kIncomingRows)
            throw std::runtime_error("the mined chain is too short: " + std::to_string(tip) + " blocks");
        const std::string path = dir.path() + "/w";
        wallet = DRAZMEL(MONERO_WalletManager_recoveryWallet)(walletManager(), path.c_str(), "", kWords, 0, 0,
                                                              1, "");
        for (int i = 1; i < kSubaddresses; ++i)
            DRAZMEL(MONERO_Wallet_addSubaddress)(wallet, 0, "");
        const std::string daemon = node.rpcAddress();
        DRAZMEL(MONERO_Wallet_init)(wallet, daemon.c_str(), 0, "", "", false, false, "");
        DRAZMEL(MONERO_Wallet_setTrustedDaemon)(wallet, true);
        DRAZMEL(MONERO_Wallet_setRecoveringFromSeed)(wallet, true);
        DRAZMEL(MONERO_Wallet_setAutoRefreshInterval)(wallet, 50);
        DRAZMEL(MONERO_Wallet_startRefresh)(wallet);
        while (!DRAZMEL(MONERO_Wallet_synchronized)(wallet) ||
               DRAZMEL(MONERO_Wallet_blockChainHeight)(wallet) < tip)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        DRAZMEL(MONERO_Wallet_pauseRefresh)(wallet);
        history = DRAZMEL(MONERO_Wallet_history)(wallet);
        DRAZMEL(MONERO_TransactionHistory_refresh)(history);
        setCurrentWallet(wallet);
        std::cerr << "wallet of " << DRAZMEL(MONERO_TransactionHistory_count)(history) << " history rows and "
                  << numSubaddresses(0) << " subaddresses on a chain of " << tip << " blocks\n";
    }

    qv::test::MoneroTempDir dir;
    qv::test::MoneroRegtest node;
    void* wallet = nullptr;
    void* history = nullptr;
};

Funded& funded() {
    static Funded made;
    return made;
}

// What the summaries read of each row, straight from the C API.
void BM_BareHistoryRowReads(benchmark::State& state) {
    Funded& f = funded();
    std::uint64_t total = 0;
    for (auto _ : state) {
        const int count = DRAZMEL(MONERO_TransactionHistory_count)(f.history);
        for (int i = 0; i < count; ++i) {
            void* row = DRAZMEL(MONERO_TransactionHistory_transaction)(f.history, i);
            if (DRAZMEL(MONERO_TransactionInfo_direction)(row) != 0)
                continue;
            benchmark::DoNotOptimize(takeText(DRAZMEL(MONERO_TransactionInfo_subaddrIndex)(row, ",")));
            benchmark::DoNotOptimize(DRAZMEL(MONERO_TransactionInfo_subaddrAccount)(row));
            total += DRAZMEL(MONERO_TransactionInfo_amount)(row);
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["rows"] = DRAZMEL(MONERO_TransactionHistory_count)(f.history);
}

// The full listing after a change of the history: every row is read again; the addresses, looked up once
// per wallet, come from their cache.
void BM_SubaddressSummaries(benchmark::State& state) {
    Funded& f = funded();
    std::size_t listed = getAllSubaddresses().size();
    for (auto _ : state) {
        forgetTransactionDetails();
        refreshSubaddresses(0);
        listed = getAllSubaddresses().size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["summaries"] = static_cast<double>(listed);
    (void)f;
}

BENCHMARK(BM_BareHistoryRowReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubaddressSummaries)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
