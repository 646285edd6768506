#include "ui/classic/corvane/kvn_candlestick_painter.h"

#include <QPainter>

#include <algorithm>

namespace qv {

double KvnCandlestickPainter::bodyWidth(double width, int count) {
    return std::min(12.0, width / count * 0.65);
}

void KvnCandlestickPainter::paint(QPainter& painter, const QSizeF& size) const {
    const double w = size.width();
    const double h = size.height();
    if (points.isEmpty() || w <= 0 || h <= 0 || !(maxY > minY))
        return;
    painter.save();
    QPen pen(gridColor, 1);
    painter.setPen(pen);
    for (int i = 0; i <= 4; ++i)
        painter.drawLine(QPointF(0, h * i / 4), QPointF(w, h * i / 4));
    const int n = int(points.size());
    const double slot = w / n;
    const double body = bodyWidth(w, n);
    const auto y = [&](double p) { return h * (1 - (p - minY) / (maxY - minY)); };
    for (int i = 0; i < n; ++i) {
        const KvnPricePoint& c = points[i];
        const QColor color = c.close >= c.open ? upColor : downColor;
        const double x = slot * (i + 0.5);
        painter.setPen(QPen(color, 1));
        painter.drawLine(QPointF(x, y(c.high)), QPointF(x, y(c.low)));
        const double top = std::min(y(c.open), y(c.close));
        const double height = std::max(1.0, std::abs(y(c.open) - y(c.close)));
        painter.fillRect(QRectF(x - body / 2, top, body, height), color);
    }
    if (selected && *selected >= 0 && *selected < n) {
        QColor line = upColor;
        line.setAlpha(90);
        painter.setPen(QPen(line, 1));
        const double x = slot * (*selected + 0.5);
        painter.drawLine(QPointF(x, 0), QPointF(x, h));
    }
    painter.restore();
}

bool KvnCandlestickPainter::shouldRepaint(const KvnCandlestickPainter& previous) const {
    return points != previous.points || minY != previous.minY || maxY != previous.maxY ||
           upColor != previous.upColor || gridColor != previous.gridColor || selected != previous.selected;
}

KvnChartBounds kvnChartBounds(const QList<KvnPricePoint>& points, bool candles) {
    if (points.isEmpty())
        return {};
    double low = candles ? points.front().low : points.front().close;
    double high = candles ? points.front().high : points.front().close;
    for (const KvnPricePoint& p : points) {
        low = std::min(low, candles ? p.low : p.close);
        high = std::max(high, candles ? p.high : p.close);
    }
    const double pad = std::max((high - low) * 0.12, high * 0.01);
    return {std::max(0.0, low - pad), high + pad};
}

} // namespace qv
