#include "app_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace qv::shell {

namespace {

// Never unloaded: App lives as long as the process.
QFunctionPointer resolveEntry(const QString& path, const char* symbol, QString* error) {
    QLibrary library(path);
    if (!library.load()) {
        *error = QStringLiteral("Cannot load the application library: ") + library.errorString();
        return nullptr;
    }
    const QFunctionPointer entry = library.resolve(symbol);
    if (entry == nullptr)
        *error = QStringLiteral("The application library has no entry point: ") + library.errorString();
    return entry;
}

bool started(int status, QString* error) {
    if (status != 0) {
        *error = QStringLiteral("The application failed to start (status %1)").arg(status);
        return false;
    }
    return true;
}

} // namespace

QString defaultAppLibraryPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libApp.so"));
}

bool startApp(const QString& path, channels::BinaryMessenger* messenger, channels::TextureRegistry* textures,
              QMainWindow* window, QString* error) {
    const auto entry = reinterpret_cast<QvAppMainFunction>(resolveEntry(path, QV_APP_ENTRY_SYMBOL, error));
    return entry != nullptr && started(entry(messenger, textures, window), error);
}

bool startBackgroundSync(const QString& path, channels::BinaryMessenger* messenger, QString* error) {
    const auto entry = reinterpret_cast<QvAppBackgroundSyncFunction>(
        resolveEntry(path, QV_APP_BACKGROUND_SYNC_SYMBOL, error));
    return entry != nullptr && started(entry(messenger), error);
}

QvAppErrorFunction appErrorSink(const QString& path) {
    QString ignored;
    return reinterpret_cast<QvAppErrorFunction>(resolveEntry(path, QV_APP_ERROR_SYMBOL, &ignored));
}

} // namespace qv::shell
