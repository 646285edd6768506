// The address book's set-up work on the UI thread: init of a new Bitcoin wallet, init of a wallet of
// 2,000 stored records read from their JSON texts, the longest event-loop slice of the pass that
// checks receive/change flags, adding 1,000, 10,000 and 100,000 receive addresses in discovery's runs
// against deriving them, and Electrum seed generation (mean and 99th percentile).

#include "core/app_database.h"
#include "core/wallet_info.h"
#include "wallets/bitcoin/addresses/bitcoin_mnemonic.h"
#include "wallets/bitcoin/addresses/bitcoin_wallet_addresses.h"

#include <qvcommon/bip39.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <numeric>

namespace {

using namespace qv;
using T = BitcoinAddressType;

const HdNode& root() {
    static const HdNode node = HdNode::fromSeed(qvcommon::bip39::toSeed(
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"));
    return node;
}

ElectrumWalletAddressesParams params() {
    using qvcommon::bip32::kHardened;
    ElectrumWalletAddressesParams p;
    p.walletInfo =
        WalletInfo::external(QStringLiteral("bitcoin_bench"), QStringLiteral("bench"), WalletType::bitcoin,
                             false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
    p.network = &btc::bitcoinMainnet();
    p.accountIndexes = {0};
    const HdNode legacy = root().derivePath("m/0'").neutered();
    p.mainHd = legacy.derive(0);
    p.sideHd = legacy.derive(1);
    for (const auto type : {T::p2wpkh, T::p2pkh, T::p2tr, T::p2wsh, T::p2shP2wpkh}) {
        const HdNode account = root()
                                   .derive(std::uint32_t(derivationPurposeOf(type)) | kHardened)
                                   .derive(kHardened)
                                   .derive(kHardened)
                                   .neutered();
        p.mainHdByAccount[0].insert_or_assign(type, account.derive(0));
        p.sideHdByAccount[0].insert_or_assign(type, account.derive(1));
    }
    return p;
}

void runToEnd(QCoro::Task<void> task) {
    bool done = false;
    auto driver = [&]() -> QCoro::Task<void> {
        co_await task;
        done = true;
    }();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// 1,000 receive and 1,000 change records of P2WPKH, as the engine stores them.
const QStringList& storedRecords() {
    static const QStringList texts = [] {
        BitcoinWalletAddresses book(params());
        QStringList out;
        for (const bool change : {false, true})
            for (const auto& r : book.createNewAddresses(1000, 0, change, 0, T::p2wpkh))
                out << r->toJSON();
        return out;
    }();
    return texts;
}

void BM_InitNewWallet(benchmark::State& state) {
    for (auto _ : state) {
        BitcoinWalletAddresses book(params());
        runToEnd(book.init());
        benchmark::DoNotOptimize(book.addressRecords.size());
    }
}
BENCHMARK(BM_InitNewWallet)->Unit(benchmark::kMillisecond);

void BM_InitStoredWallet2000(benchmark::State& state) {
    const QStringList& texts = storedRecords();
    for (auto _ : state) {
        auto p = params();
        for (const auto& text : texts)
            p.initialAddresses.push_back(BitcoinAddressRecord::fromJSON(text, p.network));
        BitcoinWalletAddresses book(std::move(p));
        runToEnd(book.init());
        benchmark::DoNotOptimize(book.addressRecords.size());
    }
}
BENCHMARK(BM_InitStoredWallet2000)->Unit(benchmark::kMillisecond);

// Every stored record unchecked: the pass derives each again. The gaps between the turns of a
// zero-interval timer are the slices the pass holds the event loop.
void BM_RepairPassLongestSlice(benchmark::State& state) {
    const QStringList& texts = storedRecords();
    double longestMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto p = params();
        for (const auto& text : texts) {
            auto record = BitcoinAddressRecord::fromJSON(text, p.network);
            record->isHiddenChecked = false;
            p.initialAddresses.push_back(record);
        }
        BitcoinWalletAddresses book(std::move(p));
        QElapsedTimer gap;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestMs = std::max(longestMs, double(gap.nsecsElapsed()) / 1e6);
            gap.restart();
        });
        state.ResumeTiming();
        ticker.start();
        gap.start();
        runToEnd(book.validateAddresses());
        ticker.stop();
    }
    state.counters["longest_slice_ms"] = longestMs;
}
BENCHMARK(BM_RepairPassLongestSlice)->Unit(benchmark::kMillisecond)->Iterations(3);

double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Per address added, by count: the time and the thread's processor time, which a loaded machine
// does not inflate by the turns the thread waited for a core.
std::map<int, std::pair<double, double>>& addingPerAddress() {
    static std::map<int, std::pair<double, double>> figures;
    return figures;
}

// Receive records added to an initialised wallet in the runs discovery adds them in, against deriving
// the same runs. Adding must stay a small part of deriving, and its cost per address must not grow
// with the addresses already held.
void BM_AddReceiveAddresses(benchmark::State& state) {
    const int count = int(state.range(0));
    constexpr int run = ElectrumWalletAddresses::discoveryRunLength;
    double deriveSeconds = 0;
    double addSeconds = 0;
    double addCpuSeconds = 0;
    for (auto _ : state) {
        BitcoinWalletAddresses book(params());
        runToEnd(book.init());
        const int first = int(book.receiveAddressRecords.size());
        std::vector<std::vector<AddressRecordPtr>> runs;
        QElapsedTimer clock;
        clock.start();
        for (int at = 0; at < count; at += run)
            runs.push_back(
                book.createNewAddresses(std::min(run, count - at), 0, false, first + at, T::p2wpkh));
        const double derive = double(clock.nsecsElapsed()) / 1e9;
        clock.restart();
        const double cpuStart = threadSeconds();
        for (const auto& records : runs)
            book.addAddresses(records);
        const double add = double(clock.nsecsElapsed()) / 1e9;
        addCpuSeconds += threadSeconds() - cpuStart;
        if (int(book.receiveAddressRecords.size()) != first + count) {
            state.SkipWithError("not every address was added");
            return;
        }
        state.SetIterationTime(add);
        deriveSeconds += derive;
        addSeconds += add;
    }
    const double n = double(state.iterations());
    state.counters["add_us/address"] = addSeconds * 1e6 / n / double(count);
    state.counters["derive_us/address"] = deriveSeconds * 1e6 / n / double(count);
    state.counters["add/derive"] = addSeconds / deriveSeconds;
    state.counters["add_cpu_us/address"] = addCpuSeconds * 1e6 / n / double(count);
    addingPerAddress()[count] = {addSeconds / n / double(count), addCpuSeconds / n / double(count)};
}
// A thousand are added in a fraction of a millisecond, which one wait for a core on a shared machine
// doubles: that case is the mean of more runs.
BENCHMARK(BM_AddReceiveAddresses)
    ->ArgName("addresses")
    ->Arg(1000)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddReceiveAddresses)
    ->ArgName("addresses")
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ElectrumSeedGeneration(benchmark::State& state) {
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QString phrase;
        auto task = [&]() -> QCoro::Task<void> { phrase = co_await generateElectrumMnemonic(); };
        runToEnd(task());
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(phrase);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["mean_ms"] = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, std::size_t(double(ms.size()) * 0.99))];
}
BENCHMARK(BM_ElectrumSeedGeneration)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("QOVA_WALLET_DIR", dir.path().toUtf8());
    initDb();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& adding = addingPerAddress();
    if (adding.contains(1000) && adding.contains(100000)) {
        const auto [small, smallCpu] = adding.at(1000);
        const auto [large, largeCpu] = adding.at(100000);
        std::printf("adding per address, 100,000 against 1,000: %.2f (time), %.2f (thread processor time); "
                    "target <= 1.5\n",
                    large / small, largeCpu / smallCpu);
    }
    closeAppDatabase();
    return 0;
}
