#pragma once
// The drawing of the market chart's candle view: the grid, one wick and body per candle, and the line
// through the selected candle.

#include "corvane/market/kvn_market_types.h"

#include <QColor>
#include <QList>
#include <QSizeF>

#include <optional>

class QPainter;

namespace qv {

struct KvnCandlestickPainter {
    QList<KvnPricePoint> points;
    double minY = 0;
    double maxY = 0;
    QColor upColor;
    QColor downColor = QColor::fromRgba(0xFFFF8A96);
    QColor gridColor;
    std::optional<int> selected;

    // Body width: at most 12, else 65 % of a candle's slot.
    static double bodyWidth(double width, int count);
    void paint(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const KvnCandlestickPainter& previous) const;
};

// The price bounds of a view over the candles: closes for the line, lows and highs for candles, with a
// margin of 12 % of the span and at least 1 % of the top, never below 0.
struct KvnChartBounds {
    double minY = 0;
    double maxY = 0;
};
KvnChartBounds kvnChartBounds(const QList<KvnPricePoint>& points, bool candles);

} // namespace qv
