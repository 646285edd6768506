#include "app_loader.h"
#include "main_app_window.h"
#include "native_utils_channel.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane Wallet"));
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    // The program ends when its last window closes (QApplication's default, kept on purpose).
    QApplication::setQuitOnLastWindowClosed(true);

    qv::channels::LocalMessenger messenger;
    qv::shell::MainAppWindow window;
    // Plug-ins are registered here, before the shell's own channel, as their facilities land.
    const auto nativeUtils = qv::shell::registerNativeUtils(&messenger, &window);

    QString error;
    if (!qv::shell::startApp(qv::shell::defaultAppLibraryPath(), &messenger, &window, &error)) {
        QMessageBox::critical(nullptr, QStringLiteral("Corvane Wallet"), error);
        return 1;
    }
    window.show();
    return QApplication::exec();
}
