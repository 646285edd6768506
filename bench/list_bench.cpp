// A classic list of 10,000 rows must be built, laid out and painted on its first screen well under a
// second, and scrolling to any place must stay cheap: its rows are painted by one delegate, not made
// as widgets.
#include "ui/classic/kit/standard_list.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

using namespace qv::kit;

namespace {

constexpr int kRows = 10'000;

StandardListItem rowAt(int row) {
    if (row % 10 == 0)
        return StandardListStatusRow{QStringLiteral("Status:"), QStringLiteral("Completed")};
    if (row % 25 == 0)
        return TradeDetailsStandardListCard{QStringLiteral("Trade ID: %1").arg(row), QString(),
                                            QStringLiteral("May 1, 2026, 10:00"),
                                            QStringLiteral("BTC \u2192 XMR")};
    ListRow r{QStringLiteral("Transaction %1:").arg(row),
              QStringLiteral("0.%1 BTC").arg(row, 8, 10, QLatin1Char('0'))};
    r.key = QStringLiteral("row_%1").arg(row);
    return r;
}

std::unique_ptr<SectionStandardList> makeList() {
    auto list = std::make_unique<SectionStandardList>([](int) { return kRows; },
                                                      [](int, int row) { return rowAt(row); });
    list->resize(420, 800);
    return list;
}

// Paints what the window shows now, as a frame on screen would.
void paintScreen(SectionStandardList& list, QImage& target) {
    list.render(&target);
}

// Build the 10,000 rows, lay them out and paint the first screen.
void BM_TenThousandRows_BuildLayoutFirstPaint(benchmark::State& state) {
    QImage screen(420, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto list = makeList();
        list->show();
        QApplication::processEvents();
        paintScreen(*list, screen);
        benchmark::DoNotOptimize(screen.constBits());
        state.PauseTiming();
        list.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_TenThousandRows_BuildLayoutFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

// One rebuild of an already shown list (its row functions asked again).
void BM_TenThousandRows_Rebuild(benchmark::State& state) {
    auto list = makeList();
    list->show();
    QApplication::processEvents();
    for (auto _ : state) {
        list->build();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TenThousandRows_Rebuild)->Unit(benchmark::kMillisecond)->Iterations(10);

// Jump to a place in the list and paint that screen.
void BM_TenThousandRows_ScrollAndPaint(benchmark::State& state) {
    auto list = makeList();
    list->show();
    QApplication::processEvents();
    QImage screen(420, 800, QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = list->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        step = (step + 7919) % 10007;
        bar->setValue(int(qint64(bar->maximum()) * step / 10007));
        paintScreen(*list, screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_TenThousandRows_ScrollAndPaint)->Unit(benchmark::kMicrosecond);

} // namespace

// The history bench runs these cases beside its own, in one program with its own entry point.
#ifndef QV_LIST_BENCH_WITHOUT_MAIN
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
#endif
