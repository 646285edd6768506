#include "ui/classic/corvane/kvn_price_chart.h"

#include "corvane/market/kvn_trade_format.h"

#include "ui/classic/auth/corvane_kit.h"
#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/kit/busy_spinner.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QEasingCurve>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace qv {

// The candle view: the painter's drawing; a press and every drag step select the candle under the pointer.
class KvnCandleView : public QWidget {
public:
    KvnCandleView(const KvnCandlestickPainter* painter, std::function<void(int)> onSelect, QWidget* parent)
        : QWidget(parent), m_painter(painter), m_onSelect(std::move(onSelect)) {
        setObjectName(QStringLiteral("kvn-candles"));
        setAccessibleName(QStringLiteral("OHLC"));
        setMinimumHeight(120);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_painter->paint(p, size());
    }
    void mousePressEvent(QMouseEvent* event) override { pick(event); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton)
            pick(event);
    }

private:
    void pick(QMouseEvent* event) {
        const int count = int(m_painter->points.size());
        if (count > 0 && width() > 0)
            m_onSelect(KvnPriceChart::candleAt(event->position().x(), width(), count));
    }

    const KvnCandlestickPainter* m_painter;
    std::function<void(int)> m_onSelect;
};

// The line of closes with its area, on Qt Charts; a press shows the nearest point's time and close.
class KvnLineView : public QChartView {
public:
    explicit KvnLineView(QWidget* parent) : QChartView(parent) {
        setObjectName(QStringLiteral("kvn-chart-line"));
        setRenderHint(QPainter::Antialiasing);
        setFrameShape(QFrame::NoFrame);
        setStyleSheet(QStringLiteral("background: transparent"));
        auto* chart = new QChart;
        chart->legend()->hide();
        chart->setBackgroundVisible(false);
        chart->setMargins(QMargins(0, 0, 0, 0));
        chart->layout()->setContentsMargins(0, 0, 0, 0);
        chart->setAnimationOptions(QChart::SeriesAnimations);
        chart->setAnimationDuration(150);
        chart->setAnimationEasingCurve(QEasingCurve::Linear);
        m_upper = new QLineSeries(chart);
        m_line = new QLineSeries(chart);
        m_area = new QAreaSeries(m_upper);
        chart->addSeries(m_area);
        chart->addSeries(m_line);
        m_x = new QDateTimeAxis(chart);
        m_y = new QValueAxis(chart);
        for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(m_x), static_cast<QAbstractAxis*>(m_y)}) {
            axis->setLabelsVisible(false);
            axis->setLineVisible(false);
            axis->setTitleVisible(false);
        }
        m_x->setGridLineVisible(false);
        m_y->setTickCount(5);
        chart->addAxis(m_x, Qt::AlignBottom);
        chart->addAxis(m_y, Qt::AlignLeft);
        for (QAbstractSeries* s :
             {static_cast<QAbstractSeries*>(m_area), static_cast<QAbstractSeries*>(m_line)}) {
            s->attachAxis(m_x);
            s->attachAxis(m_y);
        }
        setChart(chart);
        m_tip = new QLabel(this);
        m_tip->setObjectName(QStringLiteral("kvn-chart-tooltip"));
        m_tip->setAlignment(Qt::AlignCenter);
        m_tip->hide();
    }

    void present(const QList<KvnPricePoint>& points, const QColor& color, const CorvaneColors& colors,
                 KvnChartRange range) {
        m_points = points;
        m_range = range;
        QList<QPointF> xy;
        for (const KvnPricePoint& p : points)
            xy.append(QPointF(double(p.time.toMSecsSinceEpoch()), p.close));
        m_line->replace(xy);
        m_upper->replace(xy);
        m_line->setPen(QPen(color, 2));
        QLinearGradient fill(QPointF(0, 0), QPointF(0, 1));
        fill.setCoordinateMode(QGradient::ObjectBoundingMode);
        fill.setColorAt(0, CorvaneColors::at(color, 55 / 255.0));
        fill.setColorAt(1, CorvaneColors::at(color, 0));
        m_area->setBrush(fill);
        m_area->setPen(Qt::NoPen);
        const KvnChartBounds bounds = kvnChartBounds(points, false);
        m_y->setRange(bounds.minY, bounds.maxY);
        m_y->setGridLinePen(QPen(CorvaneColors::at(colors.muted(), 35 / 255.0), 1));
        if (!points.isEmpty())
            m_x->setRange(points.front().time, points.back().time);
        m_tip->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: %2; border-radius: 6px; "
                                            "padding: 4px 6px;")
                                 .arg(colors.ink().name(), colors.raised().name()));
        m_tip->hide();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { tip(event->position()); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton)
            tip(event->position());
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_tip->hide(); }

