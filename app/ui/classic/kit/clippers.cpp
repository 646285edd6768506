#include "ui/classic/kit/clippers.h"

#include <QRegion>

#include <algorithm>

namespace qv::kit {

namespace {

QPainterPath centredHole(const QSizeF& size, qreal holeWidth, qreal holeHeight, qreal radius) {
    QPainterPath hole;
    hole.addRoundedRect(
        QRectF((size.width() - holeWidth) / 2, (size.height() - holeHeight) / 2, holeWidth, holeHeight),
        radius, radius);
    return hole;
}

QRegion regionOf(const QPainterPath& path) {
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

} // namespace

QPainterPath holeClipPath(const QSizeF& size, qreal holeWidth, qreal holeHeight, qreal radius) {
    QPainterPath whole;
    whole.addRect(QRectF(QPointF(0, 0), size));
    return whole.subtracted(centredHole(size, holeWidth, holeHeight, radius));
}

QPainterPath trackClipPath(const QSizeF& size, qreal start, qreal radius) {
    const qreal left = std::clamp<qreal>(start, 0, size.width());
    QPainterPath track;
    if (left < size.width())
        track.addRoundedRect(QRectF(left, 0, size.width() - left, size.height()), radius, radius);
    return track;
}

ClipperBase::ClipperBase(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child) {
    m_child->setParent(this);
}

void ClipperBase::resizeEvent(QResizeEvent*) {
    m_child->setGeometry(rect());
    reclip();
}

void ClipperBase::reclip() {
    m_region = region();
    // An empty mask would mean "no mask": a child clipped to nothing is hidden instead.
    m_child->setVisible(!m_region.isEmpty());
    if (!m_region.isEmpty())
        m_child->setMask(m_region);
}

HoleClipper::HoleClipper(QWidget* child, qreal holeWidth, qreal holeHeight, qreal radius, QWidget* parent)
    : ClipperBase(child, parent), m_holeWidth(holeWidth), m_holeHeight(holeHeight), m_radius(radius) {
    setObjectName(QStringLiteral("hole_clipper"));
}

void HoleClipper::setHole(qreal holeWidth, qreal holeHeight, qreal radius) {
    m_holeWidth = holeWidth;
    m_holeHeight = holeHeight;
    m_radius = radius;
    reclip();
}

QRegion HoleClipper::region() const {
    return QRegion(rect()).subtracted(
        regionOf(centredHole(QSizeF(size()), m_holeWidth, m_holeHeight, m_radius)));
}

TrackClipper::TrackClipper(QWidget* child, qreal start, qreal radius, QWidget* parent)
    : ClipperBase(child, parent), m_start(start), m_radius(radius) {
    setObjectName(QStringLiteral("track_clipper"));
}

void TrackClipper::setStart(qreal start) {
    m_start = start;
    reclip();
}

QRegion TrackClipper::region() const {
    return regionOf(trackClipPath(QSizeF(size()), m_start, m_radius));
}

} // namespace qv::kit
