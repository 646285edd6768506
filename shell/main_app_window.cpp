#include "main_app_window.h"

namespace qv::shell {

MainAppWindow::MainAppWindow() {
    setObjectName(QStringLiteral("main_window"));
    setWindowTitle(QStringLiteral("Corvane Wallet"));
    resize(500, 700);
}

} // namespace qv::shell