private:
    void tip(const QPointF& at) {
        int nearest = -1;
        double distance = 10.01;
        for (int i = 0; i < m_points.size(); ++i) {
            const QPointF p = chart()->mapToPosition(
                QPointF(double(m_points[i].time.toMSecsSinceEpoch()), m_points[i].close), m_line);
            const double d = std::abs(p.x() - at.x());
            if (d < distance) {
                distance = d;
                nearest = i;
            }
        }
        if (nearest < 0) {
            m_tip->hide();
            return;
        }
        const KvnPricePoint& point = m_points[nearest];
        m_tip->setText(KvnPriceChart::stamp(point.time, m_range) + QLatin1Char('\n') + QLatin1Char('$') +
                       KvnTradeFormat::significant(point.close, 6));
        m_tip->adjustSize();
        const QPointF anchor =
            chart()->mapToPosition(QPointF(double(point.time.toMSecsSinceEpoch()), point.close), m_line);
        // Kept inside the chart area.
        const int x =
            std::clamp(int(anchor.x() - m_tip->width() / 2.0), 0, std::max(0, width() - m_tip->width()));
        const int y =
            std::clamp(int(anchor.y() - m_tip->height() - 8), 0, std::max(0, height() - m_tip->height()));
        m_tip->move(x, y);
        m_tip->show();
        m_tip->raise();
    }

    QLineSeries* m_upper;
    QLineSeries* m_line;
    QAreaSeries* m_area;
    QDateTimeAxis* m_x;
    QValueAxis* m_y;
    QLabel* m_tip;
    QList<KvnPricePoint> m_points;
    KvnChartRange m_range = KvnChartRange::day;
};

