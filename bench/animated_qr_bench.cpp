// One 200 ms tick of the animated QR code: the timer's task choosing the next frame and the code area's
// painting of its image, made once per format, beside copying that image in the same iteration; target
// within 2 times.
// Counters: "seconds" and "baseline" (per iteration) and "ratio" (their quotient).

#include "ui/new/hardware/animated_ur_page.h"

#include <qvreactive/scheduler.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using qv::newui::URQR;

// Ten frames of the length of a PSBT's UR parts.
qv::newui::QrFormats tenFrames() {
    QStringList frames;
    for (int i = 1; i <= 10; ++i)
        frames << QStringLiteral("ur:psbt/%1-10/").arg(i) + QString(240, QLatin1Char('a' + i % 26));
    return {{QStringLiteral("Pastelle bcur"), frames.join(QLatin1Char('\n'))}};
}

void BM_TickAgainstCopyingTheFrame(benchmark::State& state) {
    qv::reactive::ManualScheduler clock;
    QWidget page;
    page.resize(420, 860);
    auto* urqr = new URQR(tenFrames(), qv::WalletType::bitcoin, std::nullopt, &clock, &page);
    urqr->resize(420, 600);
    page.show();
    QApplication::processEvents();
    QWidget* code = urqr->codeArea();
    QImage screen(code->size(), QImage::Format_RGB32);
    using Clock = std::chrono::steady_clock;
    double total = 0, baseline = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        clock.advance(std::chrono::milliseconds(URQR::kTickMs));
        {
            QPainter painter(&screen);
            urqr->paintCurrentFrame(painter, screen.rect());
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(screen.constBits());

        start = Clock::now();
        QImage copy = urqr->currentImage()->copy();
        benchmark::DoNotOptimize(copy.constBits());
        baseline += std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (urqr->imagesMade() != 10)
        state.SkipWithError("the frames' images were made more than once");
    const double n = double(state.iterations());
    state.counters["seconds"] = total / n;
    state.counters["baseline"] = baseline / n;
    state.counters["ratio"] = total / baseline;
}
BENCHMARK(BM_TickAgainstCopyingTheFrame)->Unit(benchmark::kMicrosecond);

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
