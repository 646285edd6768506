#include "ui/new/kit/keyboard_hide_overlay.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qv::newui {

KeyboardHideOverlay::KeyboardHideOverlay(QWidget* child, bool unfocusOnTap, QWidget* parent)
    : QWidget(parent), m_child(child), m_unfocusOnTap(unfocusOnTap) {
    setObjectName(QStringLiteral("keyboard_hide_overlay"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_child)
        layout->addWidget(m_child);
}

void KeyboardHideOverlay::mousePressEvent(QMouseEvent* event) {
    // Presses that a control took never arrive here: they stop at that control.
    if (m_unfocusOnTap) {
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

} // namespace qv::newui
