// The full history sheet over 10,000 transactions: built, laid out and its first screen painted within
// 1.5 times the classic list's BM_TenThousandRows_BuildLayoutFirstPaint, and a jump to a place painted
// within twice its BM_TenThousandRows_ScrollAndPaint; those cases run in the same program. The
// dashboard's items are computed once before the timing: the sheet's own work is what is measured.
// And the home over 1,000, 10,000 and 100,000 transactions: the dashboard made over the current wallet and
// the home's three-row history shown, the case of 100,000 within three times the case of 1,000 (and the
// first home of each wallet beside it).
#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core/payjoin_session.h"
#include "dashboard/dashboard_view_model.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/home/assets_history/history_section.h"

#include "settings_test_support.h"
#include "stub_wallet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr int kEntries = 10'000;

std::shared_ptr<qv::TransactionInfo> entry(int i) {
    auto t = std::make_shared<qv::TransactionInfo>();
    t->setId(QStringLiteral("tx%1").arg(i));
    t->setAmount(qv::Money(1000 + i, qv::CryptoCurrency::deserialize(qv::currency_raw::ltc)));
    t->setDirection(i % 3 ? qv::TransactionDirection::incoming : qv::TransactionDirection::outgoing);
    t->setIsPending(false);
    t->setConfirmations(6);
    // About two years of history: every kind of date header.
    t->setDate(QDateTime::currentDateTime().addSecs(-qint64(i) * 6311));
    return t;
}

struct Sheet {
    // The stores over a wallet of `entries` transactions; the sheet's dashboard is made when `withModel`.
    explicit Sheet(int entries = kEntries, bool withModel = true) {
        store.loadThemePreferences(*themePrefs);
        provider = std::make_unique<qv::kit::ThemeProvider>(store);
        boxes = std::make_unique<qvbox::BoxStore>(boxDir.path().toStdString());
        boxes->registerAdapter(std::make_shared<const qv::OrderAdapter>());
        boxes->registerAdapter(std::make_shared<const qv::PayjoinSessionAdapter>());
        boxes->registerAdapter(std::make_shared<const qv::AnonpayInvoiceInfoAdapter>());
        settings = std::shared_ptr<qv::SettingsStore>(harness.load());
        qv::reactive::runInAction([&] { settings->languageCode.set(QStringLiteral("en")); });
        appStore =
            std::make_shared<qv::AppStore>(std::make_shared<qv::AuthenticationStore>(), settings, nullptr);
        auto info = qv::test::walletInfoFor(QStringLiteral("bench%1").arg(entries), qv::WalletType::litecoin);
        info->save();
        wallet =
            std::make_shared<qv::test::StubWallet>(info, nullptr, qv::WalletType::litecoin, std::nullopt);
        std::vector<std::shared_ptr<qv::TransactionInfo>> history;
        for (int i = 0; i < entries; ++i)
            history.push_back(entry(i));
        wallet->stubHistory().addMany(history);
        qv::reactive::runInAction([&] { appStore->wallet.set(wallet); });
        qv::DashboardServices& s = services;
        s.appStore = appStore;
        s.settingsStore = settings;
        s.preferences = prefs;
        s.balanceViewModel = std::make_shared<qv::BalanceViewModel>(
            appStore, std::make_shared<qv::FiatConversionStore>(), settings);
        s.anonpayTransactionsStore =
            std::make_shared<qv::AnonpayTransactionsStore>(boxes->openBox(qv::AnonpayInvoiceInfo::boxName));
        s.ordersStore = std::make_shared<qv::OrdersStore>(
            boxes->openBox("Orders", qvcommon::SecureBytes(32, 7)), settings);
        s.payjoinTransactionsStore =
            std::make_shared<qv::PayjoinTransactionsStore>(boxes->openBox(qv::PayjoinSession::boxName));
        s.transactionFilterStore = std::make_shared<qv::TransactionFilterStore>(appStore);
        s.tradeFilterStore = std::make_shared<qv::TradeFilterStore>();
        s.orderFilterStore = std::make_shared<qv::OrderFilterStore>();
        s.tradesStore = std::make_shared<qv::TradesStore>(appStore);
        s.tradeMonitor = std::make_shared<qv::TradeMonitor>(appStore, prefs, s.tradesStore,
                                                            std::make_shared<qv::ExchangeProviderFactory>(),
                                                            qv::TradeMonitorOptions{&clock, {}});
        s.scheduler = &clock;
        if (withModel) {
            model = std::make_shared<qv::DashboardViewModel>(s);
            items = model->items.get().size();
        }
    }
    std::unique_ptr<qv::newui::HistorySection> make() const {
        qv::newui::HistorySectionOptions options;
        options.shortList = false;
        options.openDetailsAsPage = true;
        auto section = std::make_unique<qv::newui::HistorySection>(model, nullptr, options);
        section->resize(420, 800);
        return section;
    }