namespace {

QLabel* textLine(const QString& text, const CorvaneTextStyle& style, const QString& key = QString(),
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = corvaneLabel(text, style, alignment);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

QPushButton* kindButton(const QString& text, const char* kind, const QString& key) {
    auto* button = new QPushButton(text);
    button->setObjectName(key);
    button->setProperty("corvaneKind", QString::fromLatin1(kind));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

KvnPriceChart::KvnPriceChart(std::function<void(KvnChartRange)> onRangeChanged, std::function<void()> onRetry,
                             QWidget* parent, Clock clock)
    : QWidget(parent), m_onRangeChanged(std::move(onRangeChanged)), m_onRetry(std::move(onRetry)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      m_colors(CorvaneColors::current()) {
    setObjectName(QStringLiteral("kvn-price-chart"));
    const CorvaneThemeData theme = corvaneTheme(m_colors.brightness());
    m_painter.upColor = m_colors.accent();
    m_painter.downColor = downColor();
    m_painter.gridColor = CorvaneColors::at(m_colors.muted(), 35 / 255.0);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new CorvanePanel(false);
    outer->addWidget(panel);
    QVBoxLayout* column = panel->column();
    column->setSpacing(8);

    auto* pickers = new QHBoxLayout;
    m_rangePicker = new QComboBox;
    m_rangePicker->setObjectName(QStringLiteral("kvn-chart-range"));
    for (KvnChartRange range : kKvnChartRanges)
        m_rangePicker->addItem(label(range), int(range));
    m_stylePicker = new QComboBox;
    m_stylePicker->setObjectName(QStringLiteral("kvn-chart-style"));
    m_stylePicker->addItem(QString(), int(KvnChartStyle::line));
    m_stylePicker->addItem(QString(), int(KvnChartStyle::candles));
    pickers->addWidget(m_rangePicker);
    pickers->addWidget(m_stylePicker);
    pickers->addStretch(1);
    column->addLayout(pickers);
    connect(m_rangePicker, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const auto picked = KvnChartRange(m_rangePicker->itemData(index).toInt());
        // The picker shows the page's range until the page passes the new one.
        m_rangePicker->setCurrentIndex(m_rangePicker->findData(int(m_inputs.range)));
        if (m_onRangeChanged)
            m_onRangeChanged(picked);
    });
    connect(m_stylePicker, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { setStyle(KvnChartStyle(m_stylePicker->itemData(index).toInt())); });

    m_change = textLine(QString(), corvaneHeading(m_colors, 26), QStringLiteral("kvn-chart-change"));
    column->addWidget(m_change);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("kvn-chart-progress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    column->addWidget(m_progress);
    m_failedRetry = kindButton(QString(), "text", QStringLiteral("kvn-chart-failed-retry"));
    connect(m_failedRetry, &QPushButton::clicked, this, [this] {
        if (m_onRetry)
            m_onRetry();
    });
    column->addWidget(m_failedRetry, 0, Qt::AlignLeft);

    auto* area = new QWidget;
    m_area = new QStackedLayout(area);
    m_message = textLine(QString(), theme.bodyMedium, QStringLiteral("kvn-chart-message"), Qt::AlignCenter);
    m_area->addWidget(m_message);
    auto* spinnerBox = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    auto* spinner = new kit::BusySpinner(36, kit::ColorRole::primary, spinnerBox, 3);
    spinner->setObjectName(QStringLiteral("kvn-chart-spinner"));
    spinner->setColor(m_colors.accent());
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_spinner = spinnerBox;
    m_area->addWidget(m_spinner);
    m_empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch(1);
    m_emptyText = textLine(QString(), theme.bodyMedium, QStringLiteral("kvn-chart-empty"), Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyText);
    m_emptyRetry = kindButton(QString(), "outlined", QStringLiteral("kvn-chart-retry"));
    connect(m_emptyRetry, &QPushButton::clicked, this, [this] {
        if (m_onRetry)
            m_onRetry();
    });
    emptyColumn->addWidget(m_emptyRetry, 0, Qt::AlignCenter);
    emptyColumn->addStretch(1);
    m_area->addWidget(m_empty);
    m_line = new KvnLineView(area);
    m_area->addWidget(m_line);
    m_candles = new QWidget;
    auto* candleColumn = new QVBoxLayout(m_candles);
    candleColumn->setContentsMargins(0, 0, 0, 0);
    CorvaneTextStyle ohlcStyle = theme.bodySmall;
    ohlcStyle.size = 11;
    ohlcStyle.color = m_colors.ink();
    m_ohlc = textLine(QString(), ohlcStyle, QStringLiteral("kvn-candle-ohlc"));
    candleColumn->addWidget(m_ohlc);
    m_candleView = new KvnCandleView(
        &m_painter, [this](int index) { select(index); }, m_candles);
    candleColumn->addWidget(m_candleView, 1);
    m_area->addWidget(m_candles);
    column->addWidget(area, 1);

    CorvaneTextStyle small = theme.bodySmall;
    m_partial = textLine(QString(), small, QStringLiteral("kvn-chart-partial"));
    column->addWidget(m_partial);
    auto* stamps = new QHBoxLayout;
    m_firstStamp = textLine(QString(), small, QStringLiteral("kvn-chart-first"));
    m_lastStamp =
        textLine(QString(), small, QStringLiteral("kvn-chart-last"), Qt::AlignRight | Qt::AlignVCenter);
    stamps->addWidget(m_firstStamp);
    stamps->addStretch(1);
    stamps->addWidget(m_lastStamp);
    column->addLayout(stamps);
    m_source = textLine(QStringLiteral("CoinGecko · GeckoTerminal · USD"), small,
                        QStringLiteral("kvn-chart-source"));
    column->addWidget(m_source);
    m_built = true;
    render();
}

QString KvnPriceChart::text(const char* english, const char* russian) const {
    return QString::fromUtf8(m_inputs.russian ? russian : english);
}

bool KvnPriceChart::hasChart() const {
    return !m_inputs.disabled && m_inputs.points && m_inputs.points->size() >= 2;
}

void KvnPriceChart::setInputs(const KvnPriceChartInputs& inputs) {
    if (inputs.range != m_inputs.range || inputs.points != m_inputs.points)
        m_selected.reset();
    m_inputs = inputs;
    render();
}

void KvnPriceChart::setStyle(KvnChartStyle style) {
    if (style != m_style)
        m_selected.reset();
    m_style = style;
    render();
}

void KvnPriceChart::select(std::optional<int> index) {
    m_selected = index;
    render();
}

void KvnPriceChart::render() {
    if (!m_built)
        return;
    m_rangePicker->setCurrentIndex(m_rangePicker->findData(int(m_inputs.range)));
    m_stylePicker->setItemText(0, text("Line", "Линия"));
    m_stylePicker->setItemText(1, text("Candles", "Свечи"));
    m_stylePicker->setCurrentIndex(m_stylePicker->findData(int(m_style)));

    const bool chart = hasChart();
    const std::optional<double> delta = chart ? change(*m_inputs.points) : std::nullopt;
    const QColor changeColor = delta && *delta < 0 ? downColor() : m_colors.accent();
    m_change->setText(changeText(delta));
    // The large title style, in the change colour.
    m_change->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 26px; font-weight: 600; }")
                                .arg((delta ? changeColor : m_colors.muted()).name()));
    m_change->setProperty("changeColor", changeColor);

    m_progress->setVisible(chart && m_inputs.loading);
    m_failedRetry->setText(text("Refresh failed. Previous data shown. Retry",
                                "Обновление не удалось. Показаны прошлые данные. Повторить"));
    m_failedRetry->setVisible(chart && m_inputs.failed);
    m_failedRetry->setEnabled(!m_inputs.loading);

    if (chart) {
        const QList<KvnPricePoint>& points = *m_inputs.points;
        if (m_style == KvnChartStyle::line) {
            m_line->present(points, changeColor, m_colors, m_inputs.range);
            m_area->setCurrentWidget(m_line);
            m_painter.points.clear();
        } else {
            const KvnChartBounds bounds = kvnChartBounds(points, true);
            KvnCandlestickPainter next = m_painter;
            next.points = points;
            next.minY = bounds.minY;
            next.maxY = bounds.maxY;
            next.selected = m_selected;
            const bool repaint = next.shouldRepaint(m_painter);
            m_painter = next;
            const int shown =
                std::clamp(m_selected.value_or(int(points.size()) - 1), 0, int(points.size()) - 1);
            const KvnPricePoint& c = points[shown];
            const auto price = [](double v) { return KvnTradeFormat::significant(v, 5); };
            m_ohlc->setText(stamp(c.time, m_inputs.range) + QLatin1Char('\n') + QStringLiteral("O ") +
                            price(c.open) + QStringLiteral("   H ") + price(c.high) + QLatin1Char('\n') +
                            QStringLiteral("L ") + price(c.low) + QStringLiteral("   C ") + price(c.close));
            m_area->setCurrentWidget(m_candles);
            if (repaint)
                m_candleView->update();
        }
        m_partial->setText(text("Available history", "Доступная история"));
        m_partial->setVisible(partial(points, m_inputs.range, m_clock()));
        m_firstStamp->setText(stamp(points.front().time, m_inputs.range));
        m_lastStamp->setText(stamp(points.back().time, m_inputs.range));
        m_firstStamp->setVisible(true);
        m_lastStamp->setVisible(true);
    } else {
        m_painter.points.clear();
        if (m_inputs.disabled) {
            m_message->setText(text("Market data is disabled.", "Рыночные данные отключены."));
            m_area->setCurrentWidget(m_message);
        } else if (m_inputs.loading) {
            m_area->setCurrentWidget(m_spinner);
        } else {
            m_emptyText->setText(
                !m_inputs.points || m_inputs.points->isEmpty()
                    ? text("Price history is unavailable.", "История цены недоступна.")
                    : text("Not enough history for this period.", "Недостаточно истории за этот период."));
            m_emptyRetry->setText(text("Retry", "Повторить"));
            m_area->setCurrentWidget(m_empty);
        }
        m_partial->setVisible(false);
        m_firstStamp->setVisible(false);
        m_lastStamp->setVisible(false);
    }
}

QString KvnPriceChart::stamp(const QDateTime& time, KvnChartRange range) {
    const QDateTime local = time.toLocalTime();
    const QDate date = local.date();
    QString out = QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
    if (days(range) <= 29)
        out += QLatin1Char(' ') + local.time().toString(QStringLiteral("HH:mm"));
    return out;
}

std::optional<double> KvnPriceChart::change(const QList<KvnPricePoint>& points) {
    if (points.size() < 2 || points.front().open == 0)
        return std::nullopt;
    return (points.back().close / points.front().open - 1) * 100;
}

QString KvnPriceChart::changeText(std::optional<double> change) {
    if (!change || !std::isfinite(*change))
        return QStringLiteral("—");
    return (*change >= 0 ? QStringLiteral("+") : QString()) + QString::number(*change, 'f', 2) +
           QLatin1Char('%');
}

bool KvnPriceChart::partial(const QList<KvnPricePoint>& points, KvnChartRange range,
                            const QDateTime& nowUtc) {
    if (points.isEmpty())
        return false;
    const QDateTime start = nowUtc.addDays(-days(range)).addSecs(qint64(interval(range).count()) * 60);
    return points.front().time > start;
}

int KvnPriceChart::candleAt(double x, double width, int count) {
    return std::clamp(int(std::floor(x / width * count)), 0, count - 1);
}

} // namespace qv
