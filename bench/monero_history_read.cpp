// The engine's full history read over more than 2,000 rows (the coinbase of a regtest chain mined to the
// wallet) against the bare C API reads of the same fields of the same rows, in the same run, with the
// longest stretch the read ran without giving way to the event loop; and the engine's unspent update of
// the wallet's 2,000 and more outputs against 20,000 stored coin records, against reading the outputs
// alone. The library is the built libdrazmel, bound by name; the chain is mined once per build tree, offline,
// on loopback, and each run starts its node on a copy of it; run the program under scripts/netns-run.

#include "app_directory_scope.h"
#include "core/app_database.h"
#include "core/unspent_coins_store.h"
#include "core/wallet_base.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "monero_regtest.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/monero_coins.h"
#include "wallets/monero/monero_transaction_history.h"
#include "wallets/monero/monero_wallet.h"
#include "wallets/monero/monero_wallet_api.h"

#include <benchmark/benchmark.h>
#include <boxstore/box.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using namespace qv::monero;

// The premined chain's wallet (made by monero-wallet-rpc).
constexpr const char* kWords =
    "unusual itches wipeout tsunami lipstick layout february smelting attire mops woken educated upon "
    "adhesive edgy alley code eccentric syringe already bovine directed rejoices runway itches";
constexpr const char* kAddress =
    "44MbreMoKaia5ba4ZifrpGKVepaiZgxQ8QuMZnbqzFhH2Q2g1mT52iyBMPJQ8GHGej5ruuM466wPCYNAemycSaqRJZ229Mf";
constexpr int kRows = 2000;
constexpr int kRecords = 20000;

