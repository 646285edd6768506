// Deciding a token icon's shape from a 4096 by 4096 PNG must cost about what Qt's own scaled decode of
// the same file costs (within 1.5 times, measured side by side in one run), and a later widget for a
// path already decided must decode nothing at all.
#include "ui/classic/kit/token_image_widget.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace qv::kit;

namespace {

// A round logo on a transparent square, as icons come: about 21 % of its pixels are transparent.
const QByteArray& largePng() {
    static const QByteArray bytes = [] {
        QImage image(4096, 4096, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(247, 147, 26));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(0, 0, 4096, 4096));
        p.end();
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return out;
    }();
    return bytes;
}

// Qt's own decode of the file, scaled to the analysis size: the yardstick.
void BM_QImageReaderScaledDecode(benchmark::State& state) {
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(largePng());
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setScaledSize(QSize(TokenImageLimits::kAnalysisSide, TokenImageLimits::kAnalysisSide));
        QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QImageReaderScaledDecode)->Unit(benchmark::kMillisecond)->Iterations(10);

// The analysis of the same file: header check, scaled decode and the count of transparent pixels.
void BM_AnalyseLargePng(benchmark::State& state) {
    double share = 0;
    for (auto _ : state) {
        share = transparentShareOf(largePng());
        benchmark::DoNotOptimize(share);
    }
    state.counters["share"] = share;
}
BENCHMARK(BM_AnalyseLargePng)->Unit(benchmark::kMillisecond)->Iterations(10);

// A widget for a path whose shape is known: no analysis, no decode.
void BM_CacheHit(benchmark::State& state) {
    const QString path = QStringLiteral("assets/bench/large.png");
    {
        TokenImageWidget first(path, 40);
        while (!TokenImageWidget::shapeCache().contains(path))
            QApplication::processEvents();
    }
    const int analyses = TokenImageWidget::analysisCount();
    for (auto _ : state) {
        TokenImageWidget again(path, 40);
        benchmark::DoNotOptimize(again.shape());
    }
    state.counters["analyses"] = TokenImageWidget::analysisCount() - analyses;
}
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMicrosecond);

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
