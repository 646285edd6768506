#pragma once
// What every classic page gets on the desktop without asking: a focus frame drawn inside the focused
// control's own shape, Tab in reading order, Return/Enter for the focused button or the page's default
// action, and Escape or Alt+Left for the page's back action.

#include "ui/classic/kit/theme_definitions.h"

#include <QList>
#include <QObject>
#include <QWidget>

class QAbstractButton;

namespace qv::kit {

// The outline the focus frame follows: a rounded rectangle of the radius, or the control's inscribed
// circle.
struct FocusFrameShape {
    qreal radius = 8;
    bool circle = false;
};

// Makes the control one of the kit's: it takes the focus from the keyboard only (a click does not move
// it), shows the focus frame inside its shape in the ink of its background role while the keyboard put
// the focus there, and repaints when the pointer enters or leaves it.
void setFocusFrame(QWidget* control, ColorRole background, FocusFrameShape shape = {});
// The same for a control drawn in colours of its own: the frame in `frameColor`.
void setFocusFrame(QWidget* control, const QColor& frameColor, FocusFrameShape shape = {});
// For a control that draws its own focus ring: marks it while the keyboard gave it the focus, as the
// kit's controls are, without a frame of the kit's.
void trackKeyboardFocus(QWidget* control);
// Whether the control has the focus and, for the kit's controls and the tracked ones, got it from the
// keyboard (it shows the focus frame); a control focused by a click or by the window's activation has
// not.
bool hasKeyboardFocus(const QWidget* control);
// Whether the pointer is over the control, as the kit's controls paint their hovered state.
bool isHovered(const QWidget* control);
// The control's state for painting: pressed while held down, hovered under the pointer.
Interaction interactionOf(const QAbstractButton* control);

// The controls under root that Tab reaches, in reading order: rows from top to bottom, each row from
// left to right (a control that starts above the middle of a row's first control shares its row); a
// control that holds others comes just before them, except a scroll area, which is no stop of its own
// once it holds controls.
QList<QWidget*> visualFocusOrder(const QWidget* root);

// Installed on a top-level window: keys that no control took reach it here.
// - Return/Enter presses the button that has the keyboard focus, or else the default button of the page
//   on top.
// - Escape and Alt+Left run the back action of the page on top: its back button when it shows one,
//   else a back request to its navigator, which a route that refuses back ignores.
// - Tab with nothing focused starts at the first control of the page on top.
class DesktopKeys : public QObject {
    Q_OBJECT
public:
    // Owned by the window.
    static DesktopKeys* install(QWidget* window);

    // The page that is on top in the window: that of the focused control, else the shown page of the
    // innermost navigator.
    static QWidget* currentPage(QWidget* window);
    // Runs the back action of the page on top; false when there is none or the page refused.
    static bool goBack(QWidget* window);
    // Presses the focused button or the page's default button; false when there is neither.
    static bool activate(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DesktopKeys(QWidget* window);
    QWidget* m_window;
};

} // namespace qv::kit
