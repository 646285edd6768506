#pragma once
// A resizable scroll area whose vertical bar lies over the content's edge, shown while there is
// something to scroll: the content always has the area's whole width.
//
// A content that is taller at a greater width (cards and buttons scaling with it, a row that pins its
// height to its last width) can be just over the room at the full width and just under it beside a
// bar. A bar that takes room as needed then flips on and off, and the stock area's update, resizing the
// content before it shows or hides the bar, calls itself again from the content's resize until the
// stack runs out. Here the width never depends on the bar; the area's own bar, hidden, keeps the
// position that the wheel, the keys and the shown bar move.

#include <QScrollArea>

class QScrollBar;

namespace qv::newui {

class SteadyScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit SteadyScrollArea(QWidget* parent = nullptr);

    // The bar the user sees and drags.
    QScrollBar* shownBar() const { return m_bar; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeBar();

    QScrollBar* m_bar;
};

} // namespace qv::newui
