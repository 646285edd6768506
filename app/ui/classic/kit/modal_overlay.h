#pragma once
// A frameless modal layer over the whole window that hosts one panel (an alert's card, a bottom sheet);
// a press on the backdrop outside the panel closes it when the overlay is barrier-dismissible. It is a
// layer of the window's presentation stack, not a window of its own.

#include "ui/classic/routing/presentation_stack.h"

#include <QColor>
#include <QImage>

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

    // Paints a blurred picture of what lies behind the overlay under the overlay's own painting. The
    // picture is taken when the overlay is shown or resized: the overlay is modal, so nothing behind it
    // changes in between.
    void setBackdropBlur(bool on);
    bool backdropBlur() const { return m_blurBackdrop; }
    // The blur's standard deviation, in the overlay's own pixels.
    static constexpr qreal backdropBlurSigma = 3.0;
    // A Gaussian blur of `image` with `sigma` device pixels in both directions; edges repeat their
    // outermost pixels so the picture does not darken at the window's border.
    static QImage gaussianBlur(const QImage& image, qreal sigma);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The covered window without this overlay and without what is stacked above it, blurred.
    QImage takeBackdrop() const;

    bool m_barrierDismissible;
    QWidget* m_panel = nullptr;
    QColor m_scrim;
    bool m_blurBackdrop = false;
    QImage m_backdrop;
};

} // namespace qv::kit
