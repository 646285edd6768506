#include "ui/classic/kit/fullscreen_dialog.h"

#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/ui_utils.h"

#include <QKeyEvent>

namespace qv::kit {

FullscreenProgressDialog::FullscreenProgressDialog(QWidget* window)
    : ModalOverlay(window, false), m_spinner(nullptr) {
    setObjectName(QStringLiteral("fullscreen_progress_dialog"));
    setScrim(QColor(0, 0, 0, 138));
    auto* spinner = new BusySpinner(40, ColorRole::onPrimary, this, 4);
    spinner->setColor(Qt::white);
    spinner->setObjectName(QStringLiteral("fullscreen_progress_indicator"));
    spinner->setFixedSize(40, 40);
    m_spinner = spinner;
}

FullscreenProgressDialog* FullscreenProgressDialog::open(QWidget* context) {
    FullscreenProgressDialog* opened = nullptr;
    showPopUp(
        [&opened](QWidget* window) -> QDialog* {
            opened = new FullscreenProgressDialog(window);
            return opened;
        },
        context, false);
    return opened;
}

void FullscreenProgressDialog::close() {
    m_closing = true;
    accept();
}

void FullscreenProgressDialog::done(int result) {
    // Back navigation and Escape end in reject(): refused while Tor is being switched.
    if (m_closing)
        ModalOverlay::done(result);
}

void FullscreenProgressDialog::keyPressEvent(QKeyEvent* event) {
    event->accept();
}

void FullscreenProgressDialog::resizeEvent(QResizeEvent* event) {
    ModalOverlay::resizeEvent(event);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

} // namespace qv::kit
