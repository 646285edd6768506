#pragma once
// The parts of a price chart: the coin and price headers, the change line with its pill, the range
// selector, the line chart itself and the header that puts them together over the charts store.

#include "dashboard/charts_bloc.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QChart;
class QPainter;
class QChartView;
class QLineSeries;
class QStackedLayout;
class QVariantAnimation;
class QPushButton;

namespace qv::kit {
class BusySpinner;
}

namespace qv::newui {

// The price a card shows: above 10,000 without decimals, below 1 as given, otherwise with two
// decimals; a text that is not a number (the "..." placeholder) as given.
QString displayPrice(const QString& priceText);
// A point's local time as "M/d/yyyy HH:mm".
QString chartDateText(qint64 millisSinceEpoch);
// A price with 2 fractional digits (zeros kept) and 2 meaningful decimals.
QString priceText(const Money& price);
// The direction's colour for the theme in force.
QColor directionColor(const PriceChangeDirection& direction);

// The change pill's text ("+ 5.10%"), its size, and the pill drawn into a box.
QString changePillText(const QString& percentage, const PriceChangeDirection& direction);
QSize changePillSize(const QString& text);
void paintChangePill(QPainter& painter, const QRectF& box, const QString& text,
                     const PriceChangeDirection& direction);

// One line (or, wrapping, a few) of text drawn in a theme role, so that it follows a change of theme.
class ChartText : public QWidget {
    Q_OBJECT
public:
    ChartText(const QString& text, QFont font, kit::ColorRole role, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setAlpha(int alpha);
    void setAlignment(Qt::Alignment alignment);
    void setWrap(bool wrap);
    void setColorOverride(std::optional<QColor> color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    kit::ColorRole m_role;
    int m_alpha = 255;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_wrap = false;
    std::optional<QColor> m_override;
};

class ChangePill : public QWidget {
    Q_OBJECT
public:
    ChangePill(QString percentage, const PriceChangeDirection& direction, QWidget* parent = nullptr);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_percentage;
    const PriceChangeDirection* m_direction;
};

class ChangeDisplay : public QWidget {
    Q_OBJECT
public:
    ChangeDisplay(const QString& ticker, const PriceChangeData& change, QWidget* parent = nullptr);
    QString amountText() const { return m_amount->text(); }
    ChangePill* pill() const { return m_pill; }

private:
    ChartText* m_amount;
    ChangePill* m_pill;
};

class ChartViewCoinHeader : public QWidget {
    Q_OBJECT
public:
    ChartViewCoinHeader(const CryptoCurrency::Ptr& currency, bool compact, QWidget* parent = nullptr);

private:
    CryptoCurrency::Ptr m_currency;
};

// The price and its ticker at 36, both scaled down together to fit the width.
class ChartViewPriceHeader : public QWidget {
    Q_OBJECT
public:
    explicit ChartViewPriceHeader(QWidget* parent = nullptr);
    void set(const QString& price, const QString& ticker, bool highlighted);
    const QString& price() const { return m_price; }
    const QString& ticker() const { return m_ticker; }
    bool highlighted() const { return m_highlighted; }
    // The scale the texts are drawn at in the present width (1 when they fit).
    qreal scale() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal naturalWidth() const;
    QString m_price;
    QString m_ticker;
    bool m_highlighted = false;
};

class ChartRangeSelector : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 250;
    static QString keyOf(const ChartRange& range);

    ChartRangeSelector(const ChartRange* range, std::function<void(const ChartRange&)> onChosen,
                       QWidget* parent = nullptr);
    void setRange(const ChartRange* range);
    const ChartRange* range() const { return m_range; }
    QPushButton* button(const ChartRange& range) const;
    // Where the highlight now stands (−60 for a range that is not one of the six).
    qreal highlightX() const { return m_highlightX; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Repaints the labels when a button's focus changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static qreal targetX(const ChartRange* range);
    void restyle();

    const ChartRange* m_range;
    std::function<void(const ChartRange&)> m_onChosen;
    QList<QPushButton*> m_buttons;
    qreal m_highlightX;
    QVariantAnimation* m_move;
};

// A line through the points (time against price) without axes, grid or dots; a press or a drag picks
// the point within 10 pixels and marks it with a dashed line and a dot.
class PriceChart : public QWidget {
    Q_OBJECT
public:
    // The index of the touched point with its time; none once the pointer left the chart.
    using TouchAction = std::function<void(std::optional<int> index, qint64 millis)>;

    PriceChart(const QList<PriceData>& points, int height, const PriceChangeDirection& direction,
               TouchAction onTouch, QWidget* parent = nullptr);
    int pointCount() const;
    std::optional<int> touchedIndex() const { return m_touched; }
    // Where the point lies in this widget.
    QPointF positionOf(int index) const;
    QChartView* view() const { return m_view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void touchAt(const QPoint& viewPos);
    void endTouch();
    void updatePen();

    const PriceChangeDirection* m_direction;
    TouchAction m_onTouch;
    QChartView* m_view;
    QChart* m_chart;
    QLineSeries* m_series;
    QWidget* m_marker;
    std::optional<int> m_touched;
};

struct ChartHeaderOptions {
    int chartHeight = 100;
    int verticalPadding = 22;
    bool centred = false;
    bool compact = true;
};

// The currency's name, price, change and chart over the range selector; rebuilt on every state of the
// store. A null currency follows the state's pinned one.
class ChartHeader : public QWidget {
    Q_OBJECT
public:
    ChartHeader(CryptoCurrency::Ptr currency, ChartHeaderOptions options, std::shared_ptr<ChartsBloc> bloc,
                QWidget* parent = nullptr);
    ~ChartHeader() override;

    const std::optional<QString>& touchedPrice() const { return m_touchedPrice; }
    const std::optional<QString>& touchedDate() const { return m_touchedDate; }
    ChartViewPriceHeader* priceHeader() const { return m_priceHeader; }
    PriceChart* chart() const { return m_chart; }
    ChangeDisplay* changeDisplay() const { return m_change; }
    ChartText* dateLine() const { return m_date; }
    ChartRangeSelector* rangeSelector() const { return m_selector; }
    bool showsSpinner() const;

    // What the chart's touch action does.
    void touched(std::optional<int> index, qint64 millis);

private:
    void rebuild(const ChartsState& state);
    void refreshPriceAndLine();
    CryptoCurrency::Ptr currencyOf(const ChartsState& state) const;

    CryptoCurrency::Ptr m_currency;
    ChartHeaderOptions m_options;
    std::shared_ptr<ChartsBloc> m_bloc;
    int m_subscription = 0;
    ChartsState m_state;
    std::optional<QString> m_touchedPrice;
    std::optional<QString> m_touchedDate;

    QStackedLayout* m_stack;
    kit::BusySpinner* m_waiting;
    QWidget* m_content;
    QWidget* m_icon = nullptr;
    ChartViewCoinHeader* m_coinHeader = nullptr;
    ChartViewPriceHeader* m_priceHeader;
    QWidget* m_lineBox;
    ChartText* m_date;
    ChangeDisplay* m_change = nullptr;
    QWidget* m_chartBox;
    kit::BusySpinner* m_chartSpinner;
    PriceChart* m_chart = nullptr;
    ChartRangeSelector* m_selector;
    CryptoCurrency::Ptr m_shownCurrency;
};

} // namespace qv::newui
