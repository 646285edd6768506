#include "ui/new/charts/chart_views.h"

#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/home/assets_history/history_painter.h"
#include "ui/new/kit/kit_style.h"

#include <haptics/haptics.h>

#include <QChart>
#include <QChartView>
#include <QEasingCurve>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QValueAxis>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace qv::newui {

using kit::ColorRole;

QString displayPrice(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return text;
    if (value > 10000)
        return QString::number(value, 'f', 0);
    if (value < 1)
        return text;
    return QString::number(value, 'f', 2);
}

QString chartDateText(qint64 millis) {
    return QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("M/d/yyyy HH:mm"));
}

QString priceText(const Money& price) {
    return price.toStringWithPrecision(2, 2, false);
}

QColor directionColor(const PriceChangeDirection& direction) {
    return QColor::fromRgba(direction.color(kit::ThemeX::currentTheme().isDark()));
}

// ---- ChartText ----

ChartText::ChartText(const QString& text, QFont font, ColorRole role, QWidget* parent)
    : QWidget(parent), m_text(text), m_font(std::move(font)), m_role(role) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void ChartText::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ChartText::setAlpha(int alpha) {
    m_alpha = alpha;
    update();
}

void ChartText::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void ChartText::setWrap(bool wrap) {
    m_wrap = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
}

void ChartText::setColorOverride(std::optional<QColor> color) {
    m_override = std::move(color);
    update();
}

QSize ChartText::sizeHint() const {
    const QFontMetrics metrics(m_font);
    return {metrics.horizontalAdvance(m_text) + 2, metrics.height()};
}

QSize ChartText::minimumSizeHint() const {
    const QFontMetrics metrics(m_font);
    // Without wrapping a line is ellipsised rather than cut.
    return {m_wrap ? 40 : std::min(sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("M…"))),
            metrics.height()};
}

int ChartText::heightForWidth(int width) const {
    const QFontMetrics metrics(m_font);
    return metrics
        .boundingRect(QRect(0, 0, std::max(1, width), 10000), int(m_alignment) | Qt::TextWordWrap, m_text)
        .height();
}

void ChartText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(withAlpha(m_override.value_or(themeColor(m_role)), m_alpha));
    if (m_wrap) {
        painter.drawText(rect(), int(m_alignment) | Qt::TextWordWrap, m_text);
        return;
    }
    const QString shown = QFontMetrics(m_font).elidedText(m_text, Qt::ElideRight, width());
    painter.drawText(rect(), int(m_alignment), shown);
}

// ---- ChangePill ----

namespace {
const QFont& pillFont() {
    static const QFont font = kitFont(12, QFont::Medium);
    return font;
}
} // namespace

