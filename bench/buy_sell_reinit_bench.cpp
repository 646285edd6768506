// The buy and sell view model's re-initialisation of its providers: five new provider objects of the buy
// kinds from the registry, each with its kind's pair lists, and the selected pair's eligibility for each,
// set against making the same five providers with empty pair lists through the same registry. The pair
// lists are built once per kind and process, so a re-initialisation costs little more than the objects.

#include "settings_test_support.h"
#include "stub_wallet.h"

#include "buy/view_model/buy_sell_view_model.h"
#include "core_services/service_registry.h"

#include <qvreactive/scheduler.h>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qv;

// Stand-in for a provider client: answers no methods and no quotes; its pairs are its kind's shared lists
// (as every provider's are), or none.
class BenchProvider : public BuyProvider, public std::enable_shared_from_this<BenchProvider> {
public:
    explicit BenchProvider(std::shared_ptr<const SupportedPairs> pairs) : m_pairs(std::move(pairs)) {}
    QString title() const override { return QStringLiteral("Bench"); }
    QString lightIcon() const override { return {}; }
    QString darkIcon() const override { return {}; }
    const SupportedPairs& pairs() const override { return m_pairs ? *m_pairs : BuyProvider::pairs(); }

private:
    std::shared_ptr<const SupportedPairs> m_pairs;
};

class BenchWallet : public test::StubWallet {
public:
    BenchWallet()
        : StubWallet(test::walletInfoFor(QStringLiteral("Main"), WalletType::bitcoin), nullptr,
                     WalletType::bitcoin, std::nullopt) {}
    WalletAddresses& walletAddresses() override { return m_addresses; }

private:
    test::OneAddressBook m_addresses{nullptr, QStringLiteral("bc1-bench")};
};

struct Setup {
    Setup() {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        reactive::runInAction([&] { appStore->wallet.set(std::make_shared<BenchWallet>()); });
        for (const ProviderType kind : {ProviderType::robinhood, ProviderType::dfx, ProviderType::onramper,
                                        ProviderType::moonpay, ProviderType::meld, ProviderType::kriptonim}) {
            const QString name = providerTypeName(kind);
            withPairs.registerFactory<BuyProvider>(
                [name] { return std::make_shared<BenchProvider>(SupportedPairs::shared(name, {}, {})); }, name);
            withoutPairs.registerFactory<BuyProvider>([] { return std::make_shared<BenchProvider>(nullptr); },
                                                      name);
        }
        vm = make(withPairs);
        baseline = make(withoutPairs);
    }

    std::unique_ptr<BuySellViewModel> make(ServiceRegistry& registry) {
        BuySellViewModelCollaborators c;
        c.appStore = appStore;
        c.fiatConversionStore = std::make_shared<FiatConversionStore>();
        c.registry = &registry;
        c.scheduler = &clock;
        return std::make_unique<BuySellViewModel>(std::move(c), BuySellPageMode::buy);
    }

    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    reactive::ManualScheduler clock;
    ServiceRegistry withPairs;
    ServiceRegistry withoutPairs;
    std::unique_ptr<BuySellViewModel> vm;
    std::unique_ptr<BuySellViewModel> baseline;
};

std::unique_ptr<Setup> g_setup;

Setup& setup() {
    if (!g_setup)
        g_setup = std::make_unique<Setup>();
    return *g_setup;
}

// Five providers with empty pair lists, made through the registry as a re-initialisation makes them.
void BM_FiveProvidersWithoutPairs(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        auto providers = s.baseline->availableBuyProviders();
        benchmark::DoNotOptimize(providers);
        if (providers.size() != 5) {
            state.SkipWithError("not five providers");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Five new providers with their kinds' pair lists, and the selected pair's eligibility for each.
void BM_ReinitialisedProvidersAndEligibility(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        auto providers = s.vm->availableBuyProviders();
        int eligible = 0;
        for (const auto& provider : providers)
            eligible += s.vm->isEligible(*provider) ? 1 : 0;
        benchmark::DoNotOptimize(eligible);
        if (eligible != 5) {
            state.SkipWithError("a provider does not serve the pair");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Both in one run, the baseline first; the ratio of their mean times per iteration.
void BM_RatioToProvidersWithoutPairs(benchmark::State& state) {
    Setup& s = setup();
    constexpr int kRounds = 20000;
    auto timeOf = [&](auto&& body) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i)
            body();
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
               kRounds;
    };
    double baselineNs = 0;
    double reinitNs = 0;
    for (auto _ : state) {
        baselineNs = timeOf([&] { benchmark::DoNotOptimize(s.baseline->availableBuyProviders()); });
        reinitNs = timeOf([&] {
            auto providers = s.vm->availableBuyProviders();
            int eligible = 0;
            for (const auto& provider : providers)
                eligible += s.vm->isEligible(*provider) ? 1 : 0;
            benchmark::DoNotOptimize(eligible);
        });
    }
    state.counters["without_pairs_ns"] = baselineNs;
    state.counters["reinit_ns"] = reinitNs;
    state.counters["ratio"] = baselineNs > 0 ? reinitNs / baselineNs : 0;
}

} // namespace

BENCHMARK(BM_FiveProvidersWithoutPairs);
BENCHMARK(BM_ReinitialisedProvidersAndEligibility);
BENCHMARK(BM_RatioToProvidersWithoutPairs)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_setup.reset();
    benchmark::Shutdown();
    return 0;
}
