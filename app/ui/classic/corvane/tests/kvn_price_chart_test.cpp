// The market chart: its bounds, candle drawing and selection, its empty, disabled and failure states,
// the change and its colour, the partial window and the time stamps.

#include "ui/classic/corvane/kvn_candlestick_painter.h"
#include "ui/classic/corvane/kvn_price_chart.h"

#include "kit_themed_test.h"
#include "wait_until.h"

#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC); // 2026-01-01 00:00 UTC

// The widget draws a pixel of nearly that colour (the line is antialiased).
bool draws(QWidget* widget, const QColor& color) {
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) <
                12)
                return true;
        }
    return false;
}

KvnPricePoint candle(const QDateTime& time, double open, double close, double low = 0, double high = 0) {
    KvnPricePoint p;
    p.time = time;
    p.open = open;
    p.close = close;
    p.low = low ? low : std::min(open, close);
    p.high = high ? high : std::max(open, close);
    return p;
}

// `count` candles one interval of the range apart, the last one an interval before now.
QList<KvnPricePoint> window(KvnChartRange range, int count, double open = 1.0, double close = 1.0) {
    QList<KvnPricePoint> points;
    const qint64 step = qint64(interval(range).count()) * 60;
    for (int i = 0; i < count; ++i)
        points.append(
            candle(kNow.addSecs(-step * (count - i)), i == 0 ? open : 1.0, i == count - 1 ? close : 1.0));
    return points;
}

TEST(KvnCandlestickPainterTest, BoundsKeepAMarginOfTwelvePercentAndAtLeastOnePercentOfTheTop) {
    struct Case {
        const char* name;
        QList<KvnPricePoint> points;
        bool candles;
        double minY, maxY;
    };
    const QDateTime t = kNow;
    const Case cases[] = {
        {"flat at 1.0", {candle(t, 1, 1), candle(t.addSecs(60), 1, 1)}, false, 0.99, 1.01},
        {"line over closes",
         {candle(t, 1, 2, 0.5, 3), candle(t.addSecs(60), 2, 4, 1, 5)},
         false,
         2 - 0.24,
         4 + 0.24},
        {"candles over lows and highs",
         {candle(t, 1, 2, 0.5, 3), candle(t.addSecs(60), 2, 4, 1, 5)},
         true,
         0.5 - 0.54,
         5 + 0.54},
    };
    for (const Case& c : cases) {
        const KvnChartBounds b = kvnChartBounds(c.points, c.candles);
        EXPECT_NEAR(b.minY, std::max(0.0, c.minY), 1e-12) << c.name;
        EXPECT_NEAR(b.maxY, c.maxY, 1e-12) << c.name;
    }
}

TEST(KvnCandlestickPainterTest, DrawsWicksBodiesAndTheSelectedLineInTheirColours) {
    KvnCandlestickPainter painter;
    painter.upColor = QColor(0, 200, 0);
    painter.gridColor = QColor(0, 0, 255, 35);
    // A flat candle (open = close) and a falling one, two slots of 50 in a 100 × 100 view.
    painter.points = {candle(kNow, 1.5, 1.5, 1.2, 1.8), candle(kNow.addSecs(60), 1.8, 1.2, 1.0, 2.0)};
    painter.minY = 1.0;
    painter.maxY = 2.0;
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        painter.paint(p, image.size());
    }
    // The flat body is one pixel high at y = 50, in the up colour, 12 wide (min of 12 and 50 × 0.65).
    EXPECT_EQ(KvnCandlestickPainter::bodyWidth(100, 2), 12);
    EXPECT_EQ(image.pixelColor(20, 50), painter.upColor);
    EXPECT_NE(image.pixelColor(20, 52), painter.upColor);
    // The falling body from 1.8 (y 20) to 1.2 (y 80), in the down colour.
    EXPECT_EQ(image.pixelColor(70, 50), painter.downColor);
    // The wick from 1.8 to 1.2; without a selection nothing below it.
    EXPECT_EQ(image.pixelColor(25, 30), painter.upColor);
    EXPECT_EQ(image.pixelColor(25, 95), QColor(Qt::white));

    painter.selected = 0;
    EXPECT_TRUE(painter.shouldRepaint(KvnCandlestickPainter(painter)) == false);
    KvnCandlestickPainter before = painter;
    before.selected.reset();
    EXPECT_TRUE(painter.shouldRepaint(before));
    image.fill(Qt::white);
    {
        QPainter p(&image);
        painter.paint(p, image.size());
    }
    const QColor line = image.pixelColor(25, 95);
    EXPECT_NE(line, QColor(Qt::white));
    EXPECT_GT(line.green(), line.red());

    // Nothing at all for a view without height or with bounds that do not open.
    for (const auto& [size, maxY] : {std::pair{QSize(100, 0), 2.0}, std::pair{QSize(100, 100), 1.0}}) {
        KvnCandlestickPainter degenerate = painter;
        degenerate.maxY = maxY;
        QImage blank(100, 100, QImage::Format_ARGB32);
        blank.fill(Qt::white);
        QPainter p(&blank);
        degenerate.paint(p, size);
        p.end();
        QImage white(100, 100, QImage::Format_ARGB32);
        white.fill(Qt::white);
        EXPECT_EQ(blank, white);
    }
}

