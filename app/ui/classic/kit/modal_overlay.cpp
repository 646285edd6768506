#include "ui/classic/kit/modal_overlay.h"

#include "ui/classic/kit/theme_provider.h"

#include <QMouseEvent>
#include <QPainter>

namespace qv::kit {

ModalOverlay::ModalOverlay(QWidget* parent, bool barrierDismissible)
    : PresentedLayer(parent), m_barrierDismissible(barrierDismissible) {
    setModal(true);
    coverParent();
}

void ModalOverlay::coverParent() {
    if (QWidget* w = parentWidget())
        setGeometry(isWindow() ? QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) : w->rect());
}

void ModalOverlay::showEvent(QShowEvent* event) {
    coverParent();
    PresentedLayer::showEvent(event);
}

void ModalOverlay::setScrim(const QColor& colour) {
    m_scrim = colour;
    update();
}

void ModalOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor scrim = m_scrim;
    if (!scrim.isValid()) {
        scrim = ThemeX::color(ColorRole::onSurface);
        scrim.setAlpha(25);
    }
    p.fillRect(rect(), scrim);
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
    const bool onPanel = m_panel && m_panel->geometry().contains(event->position().toPoint());
    if (!onPanel && m_barrierDismissible)
        reject();
    event->accept();
}

} // namespace qv::kit
