#pragma once
// Two clip shapes for a child widget: the child's rectangle minus a centred rounded hole (the scan
// overlay), and a rounded track from a start position to the right edge (the slide-to-confirm track).
// The child is clipped with a mask that follows every resize and every change of the values.

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace qv::kit {

// The whole rectangle of `size` minus a rounded rectangle of holeWidth by holeHeight centred in it.
QPainterPath holeClipPath(const QSizeF& size, qreal holeWidth, qreal holeHeight, qreal radius);
// The rounded rectangle from x = start (held between 0 and the width) to the right edge, full height.
QPainterPath trackClipPath(const QSizeF& size, qreal start, qreal radius);

// Lays its one child over its whole area and clips it.
class ClipperBase : public QWidget {
    Q_OBJECT
public:
    QWidget* child() const { return m_child; }
    // The child's visible area now.
    QRegion clipRegion() const { return m_region; }

protected:
    ClipperBase(QWidget* child, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;
    void reclip();
    virtual QRegion region() const = 0;

private:
    QWidget* m_child;
    QRegion m_region;
};

class HoleClipper : public ClipperBase {
    Q_OBJECT
public:
    HoleClipper(QWidget* child, qreal holeWidth, qreal holeHeight, qreal radius, QWidget* parent = nullptr);
    void setHole(qreal holeWidth, qreal holeHeight, qreal radius);

protected:
    QRegion region() const override;

private:
    qreal m_holeWidth;
    qreal m_holeHeight;
    qreal m_radius;
};

class TrackClipper : public ClipperBase {
    Q_OBJECT
public:
    TrackClipper(QWidget* child, qreal start, qreal radius, QWidget* parent = nullptr);
    void setStart(qreal start);
    qreal start() const { return m_start; }

protected:
    QRegion region() const override;

private:
    qreal m_start;
    qreal m_radius;
};

} // namespace qv::kit