ChangePill::ChangePill(QString percentage, const PriceChangeDirection& direction, QWidget* parent)
    : QWidget(parent), m_percentage(std::move(percentage)), m_direction(&direction) {
    setObjectName(QStringLiteral("chart_change_pill_key"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

QString ChangePill::text() const {
    return changePillText(m_percentage, *m_direction);
}

QSize ChangePill::sizeHint() const {
    return changePillSize(text());
}

void ChangePill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintChangePill(painter, QRectF(rect()), text(), *m_direction);
}

QString changePillText(const QString& percentage, const PriceChangeDirection& direction) {
    return direction.sign() + QLatin1Char(' ') + percentage + QLatin1Char('%');
}

QSize changePillSize(const QString& text) {
    const QFontMetrics metrics(pillFont());
    // Padding 4 left, 8 right, 2.5 above and below.
    return {4 + metrics.horizontalAdvance(text) + 8, int(std::ceil(metrics.height() + 5))};
}

void paintChangePill(QPainter& painter, const QRectF& box, const QString& text,
                     const PriceChangeDirection& direction) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = directionColor(direction);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(color, 52));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setFont(pillFont());
    painter.setPen(color);
    painter.drawText(box.adjusted(4, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.restore();
}

// ---- ChangeDisplay ----

ChangeDisplay::ChangeDisplay(const QString& ticker, const PriceChangeData& change, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("chart_change_display_key"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const QString amount = change.amount.toStringWithPrecision(2, 2);
    m_amount = new ChartText(change.direction->sign() + ticker + QLatin1Char(' ') + amount,
                             kitFont(16, QFont::Normal), ColorRole::onSurface, this);
    m_amount->setObjectName(QStringLiteral("chart_change_amount_key"));
    m_amount->setColorOverride(directionColor(*change.direction));
    m_amount->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_pill = new ChangePill(change.percentage, *change.direction, this);
    row->addWidget(m_amount, 0, Qt::AlignVCenter);
    row->addWidget(m_pill, 0, Qt::AlignVCenter);
}

// ---- ChartViewCoinHeader ----

namespace {

QString nameOf(const CryptoCurrency& currency) {
    return currency.fullName().value_or(currency.title());
}

// A currency's icon drawn at a size, or its letters in a circle when there is no picture.
class CurrencyIcon : public QWidget {
public:
    CurrencyIcon(CryptoCurrency::Ptr currency, int size, QWidget* parent)
        : QWidget(parent), m_currency(std::move(currency)) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintIconOrLetters(painter, m_currency->iconPath().value_or(QString()), m_currency->title().left(2),
                           QRectF(rect()), width() * 0.36);
    }

private:
    CryptoCurrency::Ptr m_currency;
};

// The ticker in a fully rounded pill of the container colour.
class TitlePill : public QWidget {
public:
    TitlePill(QString title, QWidget* parent) : QWidget(parent), m_title(std::move(title)) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setObjectName(QStringLiteral("chart_coin_title_pill_key"));
        setAccessibleName(m_title);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(kitFont(14, QFont::Normal));
        return {metrics.horizontalAdvance(m_title) + 16, metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(roleOrSurface(ColorRole::surfaceContainer));
        const QRectF box(rect());
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setFont(kitFont(14, QFont::Normal));
        painter.setPen(themeColor(ColorRole::onSurfaceVariant));
        painter.drawText(box, Qt::AlignCenter, m_title);
    }

private:
    QString m_title;
};

class TintedIcon : public QWidget {
public:
    TintedIcon(QString path, int size, ColorRole role, QWidget* parent)
        : QWidget(parent), m_path(std::move(path)), m_role(role) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintTintedSvg(painter, m_path, QRectF(rect()), themeColor(m_role));
    }

private:
    QString m_path;
    ColorRole m_role;
};

// A full-width line in the muted colour at half opacity, drawn at paint time so that it follows the theme.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("chart_divider_key"));
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), withAlpha(themeColor(ColorRole::onSurfaceVariant), 128));
    }
};

} // namespace