class KvnPriceChartTest : public test::ThemedTest {
protected:
    void SetUp() override {
        test::ThemedTest::SetUp();
        chart = std::make_unique<KvnPriceChart>([this](KvnChartRange r) { picked.push_back(r); },
                                                [this] { ++retries; }, nullptr, [] { return kNow; });
        chart->resize(420, 480);
        chart->show();
    }
    template <class T = QLabel> T* find(const char* key) const {
        return chart->findChild<T*>(QString::fromLatin1(key));
    }
    bool shown(const char* key) const {
        QWidget* w = find<QWidget>(key);
        return w && w->isVisibleTo(chart.get());
    }

    std::unique_ptr<KvnPriceChart> chart;
    std::vector<KvnChartRange> picked;
    int retries = 0;
};

TEST_F(KvnPriceChartTest, WithoutAChartTheAreaSaysWhyAndOffersARetry) {
    struct Case {
        const char* name;
        KvnPriceChartInputs inputs;
        const char* shownKey;
        QString text;
    };
    KvnPriceChartInputs none;
    KvnPriceChartInputs one;
    one.points = window(KvnChartRange::day, 1);
    KvnPriceChartInputs disabled;
    disabled.points = window(KvnChartRange::day, 20);
    disabled.disabled = true;
    KvnPriceChartInputs loading;
    loading.loading = true;
    const Case cases[] = {
        {"none", none, "kvn-chart-empty", QStringLiteral("Price history is unavailable.")},
        {"one candle", one, "kvn-chart-empty", QStringLiteral("Not enough history for this period.")},
        {"disabled with candles", disabled, "kvn-chart-message", QStringLiteral("Market data is disabled.")},
        {"loading", loading, "kvn-chart-spinner", QString()},
    };
    for (const Case& c : cases) {
        chart->setInputs(c.inputs);
        EXPECT_TRUE(shown(c.shownKey)) << c.name;
        if (!c.text.isEmpty()) {
            EXPECT_EQ(find(c.shownKey)->text(), c.text) << c.name;
        }
        EXPECT_EQ(find("kvn-chart-change")->text(), QStringLiteral("—")) << c.name;
        EXPECT_FALSE(shown("kvn-chart-first")) << c.name;
        EXPECT_FALSE(shown("kvn-chart-line")) << c.name;
    }
    chart->setInputs(one);
    EXPECT_EQ(find<QPushButton>("kvn-chart-retry")->text(), QStringLiteral("Retry"));
    find<QPushButton>("kvn-chart-retry")->click();
    EXPECT_EQ(retries, 1);
}

