#pragma once
// The market tab's chart panel: the candles of the selected range as a line of closes (on Qt Charts) or
// as painted candles, the change over the window, the range and style pickers, the load and failure
// states and the span shown. It holds no data: the page passes candles and flags and hears range picks
// and retries.

#include "corvane/market/kvn_market_types.h"
#include "ui/classic/auth/corvane_colors.h"
#include "ui/classic/corvane/kvn_candlestick_painter.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;

namespace qv {

enum class KvnChartStyle { line, candles };

struct KvnPriceChartInputs {
    std::optional<QList<KvnPricePoint>> points;
    KvnChartRange range = KvnChartRange::day;
    bool loading = false;
    bool disabled = false;
    bool failed = false;
    bool russian = false;

    bool operator==(const KvnPriceChartInputs&) const = default;
};

class KvnCandleView;
class KvnLineView;

class KvnPriceChart : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    KvnPriceChart(std::function<void(KvnChartRange)> onRangeChanged, std::function<void()> onRetry,
                  QWidget* parent = nullptr, Clock clock = {});

    void setInputs(const KvnPriceChartInputs& inputs);
    const KvnPriceChartInputs& inputs() const { return m_inputs; }
    KvnChartStyle style() const { return m_style; }
    void setStyle(KvnChartStyle style);
    std::optional<int> selected() const { return m_selected; }
    void select(std::optional<int> index);
    // What the candle view draws now.
    const KvnCandlestickPainter& painter() const { return m_painter; }

    // Day/month/year in local time, with hours and minutes for ranges of up to 29 days.
    static QString stamp(const QDateTime& time, KvnChartRange range);
    // Percent from the first open to the last close; none with fewer than two candles.
    static std::optional<double> change(const QList<KvnPricePoint>& points);
    static QString changeText(std::optional<double> change);
    // The candles do not reach back to the window's start (one interval of slack).
    static bool partial(const QList<KvnPricePoint>& points, KvnChartRange range, const QDateTime& nowUtc);
    static QColor downColor() { return QColor::fromRgba(0xFFFF8A96); }
    // Index of the candle under x in a view `width` wide, clamped to the list.
    static int candleAt(double x, double width, int count);

private:
    void render();
    QString text(const char* english, const char* russian) const;
    bool hasChart() const;

    std::function<void(KvnChartRange)> m_onRangeChanged;
    std::function<void()> m_onRetry;
    Clock m_clock;
    CorvaneColors m_colors;
    KvnPriceChartInputs m_inputs;
    bool m_built = false;
    KvnChartStyle m_style = KvnChartStyle::line;
    std::optional<int> m_selected;
    KvnCandlestickPainter m_painter;

    QComboBox* m_rangePicker;
    QComboBox* m_stylePicker;
    QLabel* m_change;
    QProgressBar* m_progress;
    QPushButton* m_failedRetry;
    QStackedLayout* m_area;
    QLabel* m_message;
    QWidget* m_spinner;
    QWidget* m_empty;
    QLabel* m_emptyText;
    QPushButton* m_emptyRetry;
    KvnLineView* m_line;
    QWidget* m_candles;
    QLabel* m_ohlc;
    KvnCandleView* m_candleView;
    QLabel* m_partial;
    QLabel* m_firstStamp;
    QLabel* m_lastStamp;
    QLabel* m_source;
};

} // namespace qv
