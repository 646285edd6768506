#pragma once
// Loads the application library by file name and starts it in the main window, or, for a background
// sync, without one.

#include "app_main.h"
#include "channels/messenger.h"

#include <QString>

class QMainWindow;

namespace qv::shell {

// The library file next to the program ("libApp.so" on Linux).
QString defaultAppLibraryPath();

// Loads App from `path`, resolves its entry point and calls it. On failure returns false and sets
// `error` to a text fit for the user.
bool startApp(const QString& path, channels::BinaryMessenger* messenger, channels::TextureRegistry* textures,
              QMainWindow* window, QString* error);

// The same for the windowless background sync; the event loop's exit code is the run's outcome.
bool startBackgroundSync(const QString& path, channels::BinaryMessenger* messenger, QString* error);

// App's error entry, or none when App cannot be loaded or has none.
QvAppErrorFunction appErrorSink(const QString& path);

} // namespace qv::shell
