#pragma once
// Small drawing pieces the home's painted rows share.

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace qv::newui {

// An asset picture (SVG or raster, by the path's ending) fitted into the box, in its own colours; a
// path that names no asset draws nothing and says so.
bool paintAssetImage(QPainter& painter, const QString& assetPath, const QRectF& box);
// A forward chevron centred in the box.
void paintChevron(QPainter& painter, const QRectF& box, const QColor& color);

} // namespace qv::newui