ChartViewCoinHeader::ChartViewCoinHeader(const CryptoCurrency::Ptr& currency, bool compact, QWidget* parent)
    : QWidget(parent), m_currency(currency) {
    setObjectName(QStringLiteral("chart_coin_header_key"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* name = new ChartText(nameOf(*currency), kitFont(20, QFont::Medium), ColorRole::onSurface, this);
    name->setObjectName(QStringLiteral("chart_coin_name_key"));
    auto* pill = new TitlePill(currency->title(), this);
    if (compact) {
        row->addWidget(new CurrencyIcon(currency, 30, this), 0, Qt::AlignVCenter);
        row->addSpacing(10);
    } else {
        row->addStretch(1);
    }
    row->addWidget(name, 0, Qt::AlignVCenter);
    row->addSpacing(5);
    row->addWidget(pill, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (compact) {
        auto* mark = new TintedIcon(QStringLiteral("assets/new-ui/favorite.svg"), 16,
                                    ColorRole::onSurfaceVariant, this);
        mark->setObjectName(QStringLiteral("chart_coin_favorite_mark_key"));
        row->addWidget(mark, 0, Qt::AlignVCenter);
    }
}

// ---- ChartViewPriceHeader ----

namespace {
const QFont& priceFont() {
    static const QFont font = kitFont(36, QFont::Normal);
    return font;
}
} // namespace

ChartViewPriceHeader::ChartViewPriceHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chart_price_header_key"));
    // As wide as the texts, narrower (scaled down) when the column is.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void ChartViewPriceHeader::set(const QString& price, const QString& ticker, bool highlighted) {
    m_price = price;
    m_ticker = ticker;
    m_highlighted = highlighted;
    setAccessibleName(ticker.isEmpty() ? price : price + QLatin1Char(' ') + ticker);
    updateGeometry();
    update();
}

qreal ChartViewPriceHeader::naturalWidth() const {
    const QFontMetricsF metrics(priceFont());
    qreal w = metrics.horizontalAdvance(m_price);
    if (!m_ticker.isEmpty())
        w += 6 + metrics.horizontalAdvance(m_ticker);
    return w;
}

qreal ChartViewPriceHeader::scale() const {
    const qreal natural = naturalWidth();
    return natural <= width() || natural <= 0 ? 1.0 : width() / natural;
}

QSize ChartViewPriceHeader::sizeHint() const {
    return {int(std::ceil(naturalWidth())), QFontMetrics(priceFont()).height()};
}

QSize ChartViewPriceHeader::minimumSizeHint() const {
    return {40, QFontMetrics(priceFont()).height()};
}

void ChartViewPriceHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = scale();
    painter.translate(0, height() * (1 - s) / 2);
    painter.scale(s, s);
    const QFontMetricsF metrics(priceFont());
    painter.setFont(priceFont());
    const QColor primary = themeColor(ColorRole::primary);
    painter.setPen(m_highlighted ? primary : themeColor(ColorRole::onSurface));
    const qreal baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
    painter.drawText(QPointF(0, baseline), m_price);
    if (m_ticker.isEmpty())
        return;
    painter.setPen(m_highlighted ? withAlpha(primary, 128) : themeColor(ColorRole::onSurfaceVariant));
    painter.drawText(QPointF(metrics.horizontalAdvance(m_price) + 6, baseline), m_ticker);
}

// ---- ChartRangeSelector ----

namespace {
constexpr int kRangeBox = 36;
constexpr int kRangeStep = 60;
} // namespace

QString ChartRangeSelector::keyOf(const ChartRange& range) {
    return QStringLiteral("chart_range_%1_key").arg(range.label().toLower());
}

ChartRangeSelector::ChartRangeSelector(const ChartRange* range,
                                       std::function<void(const ChartRange&)> onChosen, QWidget* parent)
    : QWidget(parent), m_range(range), m_onChosen(std::move(onChosen)), m_highlightX(targetX(range)),
      m_move(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("chart_range_selector_key"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const auto& ranges = ChartRange::values();
    for (int i = 0; i < ranges.size(); ++i) {
        const ChartRange* r = ranges.at(i);
        auto* button = new QPushButton(this);
        button->setObjectName(keyOf(*r));
        button->setAccessibleName(r->label());
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        trackKeyboardFocus(button);
        button->installEventFilter(this);
        button->setCursor(Qt::PointingHandCursor);
        button->setGeometry(i * kRangeStep, 0, kRangeBox, kRangeBox);
        connect(button, &QPushButton::clicked, this, [this, r] {
            if (r != m_range && m_onChosen)
                m_onChosen(*r);
        });
        m_buttons << button;
    }
    m_move->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_highlightX = v.toReal();
        update();
    });
    restyle();
}

qreal ChartRangeSelector::targetX(const ChartRange* range) {
    const int index = ChartRange::values().indexOf(range);
    return index < 0 ? -kRangeStep : index * kRangeStep;
}

