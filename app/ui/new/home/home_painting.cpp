#include "ui/new/home/home_painting.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QSvgRenderer>

#include <algorithm>

namespace qv::newui {

bool paintAssetImage(QPainter& painter, const QString& assetPath, const QRectF& box) {
    if (assetPath.isEmpty() || box.isEmpty())
        return false;
    const QString resource = QStringLiteral(":/") + assetPath;
    if (assetPath.toLower().endsWith(QStringLiteral(".svg"))) {
        QSvgRenderer renderer(resource);
        if (!renderer.isValid())
            return false;
        QSizeF size = renderer.defaultSize();
        size.scale(box.size(), Qt::KeepAspectRatio);
        renderer.render(&painter, QRectF(box.center() - QPointF(size.width(), size.height()) / 2, size));
        return true;
    }
    const QPixmap pixmap(resource);
    if (pixmap.isNull())
        return false;
    QSizeF size = pixmap.size();
    size.scale(box.size(), Qt::KeepAspectRatio);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(box.center() - QPointF(size.width(), size.height()) / 2, size), pixmap,
                       QRectF(pixmap.rect()));
    painter.restore();
    return true;
}

void paintChevron(QPainter& painter, const QRectF& box, const QColor& color) {
    const qreal s = box.width() * 0.22;
    const QPointF m = box.center() + QPointF(s * 0.3, 0);
    painter.save();
    painter.setPen(QPen(color, std::max(1.5, box.width() / 11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygonF{m + QPointF(-s, -2 * s), m, m + QPointF(-s, 2 * s)});
    painter.restore();
}

} // namespace qv::newui
