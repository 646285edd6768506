// How many 640x480 camera frames with one QR code the scanner's detector reads per second, and how
// long a frame without a code takes: the analysis worker handles one frame at a time.
#include "barcode_analyzer.h"
#include "qr_frames.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

using namespace qv::quskan;

namespace {

void analyse(benchmark::State& state, const QImage& frame, int expected) {
    for (auto _ : state) {
        const auto found = analyzeFrame(frame, {});
        if (static_cast<int>(found.size()) != expected)
            state.SkipWithError("unexpected number of codes");
        benchmark::DoNotOptimize(found);
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FrameWithOneQrCode(benchmark::State& state) {
    const QImage frame = test::frameWith(
        {{"ur:bytes/1-100/lpadaxcfadhsaocykkhsgrdhjkiyjyjoiaidisjzkpjyjnhlfykkiojlkknlhdbzvlmh",
          {150, 80},
          4}});
    analyse(state, frame, 1);
}
BENCHMARK(BM_FrameWithOneQrCode)->Unit(benchmark::kMillisecond);

void BM_FrameWithoutCode(benchmark::State& state) {
    analyse(state, test::frameWith({}), 0);
}
BENCHMARK(BM_FrameWithoutCode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // QPainter draws the test frames
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