void ChartRangeSelector::setRange(const ChartRange* range) {
    if (range == m_range)
        return;
    m_range = range;
    m_move->stop();
    const int ms = animationMs(kAnimationMs);
    if (ms <= 0 || !isVisible()) {
        m_highlightX = targetX(range);
    } else {
        m_move->setDuration(ms);
        m_move->setStartValue(m_highlightX);
        m_move->setEndValue(targetX(range));
        m_move->start();
    }
    restyle();
    update();
}

QPushButton* ChartRangeSelector::button(const ChartRange& range) const {
    const int index = ChartRange::values().indexOf(&range);
    return index < 0 ? nullptr : m_buttons.at(index);
}

void ChartRangeSelector::restyle() {
    const auto& ranges = ChartRange::values();
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setAccessibleDescription(ranges.at(i) == m_range ? QStringLiteral("selected")
                                                                          : QString());
}

bool ChartRangeSelector::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    return QWidget::eventFilter(watched, event);
}

QSize ChartRangeSelector::sizeHint() const {
    return {(int(ChartRange::values().size()) - 1) * kRangeStep + kRangeBox, kRangeBox};
}

void ChartRangeSelector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(themeColor(ColorRole::onSurface), 25));
    painter.drawEllipse(QRectF(m_highlightX, 0, kRangeBox, kRangeBox));
    // The labels are drawn here, in the colours of the theme in force; the buttons only take input.
    const auto& ranges = ChartRange::values();
    for (int i = 0; i < m_buttons.size(); ++i) {
        const bool present = ranges.at(i) == m_range;
        const QRectF box(m_buttons.at(i)->geometry());
        painter.setFont(kitFont(14, present ? QFont::Normal : QFont::Medium));
        painter.setPen(themeColor(present ? ColorRole::onSurface : ColorRole::onSurfaceVariant));
        painter.drawText(box, Qt::AlignCenter, ranges.at(i)->label());
        if (hasKeyboardFocus(m_buttons.at(i))) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(themeColor(ColorRole::primary), 1.5));
            painter.drawEllipse(box.adjusted(1, 1, -1, -1));
            painter.setPen(Qt::NoPen);
        }
    }
}

// ---- PriceChart ----

namespace {
constexpr qreal kTouchSlop = 10;
} // namespace