    std::unique_ptr<qvprefs::Preferences> themePrefs{qvprefs::Preferences::inMemory()};
    qv::ThemeStore store{[] { return qv::ThemeBrightness::light; }};
    std::unique_ptr<qv::kit::ThemeProvider> provider;
    QTemporaryDir boxDir;
    qv::test::SettingsHarness harness;
    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<qvprefs::Preferences> prefs{qvprefs::Preferences::inMemory()};
    std::shared_ptr<qv::SettingsStore> settings;
    std::shared_ptr<qv::AppStore> appStore;
    std::shared_ptr<qv::test::StubWallet> wallet;
    qv::reactive::ManualScheduler clock;
    qv::DashboardServices services;
    std::shared_ptr<qv::DashboardViewModel> model;
    std::size_t items = 0;
};

Sheet& sheet() {
    static Sheet instance;
    return instance;
}

void BM_HistorySheet_BuildLayoutFirstPaint(benchmark::State& state) {
    Sheet& s = sheet();
    QImage screen(420, 800, QImage::Format_ARGB32_Premultiplied);
    int built = 0;
    for (auto _ : state) {
        auto section = s.make();
        section->show();
        QApplication::processEvents();
        section->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
        built = section->list()->historyModel()->builtRows();
        state.PauseTiming();
        section.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(s.items);
    state.counters["built"] = built;
    if (s.items < std::size_t(kEntries))
        state.SkipWithError("the history lost entries");
}
BENCHMARK(BM_HistorySheet_BuildLayoutFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_HistorySheet_ScrollAndPaint(benchmark::State& state) {
    auto section = sheet().make();
    section->show();
    QApplication::processEvents();
    QImage screen(420, 800, QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = section->list()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        step = (step + 7919) % 10007;
        bar->setValue(int(qint64(bar->maximum()) * step / 10007));
        section->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_HistorySheet_ScrollAndPaint)->Unit(benchmark::kMicrosecond);

// The home over a history of the case's count of transactions, as a wallet's first screen shows it: the
// dashboard made over the current wallet, then the home's short history built, laid out and painted.
// The first home over a wallet's history is timed on its own (first_home_ms): it also puts the history in
// day order, which later homes find made.
void BM_HomeShown(benchmark::State& state) {
    static std::map<int, std::unique_ptr<Sheet>> homes;
    static std::map<int, double> firstHomeMs;
    std::unique_ptr<Sheet>& home = homes[int(state.range(0))];
    QImage screen(420, 400, QImage::Format_ARGB32_Premultiplied);
    int shown = 0;
    const auto show = [&] {
        auto model = std::make_shared<qv::DashboardViewModel>(home->services);
        qv::newui::HistorySectionOptions options;
        options.shortList = true;
        auto section = std::make_unique<qv::newui::HistorySection>(model, nullptr, options);
        section->resize(420, 400);
        section->show();
        QApplication::processEvents();
        section->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
        shown = section->list()->historyModel()->rowCount();
        return std::make_pair(std::move(model), std::move(section));
    };
    if (!home) {
        home = std::make_unique<Sheet>(int(state.range(0)), false);
        QElapsedTimer clock;
        clock.start();
        auto first = show();
        firstHomeMs[int(state.range(0))] = double(clock.nsecsElapsed()) / 1e6;
        first.second.reset();
        first.first.reset();
        QApplication::processEvents();
    }
    for (auto _ : state) {
        auto shownHome = show();
        state.PauseTiming();
        shownHome.second.reset();
        shownHome.first.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = shown;
    state.counters["first_home_ms"] = firstHomeMs[int(state.range(0))];
    if (shown != 3)
        state.SkipWithError("the home does not show three rows");
}
BENCHMARK(BM_HomeShown)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Widgets need a platform; the bench draws off screen wherever it runs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
