#pragma once
// Loads the application library by file name and starts it in the main window.

#include "channels/messenger.h"

#include <QString>

class QMainWindow;

namespace qv::shell {

// The library file next to the program ("libApp.so" on Linux).
QString defaultAppLibraryPath();

// Loads App from `path`, resolves its entry point and calls it. On failure returns false and sets
// `error` to a text fit for the user.
bool startApp(const QString& path, channels::BinaryMessenger* messenger, QMainWindow* window, QString* error);

} // namespace qv::shell
