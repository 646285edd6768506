// The dashboard's hot paths. The order of the asset list over 500 tokens against a plain std::sort of the same 500 amounts (as
// amounts of one currency) in the same run: the list's sort should stay within three times the plain
// one, since its comparison reads keys computed from the amounts and neither formats nor parses. The
// copies each round sorts are made outside the timing.
#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core/erc20_token.h"
#include "dashboard/balance_view_model.h"
#include "dashboard/dashboard_view_model.h"
#include "core/payjoin_session.h"

#include "settings_test_support.h"
#include "stub_wallet.h"

#include <QCoreApplication>
#include <QTemporaryDir>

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

// ---- the dashboard's history ----
// A 10,000-entry history: the incremental update after 200 entries changed their confirmations should
// stay within a tenth of a full rebuild of the list; `items` over those 10,000 transactions with 1,000
// trades and 1,000 orders within three times a std::stable_sort of the same 12,000 dates.

constexpr int kEntries = 10'000;
constexpr int kChanged = 200;
constexpr int kTrades = 1'000;
constexpr int kOrders = 1'000;

std::shared_ptr<qv::TransactionInfo> historyEntry(int i, int confirmations) {
    auto t = std::make_shared<qv::TransactionInfo>();
    t->setId(QStringLiteral("tx%1").arg(i));
    t->setAmount(qv::Money(1000 + i, qv::CryptoCurrency::deserialize(qv::currency_raw::ltc)));
    t->setDirection(i % 3 ? qv::TransactionDirection::incoming : qv::TransactionDirection::outgoing);
    t->setIsPending(confirmations == 0);
    t->setConfirmations(confirmations);
    t->setDate(QDateTime::currentDateTime().addSecs(-qint64(i) * 517));
    return t;
}

struct History {
    History() {
        boxes = std::make_unique<qvbox::BoxStore>(boxDir.path().toStdString());
        boxes->registerAdapter(std::make_shared<const qv::OrderAdapter>());
        boxes->registerAdapter(std::make_shared<const qv::PayjoinSessionAdapter>());
        boxes->registerAdapter(std::make_shared<const qv::AnonpayInvoiceInfoAdapter>());
        settings = std::shared_ptr<qv::SettingsStore>(harness.load());
        appStore = std::make_shared<qv::AppStore>(std::make_shared<qv::AuthenticationStore>(), settings, nullptr);
        auto info = qv::test::walletInfoFor(QStringLiteral("bench"), qv::WalletType::litecoin);
        info->save();
        wallet = std::make_shared<qv::test::StubWallet>(info, nullptr, qv::WalletType::litecoin, std::nullopt);
        std::vector<std::shared_ptr<qv::TransactionInfo>> entries;
        for (int i = 0; i < kEntries; ++i)
            entries.push_back(historyEntry(i, 3));
        wallet->stubHistory().addMany(entries);
        for (int i = 0; i < kTrades; ++i) {
            qv::Trade t;
            t.id = QStringLiteral("trade%1").arg(i);
            t.walletId = info->id;
            t.stateRaw = QStringLiteral("finished");
            t.createdAt = QDateTime::currentDateTime().addSecs(-qint64(i) * 1733);
            t.save();
        }
        auto orderBox = boxes->openBox("Orders", qvcommon::SecureBytes(32, 7));
        for (int i = 0; i < kOrders; ++i) {
            qv::Order o;
            o.id = QStringLiteral("order%1").arg(i);
            o.walletId = info->id;
            o.sourceRaw = 1;
            o.createdAt = QDateTime::currentDateTime().addSecs(-qint64(i) * 2111);
            orderBox->put(o.id.toStdString(), qvbox::Value::object(o));
        }
        qv::reactive::runInAction([&] { appStore->wallet.set(wallet); });
        services.appStore = appStore;
        services.settingsStore = settings;
        services.preferences = prefs;
        services.balanceViewModel =
            std::make_shared<qv::BalanceViewModel>(appStore, std::make_shared<qv::FiatConversionStore>(), settings);
        services.anonpayTransactionsStore =
            std::make_shared<qv::AnonpayTransactionsStore>(boxes->openBox(qv::AnonpayInvoiceInfo::boxName));
        services.ordersStore = std::make_shared<qv::OrdersStore>(orderBox, settings);
        services.payjoinTransactionsStore =
            std::make_shared<qv::PayjoinTransactionsStore>(boxes->openBox(qv::PayjoinSession::boxName));
        services.transactionFilterStore = std::make_shared<qv::TransactionFilterStore>(appStore);
        services.tradeFilterStore = std::make_shared<qv::TradeFilterStore>();
        services.orderFilterStore = std::make_shared<qv::OrderFilterStore>();
        services.tradesStore = std::make_shared<qv::TradesStore>(appStore);
        services.tradeMonitor = std::make_shared<qv::TradeMonitor>(
            appStore, prefs, services.tradesStore, std::make_shared<qv::ExchangeProviderFactory>(),
            qv::TradeMonitorOptions{&clock, {}});
        services.scheduler = &clock;
        model = std::make_unique<qv::DashboardViewModel>(services);
    }
    QTemporaryDir boxDir;
    qv::test::SettingsHarness harness;
    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<qvprefs::Preferences> prefs{qvprefs::Preferences::inMemory()};
    std::shared_ptr<qv::SettingsStore> settings;
    std::shared_ptr<qv::AppStore> appStore;
    std::shared_ptr<qv::test::StubWallet> wallet;
    qv::reactive::ManualScheduler clock;
    qv::DashboardServices services;
    std::unique_ptr<qv::DashboardViewModel> model;
    int round = 0;
};

