// The spending engine's estimate of a payment from 10,000 coins that needs about 1,000 inputs (the
// changeless search, the selection order, the inputs' keys and the rounds that add one more input
// for the fee), each run starting as a new transaction does; set against deriving the keys of the
// 1,000 addresses those coins sit on once. The changeless search's own worst case is in
// coin_selection_bench.

#include "funded_bitcoin_wallet.h"

#include "qvcommon/encoding.h"
#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/spend/electrum_spending_wallet.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/transaction.h"

#include <boxstore/box.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qv;

constexpr int kAddresses = 1000;
constexpr int kPerAddress = 10;
constexpr qint64 kCoinValue = 10000;
// With a fee of 68 vbytes per input at 1 sat/vB, about 937 inputs plus the rounds for the fee.
constexpr qint64 kAmount = 9'300'000;

using bench::result;

// A wallet of the test seed whose first 1,000 P2WPKH receive addresses hold ten coins each, loaded
// from the scripted server once for every benchmark of the run.
struct Setup {
    Setup() : funded(kAddresses, kPerAddress, kCoinValue) {
        error = funded.error;
        const auto& network = btc::bitcoinMainnet();
        output.address = generateP2WPKHAddress(
            test::accountNode(BitcoinAddressType::p2wpkh, 1, network).derive(0), 0, network);
        output.script = btc::outputScriptOfAddress(output.address.toStdString(), network);
        output.value = kAmount;
    }

    bench::FundedBitcoinWallet funded;
    std::shared_ptr<bench::BenchSpendingWallet>& wallet = funded.wallet;
    PlanOutput output;
    const char* error = nullptr;
};

// Made by the first benchmark that needs it and dropped before the application object goes.
std::unique_ptr<Setup> g_setup;

Setup& setup() {
    if (!g_setup)
        g_setup = std::make_unique<Setup>();
    return *g_setup;
}

void BM_Estimate1000InputsOf10000Coins(benchmark::State& state) {
    Setup& s = setup();
    if (s.error) {
        state.SkipWithError(s.error);
        return;
    }
    std::size_t inputs = 0;
    for (auto _ : state) {
        s.wallet->beginTransaction();
        const auto plan = result(
            s.wallet->estimateTxForAmount(kAmount, {s.output}, 1, UnspentCoinType::any, false, std::nullopt));
        if (!plan) {
            state.SkipWithError("the estimate failed");
            return;
        }
        inputs = plan->utxos.size();
    }
    state.counters["inputs"] = double(inputs);
}

// What the estimate is measured against: the private keys of the 1,000 addresses, derived once.
void BM_Derive1000AddressKeys(benchmark::State& state) {
    const HdNode branch = test::testRoot().derivePath("m/84'/0'/0'/0");
    for (auto _ : state)
        for (std::uint32_t i = 0; i < std::uint32_t(kAddresses); ++i)
            benchmark::DoNotOptimize(branch.derive(i).privateKey());
}

BENCHMARK(BM_Estimate1000InputsOf10000Coins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Derive1000AddressKeys)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_setup.reset();
    benchmark::Shutdown();
    return 0;
}