TEST_F(KvnPriceChartTest, TheChangeIsSignedWithTwoDecimalsInItsColour) {
    const QColor accent = CorvaneColors::current().accent();
    struct Case {
        double open, close;
        QString text;
        QColor color;
    };
    const Case cases[] = {
        {2.0, 1.5, QStringLiteral("-25.00%"), KvnPriceChart::downColor()},
        {1.0, 1.0, QStringLiteral("+0.00%"), accent},
        {1.0, 1.23456, QStringLiteral("+23.46%"), accent},
    };
    for (const Case& c : cases) {
        KvnPriceChartInputs inputs;
        inputs.points = window(KvnChartRange::day, 30, c.open, c.close);
        chart->setInputs(inputs);
        EXPECT_EQ(find("kvn-chart-change")->text(), c.text);
        EXPECT_EQ(find("kvn-chart-change")->property("changeColor").value<QColor>(), c.color)
            << c.text.toStdString();
        EXPECT_TRUE(shown("kvn-chart-line"));
        // The line itself in the change colour, once its animation has drawn it.
        EXPECT_TRUE(test::waitUntil([&] { return draws(find<QWidget>("kvn-chart-line"), c.color); }))
            << c.text.toStdString();
    }
}

TEST_F(KvnPriceChartTest, APressOnTheLineTellsTheNearestPointWithinTenPixels) {
    KvnPriceChartInputs inputs;
    inputs.range = KvnChartRange::week;
    inputs.points = window(KvnChartRange::week, 2, 1.0, 1.2345678);
    chart->setInputs(inputs);
    QWidget* line = find<QWidget>("kvn-chart-line");
    ASSERT_TRUE(test::waitUntil([&] { return draws(line, CorvaneColors::current().accent()); }));
    QLabel* tip = line->findChild<QLabel*>(QStringLiteral("kvn-chart-tooltip"));
    ASSERT_TRUE(tip);
    // The last point lies at the right end of the plot; a press in the middle is far from both.
    auto* view = static_cast<QChartView*>(line);
    // Presses land on the view's viewport, as on screen.
    QWidget* area = view->viewport();
    const QRectF plot = view->chart()->plotArea();
    const QPoint middle = plot.center().toPoint();
    QTest::mousePress(area, Qt::LeftButton, {}, middle);
    EXPECT_FALSE(tip->isVisible());
    QTest::mouseRelease(area, Qt::LeftButton, {}, middle);
    const QPoint nearEnd(int(plot.right()) - 8, middle.y());
    QTest::mousePress(area, Qt::LeftButton, {}, nearEnd);
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->text(), KvnPriceChart::stamp(inputs.points->back().time, KvnChartRange::week) +
                               QStringLiteral("\n$1.23457"));
    EXPECT_GE(tip->x(), 0);
    EXPECT_LE(tip->x() + tip->width(), line->width());
    QTest::mouseRelease(area, Qt::LeftButton, {}, nearEnd);
    EXPECT_FALSE(tip->isVisible());
}

TEST_F(KvnPriceChartTest, StampsAndThePartialWindowFollowTheRange) {
    struct Case {
        KvnChartRange range;
        int count;
        bool partial;
        bool hours;
    };
    // A day has 96 quarter hours, a month 180 spans of four hours.
    const Case cases[] = {
        {KvnChartRange::day, 96, false, true},
        {KvnChartRange::day, 40, true, true},
        {KvnChartRange::week, 20, true, true},
        {KvnChartRange::month, 180, false, false},
    };
    for (const Case& c : cases) {
        KvnPriceChartInputs inputs;
        inputs.range = c.range;
        inputs.points = window(c.range, c.count);
        chart->setInputs(inputs);
        EXPECT_EQ(shown("kvn-chart-partial"), c.partial) << label(c.range).toStdString() << " " << c.count;
        const QString first = find("kvn-chart-first")->text();
        EXPECT_EQ(first, KvnPriceChart::stamp(inputs.points->front().time, c.range));
        EXPECT_EQ(first.contains(QLatin1Char(':')), c.hours) << first.toStdString();
    }
    const QDateTime local(QDate(2025, 3, 4), QTime(7, 5));
    EXPECT_EQ(KvnPriceChart::stamp(local, KvnChartRange::week), QStringLiteral("4/3/2025 07:05"));
    EXPECT_EQ(KvnPriceChart::stamp(local, KvnChartRange::halfYear), QStringLiteral("4/3/2025"));
}