History& history() {
    static History instance;
    return instance;
}

void BM_HistoryFullRebuild(benchmark::State& state) {
    History& h = history();
    for (auto _ : state)
        h.model->reloadTransactions();
    state.counters["items"] = double(h.model->transactions.size());
}
BENCHMARK(BM_HistoryFullRebuild)->Unit(benchmark::kMillisecond);

void BM_HistoryUpdateOf200Changes(benchmark::State& state) {
    History& h = history();
    h.model->reloadTransactions();
    for (auto _ : state) {
        state.PauseTiming();
        ++h.round;
        std::vector<std::shared_ptr<qv::TransactionInfo>> changed;
        for (int i = 0; i < kChanged; ++i)
            changed.push_back(historyEntry(i * (kEntries / kChanged), 3 + h.round));
        h.wallet->stubHistory().addMany(changed);
        state.ResumeTiming();
        [[maybe_unused]] auto update = h.model->transactionDisposerCallback();
        h.clock.advance(std::chrono::milliseconds(0));
    }
    if (h.model->transactions.size() != std::size_t(kEntries))
        state.SkipWithError("the list lost or gained items");
}
BENCHMARK(BM_HistoryUpdateOf200Changes)->Unit(benchmark::kMillisecond);

void BM_StableSortOf12000Dates(benchmark::State& state) {
    std::vector<QDateTime> dates;
    for (const auto& item : history().model->items.get())
        dates.push_back(item->date());
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<QDateTime> copy = dates;
        state.ResumeTiming();
        std::stable_sort(copy.begin(), copy.end(), [](const QDateTime& a, const QDateTime& b) { return a > b; });
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_StableSortOf12000Dates)->Unit(benchmark::kMillisecond);

void BM_ItemsOf12000Records(benchmark::State& state) {
    History& h = history();
    std::size_t shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Any read dependency makes the value stale; this one changes nothing shown.
        qv::reactive::runInAction([&] {
            h.services.transactionFilterStore->displaySilentPayments.set(
                !h.services.transactionFilterStore->displaySilentPayments.get());
        });
        state.ResumeTiming();
        shown = h.model->items.get().size();
    }
    if (shown < std::size_t(kEntries + kTrades + kOrders))
        state.SkipWithError("records are missing");
    state.counters["rows"] = double(shown);
}
BENCHMARK(BM_ItemsOf12000Records)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