PriceChart::PriceChart(const QList<PriceData>& points, int height, const PriceChangeDirection& direction,
                       TouchAction onTouch, QWidget* parent)
    : QWidget(parent), m_direction(&direction), m_onTouch(std::move(onTouch)) {
    setObjectName(QStringLiteral("price_chart_key"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_series = new QLineSeries;
    qreal low = 0, high = 0;
    qint64 first = 0, last = 0;
    for (int i = 0; i < points.size(); ++i) {
        const qint64 x = points.at(i).time.toMSecsSinceEpoch();
        const qreal y = points.at(i).price.toString().toDouble();
        m_series->append(qreal(x), y);
        low = i == 0 ? y : std::min(low, y);
        high = i == 0 ? y : std::max(high, y);
        first = i == 0 ? x : first;
        last = x;
    }
    m_chart = new QChart;
    m_chart->addSeries(m_series);
    m_chart->legend()->hide();
    m_chart->setBackgroundVisible(false);
    m_chart->setPlotAreaBackgroundVisible(false);
    m_chart->setMargins(QMargins(0, 0, 0, 0));
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_chart->setBackgroundRoundness(0);
    if (const int ms = animationMs(150); ms > 0) {
        m_chart->setAnimationOptions(QChart::SeriesAnimations);
        m_chart->setAnimationDuration(ms);
        m_chart->setAnimationEasingCurve(QEasingCurve::Linear);
    }
    // The gradient runs across the plot area, known only once the chart is laid out.
    connect(m_chart, &QChart::plotAreaChanged, this, [this] { updatePen(); });
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    // A flat series still gets a band to sit in the middle of.
    const qreal pad = high > low ? (high - low) * 0.02 : std::max(1e-9, std::abs(high) * 0.01 + 1e-9);
    x->setRange(qreal(first), qreal(last > first ? last : first + 1));
    y->setRange(low - pad, high + pad);
    for (QValueAxis* axis : {x, y}) {
        axis->setVisible(false);
        axis->setGridLineVisible(false);
        axis->setLabelsVisible(false);
        axis->setLineVisible(false);
    }
    m_chart->addAxis(x, Qt::AlignBottom);
    m_chart->addAxis(y, Qt::AlignLeft);
    m_series->attachAxis(x);
    m_series->attachAxis(y);

    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(QStringLiteral("background: transparent"));
    m_view->setRubberBand(QChartView::NoRubberBand);
    m_view->setMouseTracking(false);
    m_view->viewport()->installEventFilter(this);
    m_view->setAttribute(Qt::WA_TranslucentBackground);
    m_view->viewport()->setAutoFillBackground(false);

    m_marker = new QWidget(this);
    m_marker->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_marker->installEventFilter(this);
    m_marker->hide();
    setAccessibleName(QStringLiteral("Price chart"));
}

int PriceChart::pointCount() const {
    return int(m_series->count());
}

QPointF PriceChart::positionOf(int index) const {
    const QPointF scene = m_chart->mapToPosition(m_series->at(index), m_series);
    return m_view->mapFromScene(m_chart->mapToScene(scene)) + m_view->pos();
}

void PriceChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
    m_marker->setGeometry(rect());
    updatePen();
}

void PriceChart::updatePen() {
    const QColor color = directionColor(*m_direction);
    const QRectF area = m_chart->plotArea();
    QLinearGradient gradient(area.left(), 0, area.right(), 0);
    gradient.setColorAt(0, withAlpha(color, 25));
    gradient.setColorAt(1, color);
    QPen pen(QBrush(gradient), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    m_series->setPen(pen);
}

bool PriceChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_marker && event->type() == QEvent::Paint) {
        if (!m_touched)
            return true;
        QPainter painter(m_marker);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = directionColor(*m_direction);
        const QPointF at = positionOf(*m_touched);
        QPen dashed(withAlpha(color, 80), 1);
        dashed.setDashPattern({4, 4});
        painter.setPen(dashed);
        painter.drawLine(QPointF(at.x(), 0), QPointF(at.x(), height()));
        painter.setPen(QPen(themeColor(ColorRole::surface), 1.5));
        painter.setBrush(color);
        painter.drawEllipse(at, 4, 4);
        return true;
    }
    if (watched == m_view->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (event->type() == QEvent::MouseMove && !(mouse->buttons() & Qt::LeftButton))
                return false;
            if (!rect().contains(mouse->position().toPoint())) {
                endTouch();
                return true;
            }
            touchAt(mouse->position().toPoint());
            return true;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::Leave:
            endTouch();
            return event->type() == QEvent::MouseButtonRelease;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PriceChart::touchAt(const QPoint& viewPos) {
    std::optional<int> nearest;
    qreal best = kTouchSlop;
    for (int i = 0; i < pointCount(); ++i) {
        const qreal dx = std::abs(positionOf(i).x() - viewPos.x());
        if (dx <= best) {
            best = dx;
            nearest = i;
        }
    }
    m_touched = nearest;
    m_marker->setVisible(bool(nearest));
    m_marker->update();
    if (m_onTouch)
        m_onTouch(nearest, nearest ? qint64(m_series->at(*nearest).x()) : 0);
}

void PriceChart::endTouch() {
    const bool was = m_touched.has_value();
    m_touched.reset();
    m_marker->hide();
    if (m_onTouch && was)
        m_onTouch(std::nullopt, 0);
}

// ---- ChartHeader ----

ChartHeader::ChartHeader(CryptoCurrency::Ptr currency, ChartHeaderOptions options,
                         std::shared_ptr<ChartsBloc> bloc, QWidget* parent)
    : QWidget(parent), m_currency(std::move(currency)), m_options(options), m_bloc(std::move(bloc)),
      m_stack(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("chart_header_key"));
    m_waiting = new kit::BusySpinner(24, ColorRole::primary, this);
    m_waiting->setObjectName(QStringLiteral("chart_header_spinner_key"));
    m_stack->addWidget(m_waiting);

    m_content = new QWidget(this);
    auto* outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(18, 0, 18, 0);
    column->setSpacing(10);
    outer->addLayout(column);
    const Qt::Alignment along = m_options.centred ? Qt::AlignHCenter : Qt::AlignLeft;
    // The icon and the coin header are made for the currency shown; placeholders keep their places.
    m_icon = new QWidget(m_content);
    m_icon->setFixedSize(60, 60);
    m_icon->setVisible(!m_options.compact);
    column->addWidget(m_icon, 0, along);
    m_priceHeader = new ChartViewPriceHeader(m_content);
    column->addWidget(m_priceHeader, 0, along);
    m_lineBox = new QWidget(m_content);
    m_lineBox->setFixedHeight(36);
    auto* line = new QHBoxLayout(m_lineBox);
    line->setContentsMargins(0, 0, 0, 0);
    if (m_options.centred)
        line->addStretch(1);
    QFont mono = kitFont(16, QFont::Medium);
    mono.setFamilies(
        {QStringLiteral("IBM Plex Mono"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    m_date = new ChartText(QString(), mono, ColorRole::onSurfaceVariant, m_lineBox);
    m_date->setObjectName(QStringLiteral("chart_touched_date_key"));
    m_date->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_date->hide();
    line->addWidget(m_date, 0, Qt::AlignVCenter);
    line->addStretch(1);
    column->addWidget(m_lineBox);

    m_chartBox = new QWidget(m_content);
    m_chartBox->setFixedHeight(m_options.chartHeight + 2 * m_options.verticalPadding);
    auto* chartLayout = new QVBoxLayout(m_chartBox);
    chartLayout->setContentsMargins(0, m_options.verticalPadding, 0, m_options.verticalPadding);
    m_chartSpinner = new kit::BusySpinner(24, ColorRole::primary, m_chartBox);
    m_chartSpinner->setObjectName(QStringLiteral("chart_spinner_key"));
    chartLayout->addWidget(m_chartSpinner);
    column->addWidget(m_chartBox);

    outer->addWidget(new Divider(m_content));
    outer->addSpacing(10);
    m_selector = new ChartRangeSelector(
        &ChartRange::thirtyDays(),
        [this](const ChartRange& range) {
            if (!m_bloc->isClosed())
                m_bloc->add(ChartsBloc::RangeChanged{&range});
        },
        m_content);
    outer->addWidget(m_selector, 0, Qt::AlignHCenter);
    m_stack->addWidget(m_content);

    QPointer<ChartHeader> self(this);
    m_subscription = m_bloc->subscribe([self](const ChartsState& state) {
        if (self)
            self->rebuild(state);
    });
    rebuild(m_bloc->state());
}

ChartHeader::~ChartHeader() {
    m_bloc->unsubscribe(m_subscription);
}

bool ChartHeader::showsSpinner() const {
    return m_stack->currentWidget() == m_waiting || (m_chartSpinner->isVisibleTo(this) && !m_chart);
}

CryptoCurrency::Ptr ChartHeader::currencyOf(const ChartsState& state) const {
    return m_currency ? m_currency : state.pinnedCurrency;
}

void ChartHeader::rebuild(const ChartsState& state) {
    m_state = state;
    if (!state.hasData()) {
        m_stack->setCurrentWidget(m_waiting);
        return;
    }
    m_stack->setCurrentWidget(m_content);
    const CryptoCurrency::Ptr currency = currencyOf(state);
    auto* column = static_cast<QVBoxLayout*>(m_content->layout()->itemAt(0)->layout());
    if (currency != m_shownCurrency) {
        m_shownCurrency = currency;
        const Qt::Alignment along = m_options.centred ? Qt::AlignHCenter : Qt::AlignLeft;
        if (!m_options.compact) {
            auto* icon = new CurrencyIcon(currency, 60, m_content);
            icon->setObjectName(QStringLiteral("chart_coin_icon_key"));
            delete column->replaceWidget(m_icon, icon);
            discardWidget(m_icon);
            m_icon = icon;
            column->setAlignment(m_icon, along);
        }
        auto* coin = new ChartViewCoinHeader(currency, m_options.compact, m_content);
        if (m_coinHeader) {
            delete column->replaceWidget(m_coinHeader, coin);
            discardWidget(m_coinHeader);
        } else {
            column->insertWidget(column->indexOf(m_priceHeader), coin);
        }
        m_coinHeader = coin;
        m_touchedPrice.reset();
        m_touchedDate.reset();
    }
    m_selector->setRange(state.range);

    // The chart is made again for each state: its points, range and colour may all have changed.
    if (m_chart) {
        discardWidget(m_chart);
        m_chart = nullptr;
    }
    if (state.isLoaded()) {
        m_chartSpinner->hide();
        QPointer<ChartHeader> self(this);
        m_chart = new PriceChart(
            state.dataFor(currency), m_options.chartHeight, *state.changeDataFor(currency).direction,
            [self](std::optional<int> index, qint64 millis) {
                if (self)
                    self->touched(index, millis);
            },
            m_chartBox);
        m_chartBox->layout()->addWidget(m_chart);
        m_touchedPrice.reset();
        m_touchedDate.reset();
    } else {
        m_chartSpinner->show();
    }
    refreshPriceAndLine();
}

void ChartHeader::refreshPriceAndLine() {
    const ChartsState& state = m_state;
    const CryptoCurrency::Ptr currency = currencyOf(state);
    QString price = QStringLiteral("...");
    if (m_touchedPrice) {
        price = *m_touchedPrice;
    } else if (state.isLoaded()) {
        if (const auto last = state.priceFor(currency))
            price = last->toStringWithPrecision(2, 2);
    }
    m_priceHeader->set(price, state.isLoaded() ? state.fiatTicker() : QString(), m_touchedPrice.has_value());

    auto* line = static_cast<QHBoxLayout*>(m_lineBox->layout());
    if (m_change) {
        discardWidget(m_change);
        m_change = nullptr;
    }
    const bool touching = m_touchedPrice && m_touchedDate;
    m_date->setVisible(state.isLoaded() && touching);
    if (touching)
        m_date->setText(*m_touchedDate);
    if (state.isLoaded() && !touching) {
        m_change = new ChangeDisplay(state.fiatTicker(), state.changeDataFor(currency), m_lineBox);
        line->insertWidget(m_options.centred ? 2 : 1, m_change, 0, Qt::AlignVCenter);
    }
}

void ChartHeader::touched(std::optional<int> index, qint64 millis) {
    if (!index) {
        if (!m_touchedPrice && !m_touchedDate)
            return;
        m_touchedPrice.reset();
        m_touchedDate.reset();
        refreshPriceAndLine();
        return;
    }
    const QList<PriceData> points = m_state.dataFor(currencyOf(m_state));
    std::optional<QString> price;
    if (*index >= 0 && *index < points.size())
        price = priceText(points.at(*index).price);
    const QString date = chartDateText(millis);
    bool changed = false;
    if (price != m_touchedPrice) {
        qvhaptics::haptics().impact(qvhaptics::Impact::selection);
        m_touchedPrice = price;
        changed = true;
    }
    if (date != m_touchedDate) {
        m_touchedDate = date;
        changed = true;
    }
    if (changed)
        refreshPriceAndLine();
}

} // namespace qv::newui