TEST_F(KvnPriceChartTest, CandleTapsSelectTheCandleUnderThePointerUntilTheDataChange) {
    KvnPriceChartInputs inputs;
    inputs.points = window(KvnChartRange::day, 10);
    (*inputs.points)[9].close = 1.25;
    (*inputs.points)[0].open = 0.75;
    chart->setInputs(inputs);
    auto* style = find<QComboBox>("kvn-chart-style");
    EXPECT_EQ(style->itemText(0), QStringLiteral("Line"));
    EXPECT_EQ(style->itemText(1), QStringLiteral("Candles"));
    chart->setStyle(KvnChartStyle::candles);
    QWidget* view = find<QWidget>("kvn-candles");
    ASSERT_TRUE(view && view->isVisible());
    EXPECT_EQ(view->accessibleName(), QStringLiteral("OHLC"));
    // Without a selection the header tells the last candle.
    EXPECT_TRUE(find("kvn-candle-ohlc")->text().contains(QStringLiteral("C 1.25")));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() - 1, view->height() / 2));
    EXPECT_EQ(chart->selected(), 9);
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(view->width() / 2, 10));
    EXPECT_EQ(chart->selected(), 5);
    QMouseEvent drag(QEvent::MouseMove, QPointF(-40, 10), view->mapToGlobal(QPointF(-40, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drag);
    EXPECT_EQ(chart->selected(), 0);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(0, 10));
    EXPECT_TRUE(find("kvn-candle-ohlc")->text().contains(QStringLiteral("O 0.75")));
    EXPECT_EQ(chart->painter().selected, 0);

    // Another range clears the selection; so does a style change.
    inputs.range = KvnChartRange::week;
    chart->setInputs(inputs);
    EXPECT_FALSE(chart->selected());
    chart->select(3);
    chart->setStyle(KvnChartStyle::line);
    EXPECT_FALSE(chart->selected());
}

TEST_F(KvnPriceChartTest, AFailedRefreshKeepsTheChartWithARetryAndPicksGoToThePage) {
    KvnPriceChartInputs inputs;
    inputs.points = window(KvnChartRange::day, 96);
    inputs.failed = true;
    inputs.loading = true;
    chart->setInputs(inputs);
    auto* retry = find<QPushButton>("kvn-chart-failed-retry");
    EXPECT_TRUE(shown("kvn-chart-line"));
    EXPECT_TRUE(shown("kvn-chart-progress"));
    EXPECT_EQ(retry->text(), QStringLiteral("Refresh failed. Previous data shown. Retry"));
    EXPECT_FALSE(retry->isEnabled());
    inputs.loading = false;
    chart->setInputs(inputs);
    retry->click();
    EXPECT_EQ(retries, 1);

    auto* range = find<QComboBox>("kvn-chart-range");
    QStringList labels;
    for (int i = 0; i < range->count(); ++i)
        labels << range->itemText(i);
    EXPECT_EQ(labels, (QStringList{"24H", "7D", "1M", "6M", "1Y"}));
    range->activated(2);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], KvnChartRange::month);
    // The picker keeps showing the page's range until the page passes the new one.
    EXPECT_EQ(range->currentIndex(), 0);

    inputs.russian = true;
    inputs.points = window(KvnChartRange::day, 1);
    inputs.failed = false;
    chart->setInputs(inputs);
    EXPECT_EQ(find("kvn-chart-empty")->text(), QStringLiteral("Недостаточно истории за этот период."));
    EXPECT_EQ(find<QPushButton>("kvn-chart-retry")->text(), QStringLiteral("Повторить"));
    EXPECT_EQ(find<QComboBox>("kvn-chart-style")->itemText(1), QStringLiteral("Свечи"));
}

} // namespace
} // namespace qv
