#pragma once
// A frameless modal layer over the whole window that hosts one panel (an alert's card, a bottom sheet);
// a press on the backdrop outside the panel closes it when the overlay is barrier-dismissible. It is a
// layer of the window's presentation stack, not a window of its own.

#include "ui/classic/routing/presentation_stack.h"

#include <QColor>

namespace qv::kit {

class ModalOverlay : public PresentedLayer {
    Q_OBJECT
public:
    // parent is the window the overlay covers, or a widget of the page it is opened over.
    explicit ModalOverlay(QWidget* parent, bool barrierDismissible = true);

    void setBarrierDismissible(bool on) { m_barrierDismissible = on; }
    bool barrierDismissible() const { return m_barrierDismissible; }
    // The panel whose own area never closes the overlay.
    void setPanel(QWidget* panel) { m_panel = panel; }
    QWidget* panel() const { return m_panel; }

    // Follows the covered window's size.
    void coverParent();

    // The colour laid over the covered window; invalid keeps the theme's light veil.
    void setScrim(const QColor& colour);
    QColor scrim() const { return m_scrim; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_barrierDismissible;
    QWidget* m_panel = nullptr;
    QColor m_scrim;
};

} // namespace qv::kit
