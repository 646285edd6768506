// The send view model over a Bitcoin wallet of 5,000 spendable coins (the real spending engine, coins
// loaded from the scripted server, which takes batched requests as the wallet's sync found): the send-all
// amount and its fee as the send page asks for them, set against building that send-all once; and a payment
// built through the view model, set against the engine building it from the same credentials.

#include "funded_bitcoin_wallet.h"
#include "settings_test_support.h"

#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "core/transaction_priority.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "send/fees_view_model.h"
#include "send/view_model/send_view_model.h"
#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qv;

constexpr int kAddresses = 500;
constexpr int kPerAddress = 10;
constexpr qint64 kCoinValue = 10000;

using bench::finish;
using bench::result;

// The funded wallet current in an app store, and one send view model over it paying a fixed rate.
struct Setup {
    Setup() : funded(kAddresses, kPerAddress, kCoinValue) {
        error = funded.error;
        if (error)
            return;
        wallet = funded.wallet;
        const auto& network = btc::bitcoinMainnet();
        payee = generateP2WPKHAddress(test::accountNode(BitcoinAddressType::p2wpkh, 1, network).derive(0), 0,
                                      network);
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        reactive::runInAction([&] { appStore->wallet.set(wallet); });
        fiat = std::make_shared<FiatConversionStore>();
        SendViewModelCollaborators c;
        c.appStore = appStore;
        c.fiatConversionStore = fiat;
        c.unspentCoinsListViewModel =
            std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, funded.unspentBox);
        c.feesViewModel = std::make_shared<FeesViewModel>(appStore);
        c.scheduler = &clock;
        vm = std::make_unique<SendViewModel>(std::move(c));
        // The fee view model starts a new send at Medium; the bench pays a fixed rate.
        settings->setPriority(WalletType::bitcoin, &BitcoinTransactionPriority::custom());
        settings->customBitcoinFeeRate.set(2);
        reactive::runInAction([&] { vm->outputs[0]->address.set(payee); });
    }
    ~Setup() {
        vm.reset();
        if (appStore)
            reactive::runInAction([&] { appStore->wallet.set(nullptr); });
    }

    bench::FundedBitcoinWallet funded;
    std::shared_ptr<bench::BenchSpendingWallet> wallet;
    QString payee;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<FiatConversionStore> fiat;
    reactive::ManualScheduler clock;
    std::unique_ptr<SendViewModel> vm;
    const char* error = nullptr;
};

std::unique_ptr<Setup> g_setup;

Setup& setup() {
    if (!g_setup)
        g_setup = std::make_unique<Setup>();
    return *g_setup;
}

// What the send page asks for when the user picks "all": the sending balance, the output set to it and
// the fee estimate of spending it.
void BM_SendAllAmountAndFeeOf5000Coins(benchmark::State& state) {
    Setup& s = setup();
    if (s.error) {
        state.SkipWithError(s.error);
        return;
    }
    auto& output = *s.vm->outputs[0];
    for (auto _ : state) {
        const auto balance = result(s.vm->sendingBalance());
        if (!balance) {
            state.SkipWithError("no sending balance");
            return;
        }
        output.setSendAll(*balance);
        finish(output.calculateEstimatedFee());
        benchmark::DoNotOptimize(output.estimatedFee.get());
    }
    state.counters["fee_sat"] = double(output.estimatedFee.get().amount().convert_to<qint64>());
}

// The sending balance alone, as the send page reads it.
void BM_SendingBalanceOf5000Coins(benchmark::State& state) {
    Setup& s = setup();
    if (s.error) {
        state.SkipWithError(s.error);
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(result(s.vm->sendingBalance()));
}

// The same from a server that takes no batched requests: one look-up per address and per transaction.
void BM_SendingBalanceOf5000CoinsWithoutBatches(benchmark::State& state) {
    Setup& s = setup();
    if (s.error) {
        state.SkipWithError(s.error);
        return;
    }
    const auto checked = s.wallet->batchSupported;
    s.wallet->batchSupported = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(result(s.vm->sendingBalance()));
    s.wallet->batchSupported = checked;
}

// Building that send-all once: every coin an input, signed.
void BM_BuildSendAllOf5000Coins(benchmark::State& state) {
    Setup& s = setup();
    if (s.error) {
        state.SkipWithError(s.error);
        return;
    }
    auto& output = *s.vm->outputs[0];
    output.setSendAll(*result(s.vm->sendingBalance()));
    const auto credentials = s.vm->_credentials();
    for (auto _ : state) {
        const auto built = result(s.wallet->createTransaction(credentials));
        if (!built || !*built) {
            state.SkipWithError("the send-all did not build");
            return;
        }
    }
}

// A send-all of the wallet's first `count` coins built and signed by the engine, as the send-all's commit
// builds it: the work is linear in the inputs, so 5,000 coins take at most 12 times 500.
void BM_SignSendAllOfCoins(benchmark::State& state) {
    Setup& s = setup();
    if (s.error) {
        state.SkipWithError(s.error);
        return;
    }
    const auto count = std::size_t(state.range(0));
    PlanOutput payee;
    payee.address = s.payee;
    payee.script = btc::outputScriptOfAddress(s.payee.toStdString(), btc::bitcoinMainnet());
    s.wallet->beginTransaction();
    EstimatedTxResult plan = s.wallet->estimateSendAllTx({payee}, 2);
    if (plan.utxos.size() < count) {
        state.SkipWithError("the wallet has fewer coins");
        return;
    }
    plan.utxos.resize(count);
    qint64 total = 0;
    for (const auto& in : plan.utxos)
        total += in.utxo.value;
    plan.outputs[0].value = total - plan.fee.amount().convert_to<qint64>();
    std::size_t inputs = 0;
    for (auto _ : state) {
        const auto pending = s.wallet->buildPending(plan, 2, true);
        inputs = pending->tx().inputs.size();
        benchmark::DoNotOptimize(pending);
    }
    if (inputs != count)
        state.SkipWithError("the send-all lacks inputs");
    state.counters["inputs"] = double(inputs);
}

// A payment of 0.1 BTC (about 100 inputs) through the view model, with its tickets, states and outputs.
void BM_CreateTransactionThroughTheViewModel(benchmark::State& state) {
    Setup& s = setup();
    if (s.error) {
        state.SkipWithError(s.error);
        return;
    }
    s.vm->outputs[0]->setCryptoAmount(QStringLiteral("0.1"));
    for (auto _ : state) {
        const auto built = result(s.vm->createTransaction());
        if (!built || !*built) {
            state.SkipWithError("the payment did not build");
            return;
        }
    }
}

// The same payment built by the engine from the same credentials.
void BM_CreateTransactionInTheEngine(benchmark::State& state) {
    Setup& s = setup();
    if (s.error) {
        state.SkipWithError(s.error);
        return;
    }
    s.vm->outputs[0]->setCryptoAmount(QStringLiteral("0.1"));
    const auto credentials = s.vm->_credentials();
    for (auto _ : state) {
        const auto built = result(s.wallet->createTransaction(credentials));
        if (!built || !*built) {
            state.SkipWithError("the payment did not build");
            return;
        }
    }
}

BENCHMARK(BM_SendAllAmountAndFeeOf5000Coins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendingBalanceOf5000Coins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendingBalanceOf5000CoinsWithoutBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSendAllOf5000Coins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignSendAllOfCoins)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateTransactionThroughTheViewModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateTransactionInTheEngine)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qv::registerBitcoinFamilyProxies();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_setup.reset();
    benchmark::Shutdown();
    return 0;
}
