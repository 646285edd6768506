#include "app_loader.h"

#include "app_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace qv::shell {

QString defaultAppLibraryPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libApp.so"));
}

bool startApp(const QString& path, channels::BinaryMessenger* messenger, QMainWindow* window,
              QString* error) {
    // Never unloaded: App lives as long as the process.
    QLibrary library(path);
    if (!library.load()) {
        *error = QStringLiteral("Cannot load the application library: ") + library.errorString();
        return false;
    }
    const auto entry = reinterpret_cast<QvAppMainFunction>(library.resolve(QV_APP_ENTRY_SYMBOL));
    if (entry == nullptr) {
        *error = QStringLiteral("The application library has no entry point: ") + library.errorString();
        return false;
    }
    const int status = entry(messenger, window);
    if (status != 0) {
        *error = QStringLiteral("The application failed to start (status %1)").arg(status);
        return false;
    }
    return true;
}

} // namespace qv::shell
