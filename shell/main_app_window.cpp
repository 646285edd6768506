#include "main_app_window.h"

#include <QShortcut>

namespace qv::shell {

MainAppWindow::MainAppWindow() {
    setObjectName(QStringLiteral("main_window"));
    setWindowTitle(QStringLiteral("Corvane Wallet"));
    resize(500, 700);
    // Closing, rather than quitting outright, lets the application keep the window's place first.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this, this, &QWidget::close);
    quit->setObjectName(QStringLiteral("quit_shortcut"));
    quit->setContext(Qt::ApplicationShortcut);
}

} // namespace qv::shell
