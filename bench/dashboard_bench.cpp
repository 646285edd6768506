// The order of the asset list over 500 tokens against a plain std::sort of the same 500 amounts (as
// amounts of one currency) in the same run: the list's sort should stay within three times the plain
// one, since its comparison reads keys computed from the amounts and neither formats nor parses. The
// copies each round sorts are made outside the timing.
#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core/erc20_token.h"
#include "dashboard/balance_view_model.h"

#include "settings_test_support.h"
#include "stub_wallet.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

constexpr int kTokens = 500;

struct Portfolio {
    Portfolio() {
        settings = std::shared_ptr<qv::SettingsStore>(harness.load());
        appStore =
            std::make_shared<qv::AppStore>(std::make_shared<qv::AuthenticationStore>(), settings, nullptr);
        fiat = std::make_shared<qv::FiatConversionStore>();
        wallet = std::make_shared<qv::test::StubWallet>(
            qv::test::walletInfoFor(QStringLiteral("bench"), qv::WalletType::ethereum), nullptr,
            qv::WalletType::ethereum, std::nullopt);
        const qv::CryptoCurrency::Ptr eth = wallet->currency();
        std::mt19937_64 random(7);
        std::uniform_int_distribution<long long> units(0, 5'000'000'000'000LL);
        qv::reactive::runInAction([&] {
            settings->sortBalanceBy.set(qv::SortBalanceBy::GrossBalance);
            for (int i = 0; i < kTokens; ++i) {
                qv::Erc20Token::Args args;
                args.contractAddress = QStringLiteral("0x%1").arg(i, 40, 16, QLatin1Char('0'));
                args.decimal = 6 + i % 13;
                args.symbol = QStringLiteral("T%1").arg(i);
                args.name = args.symbol;
                args.chainId = 1;
                const auto token = std::make_shared<const qv::Erc20Token>(args);
                const qv::BigInt amount = units(random);
                wallet->setBalance(
                    token, std::make_shared<qv::Balance>(qv::Money(amount, token), qv::Money::zero(token)));
                fiat->prices.set(token, double(i % 17) + 0.5);
                plain.push_back(qv::Money(amount * qv::pow10(18 - args.decimal), eth));
            }
            appStore->wallet.set(wallet);
        });
        model = std::make_shared<qv::BalanceViewModel>(appStore, fiat, settings);
        records = model->balances.get();
    }
    qv::test::SettingsHarness harness;
    std::shared_ptr<qv::SettingsStore> settings;
    std::shared_ptr<qv::AppStore> appStore;
    std::shared_ptr<qv::FiatConversionStore> fiat;
    std::shared_ptr<qv::test::StubWallet> wallet;
    std::shared_ptr<qv::BalanceViewModel> model;
    std::vector<qv::BalanceRecord> records;
    std::vector<qv::Money> plain;
};

Portfolio& portfolio() {
    static Portfolio instance;
    return instance;
}

void BM_PlainSortOfAmounts(benchmark::State& state) {
    const std::vector<qv::Money>& amounts = portfolio().plain;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<qv::Money> copy = amounts;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end(), [](const qv::Money& a, const qv::Money& b) { return b < a; });
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_PlainSortOfAmounts)->Unit(benchmark::kMicrosecond);

// The sort formattedBalances makes, by amount and by fiat value.
void BM_BalanceOrder(benchmark::State& state) {
    Portfolio& p = portfolio();
    qv::reactive::runInAction([&] {
        p.settings->sortBalanceBy.set(state.range(0) ? qv::SortBalanceBy::FiatBalance
                                                     : qv::SortBalanceBy::GrossBalance);
    });
    const qv::BalanceOrder order = p.model->currentOrder();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<qv::BalanceRecord> copy = p.records;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end(), [&order](const qv::BalanceRecord& a, const qv::BalanceRecord& b) {
            return order.before(a, b);
        });
        benchmark::DoNotOptimize(copy.data());
    }
    if (p.model->formattedBalances.get().size() != std::size_t(kTokens))
        state.SkipWithError("the records were not all there");
}
BENCHMARK(BM_BalanceOrder)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