// The coroutines take what they fill as arguments: a lambda's captures would be gone by the time they
// resume. The loop sleeps until the next event (a worker's end is posted as one) instead of turning idle:
// what is measured is the CPU time of the whole process, the engine's workers included, so the bare
// reads on this thread and the engine's work wherever it runs are counted alike, and an idle turn of the
// loop would only add to the engine's side.
template <class T> T run(QCoro::Task<T> task) {
    std::optional<T> out;
    auto wrapper = [](QCoro::Task<T> awaited, std::optional<T>* into) -> QCoro::Task<void> {
        *into = co_await awaited;
    }(std::move(task), &out);
    while (!out)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return *out;
}
void run(QCoro::Task<void> task) {
    bool done = false;
    auto wrapper = [](QCoro::Task<void> awaited, bool* into) -> QCoro::Task<void> {
        co_await awaited;
        *into = true;
    }(std::move(task), &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Mining the chain is most of a run's time and none of what is measured: it is mined once into the build
// tree (beside it first, then moved in, so a half-made chain never looks finished) and each run starts its
// node on a copy. Returns `folder`, now holding the chain in "monerod".
std::string withMinedChain(const std::string& folder) {
    const fs::path kept = QV_BENCH_MONERO_CHAIN;
    if (kept.empty() || !kept.is_absolute())
        throw std::runtime_error("the kept chain needs an absolute path");
    std::error_code error;
    if (!fs::exists(kept / "fake" / "lmdb" / "data.mdb", error)) {
        const std::string mining = folder + "/mining";
        fs::create_directories(mining);
        qv::test::MoneroRegtest miner(mining, true);
        if (!miner.started())
            throw std::runtime_error(miner.error());
        // In steps: one answer listing thousands of block hashes is more than the helper reads whole.
        for (std::uint64_t tip = miner.rpc("get_block_count")["count"]; tip <= kRows;
             tip = miner.rpc("get_block_count")["count"])
            miner.generateBlocks(100, kAddress);
        miner.stop();
        const fs::path staging = kept.string() + ".staging";
        fs::remove_all(staging, error);
        fs::copy(mining + "/monerod", staging, fs::copy_options::recursive, error);
        if (error)
            throw std::runtime_error("cannot keep the mined chain: " + error.message());
        fs::remove_all(kept, error);
        fs::rename(staging, kept, error);
        if (error)
            throw std::runtime_error("cannot move the mined chain in place: " + error.message());
    }
    fs::copy(kept, folder + "/monerod", fs::copy_options::recursive, error);
    if (error)
        throw std::runtime_error("cannot copy the mined chain: " + error.message());
    return folder;
}

struct Funded {
    Funded() : node(withMinedChain(dir.path())) {
        if (!node.started())
            throw std::runtime_error(node.error());
        setenv("HOME", (dir.path() + "/home").c_str(), 1);
        fs::create_directories(dir.path() + "/home");
        if (!qv::test::useAppDirectory(QString::fromStdString(dir.path() + "/app")))
            throw std::runtime_error("no application directory");
        initDb();
        Drazmel::setDirectory(QStringLiteral(QV_DRAZMEL_DIR));
        const std::uint64_t tip = node.rpc("get_block_count")["count"];
        if (tip <= kRows)
            throw std::runtime_error("the kept chain is too short; remove " +
                                     std::string(QV_BENCH_MONERO_CHAIN));
        const QString name = QStringLiteral("bench");
        QDir().mkpath(pathForWalletDir(name, WalletType::monero));
        const QByteArray path = pathForWallet(name, WalletType::monero).toUtf8();
        wallet = DRAZMEL(MONERO_WalletManager_recoveryWallet)(walletManager(), path.constData(), "", kWords,
                                                              0, 0, 1, "");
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
        openedWalletsByPath()[QString::fromUtf8(path)] = wallet;
        setCurrentWallet(wallet);
        history = DRAZMEL(MONERO_Wallet_history)(wallet);
        DRAZMEL(MONERO_TransactionHistory_refresh)(history);

        boxes = std::make_unique<qvbox::BoxStore>(dir.path() + "/boxes");
        boxes->registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
        box = boxes->openBox(UnspentCoinsInfo::boxName);
        auto record =
            WalletInfo::external(WalletBase::idFor(name, WalletType::monero), name, WalletType::monero, false,
                                 0, QDateTime::currentDateTime(), QString(), QString(), false);
        record->derivationInfo = std::make_shared<DerivationInfo>();
        engine = std::make_unique<MoneroWallet>(record, box, QString(), std::make_shared<DerivationInfo>());
        // The wallet's own records come first (made by its first update), then other wallets' records.
        run(engine->updateUnspent());
        std::vector<UnspentCoinsInfo> others;
        for (int i = static_cast<int>(box->size()); i < kRecords; ++i)
            others.emplace_back(QStringLiteral("monero_other"), QString::number(i), false, true, QString(),
                                QStringLiteral("elsewhere"), i, 0, false, 0);
        UnspentCoinsStore(box).addAll(others);
        std::cerr << "wallet of " << DRAZMEL(MONERO_TransactionHistory_count)(history) << " history rows and "
                  << engine->unspentCoins().size() << " outputs, " << box->size()
                  << " coin records, on a chain of " << tip << " blocks\n";
    }

    qv::test::MoneroTempDir dir;
    qv::test::MoneroRegtest node;
    void* wallet = nullptr;
    void* history = nullptr;
    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<qvbox::Box> box;
    std::unique_ptr<MoneroWallet> engine;
};

// Made at the first benchmark that needs it, and gone before the application object: the engine, the
// wallet it holds and the node are torn down while Qt still runs.
std::unique_ptr<Funded>& fundedSlot() {
    static std::unique_ptr<Funded> made;
    return made;
}
Funded& funded() {
    if (!fundedSlot())
        fundedSlot() = std::make_unique<Funded>();
    return *fundedSlot();
}

// The fields a history record holds, straight from the C API.
void BM_BareHistoryReads(benchmark::State& state) {
    Funded& f = funded();
    for (auto _ : state) {
        const int count = DRAZMEL(MONERO_TransactionHistory_count)(f.history);
        for (int i = 0; i < count; ++i) {
            void* row = DRAZMEL(MONERO_TransactionHistory_transaction)(f.history, i);
            benchmark::DoNotOptimize(takeText(DRAZMEL(MONERO_TransactionInfo_label)(row)));
            benchmark::DoNotOptimize(takeText(DRAZMEL(MONERO_TransactionInfo_hash)(row)));
            benchmark::DoNotOptimize(DRAZMEL(MONERO_TransactionInfo_timestamp)(row));
            benchmark::DoNotOptimize(DRAZMEL(MONERO_TransactionInfo_direction)(row));
            benchmark::DoNotOptimize(DRAZMEL(MONERO_TransactionInfo_amount)(row));
            benchmark::DoNotOptimize(takeText(DRAZMEL(MONERO_TransactionInfo_paymentId)(row)));
            benchmark::DoNotOptimize(DRAZMEL(MONERO_TransactionInfo_subaddrAccount)(row));
            benchmark::DoNotOptimize(takeText(DRAZMEL(MONERO_TransactionInfo_subaddrIndex)(row, ", ")));
            benchmark::DoNotOptimize(DRAZMEL(MONERO_TransactionInfo_blockHeight)(row));
            benchmark::DoNotOptimize(DRAZMEL(MONERO_TransactionInfo_confirmations)(row));
            benchmark::DoNotOptimize(DRAZMEL(MONERO_TransactionInfo_fee)(row));
            benchmark::DoNotOptimize(takeText(DRAZMEL(MONERO_TransactionInfo_description)(row)));
        }
    }
    state.counters["rows"] = DRAZMEL(MONERO_TransactionHistory_count)(f.history);
}

// The engine's read: records built and cached, a yield every 25 rows, the locked-funds rows.
void BM_FullHistoryRead(benchmark::State& state) {
    Funded& f = funded();
    std::size_t rows = 0;
    std::chrono::nanoseconds longest{0};
    for (auto _ : state) {
        rows = run(getAllTransactions()).size();
        longest = std::max(longest, longestStretchWithoutYield());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["longest_stretch_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    (void)f;
}

// The outputs of the account read from the library alone: refresh, then every coin's fields.
void BM_BareCoinReads(benchmark::State& state) {
    Funded& f = funded();
    void* coins = DRAZMEL(MONERO_Wallet_coins)(f.wallet);
    for (auto _ : state) {
        DRAZMEL(MONERO_Coins_refresh)(coins);
        const int count = DRAZMEL(MONERO_Coins_count)(coins);
        for (int i = 0; i < count; ++i) {
            void* coin = DRAZMEL(MONERO_Coins_coin)(coins, i);
            benchmark::DoNotOptimize(DRAZMEL(MONERO_CoinsInfo_subaddrAccount)(coin));
            benchmark::DoNotOptimize(takeText(DRAZMEL(MONERO_CoinsInfo_address)(coin)));
            benchmark::DoNotOptimize(takeText(DRAZMEL(MONERO_CoinsInfo_hash)(coin)));
            benchmark::DoNotOptimize(takeText(DRAZMEL(MONERO_CoinsInfo_keyImage)(coin)));
            benchmark::DoNotOptimize(DRAZMEL(MONERO_CoinsInfo_amount)(coin));
            benchmark::DoNotOptimize(DRAZMEL(MONERO_CoinsInfo_frozen)(coin));
            benchmark::DoNotOptimize(DRAZMEL(MONERO_CoinsInfo_spent)(coin));
            benchmark::DoNotOptimize(DRAZMEL(MONERO_CoinsInfo_unlocked)(coin));
        }
    }
    state.counters["coins"] = DRAZMEL(MONERO_Coins_count)(coins);
}

// The engine's update: the same reads, the change look-ups, pairing with the records, the balance.
void BM_UpdateUnspent(benchmark::State& state) {
    Funded& f = funded();
    for (auto _ : state)
        run(f.engine->updateUnspent());
    state.counters["outputs"] = static_cast<double>(f.engine->unspentCoins().size());
    state.counters["records"] = static_cast<double>(f.box->size());
}

// CPU time of the process: see run().
BENCHMARK(BM_BareHistoryReads)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullHistoryRead)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCoinReads)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateUnspent)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fundedSlot().reset();
    // Closed while Qt's SQL driver still stands: left to the exit handlers it crashed the process.
    closeAppDatabase();
    return 0;
}
