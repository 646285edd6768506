#pragma once
// Paints one history row (a date header or a tile card with its divider) into a rectangle, and the
// images of the home parts: asset icons from the resources (cached per path and size), with the
// two-letter circle for an icon that has no image.

#include "ui/new/home/assets_history/history_rows.h"

#include <QPainter>
#include <QRect>

namespace qv::newui {

constexpr int kHistoryTileHeight = 60; // 12 of padding around the 36 leading box
constexpr int kHistoryHorizontalPadding = 16;

// The height of a row from its kind and join alone, so a list can lay out without building rows.
int historyRowHeight(bool header, bool firstRow, bool showDivider);
inline int historyRowHeight(const HistoryRowView& view) {
    return historyRowHeight(view.kind == HistoryRowKind::header, view.firstRow, view.join.showDivider);
}
// Paints the row inside `rect` (the list's full width; the card keeps its side padding).
void paintHistoryRow(QPainter& painter, const QRect& rect, const HistoryRowView& view);

// An image of the resources at `path` (an SVG or a bitmap) fitted into `box`; false when there is none.
bool paintAssetImage(QPainter& painter, const QString& path, const QRectF& box, qreal opacity = 1);
// The image, or a circle in the primary colour with `letters` in the on-primary colour.
void paintIconOrLetters(QPainter& painter, const QString& path, const QString& letters, const QRectF& box,
                        qreal letterSize, qreal opacity = 1);

// Takes a replaced widget out of its parent at once and deletes it once the event that replaced it is
// over (it may be the widget whose signal is running).
void discardWidget(QWidget* widget);

} // namespace qv::newui
