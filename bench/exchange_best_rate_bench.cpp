// The swap page's best-rate run over the eight offered providers, each a stand-in that answers its limits
// at once and its rate after 200 ms of a real timer, set against one such rate call awaited alone: the
// providers are asked at the same time, so the run takes little more than one call.

#include "bench_event_loop.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "core/qt_timer_scheduler.h"
#include "exchange/exchange_errors.h"
#include "exchange/swap/exchange_view_model.h"

#include <prefs/preferences.h>

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qv;
using namespace std::chrono_literals;

// Stand-in for a swap service over the network: its rate arrives 200 ms after it is asked.
class SlowProvider : public ExchangeProvider {
public:
    SlowProvider(const ExchangeProviderDescription& d, double rate) : m_description(d), m_rate(rate) {}
    const ExchangeProviderDescription& description() const override { return m_description; }
    bool isEnabled() const override { return true; }
    bool supportsFixedRate() const override { return true; }
    bool supportsReceiveExtraId() const override { return true; }
    QCoro::Task<bool> checkIsAvailable() override { co_return true; }
    QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr, CryptoCurrency::Ptr, bool) override {
        co_return Limits{0.0, std::nullopt};
    }
    QCoro::Task<double> fetchRate(CryptoCurrency::Ptr, CryptoCurrency::Ptr, double, bool, bool) override {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(200ms);
        co_await timer;
        co_return m_rate;
    }
    QCoro::Task<Trade> createTrade(TradeRequest, bool, bool) override {
        throw TradeNotCreatedException(description());
        co_return Trade{};
    }
    QCoro::Task<Trade> findTradeById(QString) override { co_return Trade{}; }

private:
    const ExchangeProviderDescription& m_description;
    double m_rate;
};

class BenchWallet : public test::StubWallet {
public:
    BenchWallet()
        : StubWallet(test::walletInfoFor(QStringLiteral("Main"), WalletType::bitcoin), nullptr,
                     WalletType::bitcoin, std::nullopt) {}
};

struct Setup {
    Setup() {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        reactive::runInAction([&] { appStore->wallet.set(std::make_shared<BenchWallet>()); });
        double rate = 150;
        for (const ExchangeProviderDescription* d :
             {&ExchangeProviderDescription::changeNow(), &ExchangeProviderDescription::chainflip(),
              &ExchangeProviderDescription::swapTrade(), &ExchangeProviderDescription::xoSwap(),
              &ExchangeProviderDescription::swapsXyz(), &ExchangeProviderDescription::jupiter(),
              &ExchangeProviderDescription::nearIntents(), &ExchangeProviderDescription::trocador()})
            providers.push_back(std::make_shared<SlowProvider>(*d, rate += 1));
        ExchangeViewModelCollaborators c;
        c.appStore = appStore;
        c.preferences = std::shared_ptr<qvprefs::Preferences>(qvprefs::Preferences::inMemory());
        c.fiatConversionStore = std::make_shared<FiatConversionStore>();
        c.makeProviders = [this] { return providers; };
        c.scheduler = &scheduler;
        vm = std::make_unique<ExchangeViewModel>(std::move(c));
        // The first run, started by the limits load, ends before measuring.
        bench::spinUntil([&] { return vm->pendingWork() == 0; });
    }
    ~Setup() {
        vm->dispose();
        bench::spinUntil([&] { return vm->pendingWork() == 0; });
        vm.reset();
        reactive::runInAction([&] { appStore->wallet.set(nullptr); });
    }

    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    QtTimerScheduler scheduler;
    std::vector<ExchangeProviderPtr> providers;
    std::unique_ptr<ExchangeViewModel> vm;
};

std::unique_ptr<Setup> g_setup;

Setup& setup() {
    if (!g_setup)
        g_setup = std::make_unique<Setup>();
    return *g_setup;
}

double g_oneCallMs = 0;

// One provider's rate call awaited alone.
void BM_OneRateCall(benchmark::State& state) {
    Setup& s = setup();
    const auto from = s.vm->depositCurrency.get();
    const auto to = s.vm->receiveCurrency.get();
    QElapsedTimer clock;
    qint64 total = 0;
    for (auto _ : state) {
        clock.start();
        const auto rate = bench::result(s.providers.front()->fetchRate(from, to, 1, false, false));
        total += clock.elapsed();
        if (!rate) {
            state.SkipWithError("the call did not end");
            return;
        }
    }
    g_oneCallMs = double(total) / double(state.iterations());
}

// The best-rate run over all eight, with the ranking it keeps.
void BM_BestRateRunOverEightProviders(benchmark::State& state) {
    Setup& s = setup();
    QElapsedTimer clock;
    qint64 total = 0;
    for (auto _ : state) {
        clock.start();
        if (!bench::finish(s.vm->runBestRate())) {
            state.SkipWithError("the run failed");
            return;
        }
        total += clock.elapsed();
        if (s.vm->_sortedAvailableProviders.size() != 8) {
            state.SkipWithError("not every provider was ranked");
            return;
        }
    }
    const double runMs = double(total) / double(state.iterations());
    state.counters["run_ms"] = runMs;
    if (g_oneCallMs > 0)
        state.counters["ratio_to_one_call"] = runMs / g_oneCallMs;
}

} // namespace

BENCHMARK(BM_OneRateCall)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BestRateRunOverEightProviders)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_setup.reset();
    benchmark::Shutdown();
    return 0;
}
