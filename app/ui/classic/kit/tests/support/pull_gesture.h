#pragma once
// Real wheel events on a scroll area's viewport, as a touchpad or a mouse wheel sends them.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QWheelEvent>

namespace qv::test {

// One wheel step of `points` (positive scrolls up); `pixels` false sends it as a mouse wheel's angle.
inline void wheelOn(QAbstractScrollArea* area, int points, bool pixels = true) {
    const QPoint at(area->viewport()->width() / 2, area->viewport()->height() / 2);
    QWheelEvent event(at, area->viewport()->mapToGlobal(at), pixels ? QPoint(0, points) : QPoint(),
                      QPoint(0, points * 2), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &event);
}

// The desktop's pull to refresh: two upward steps of 80 points.
inline void pullDown(QAbstractScrollArea* area) {
    wheelOn(area, 80);
    wheelOn(area, 80);
}

} // namespace qv::test
