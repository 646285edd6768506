#pragma once
// The one entry point of App, which the shell resolves by name after loading the library.

#include "channels/messenger.h"

class QMainWindow;

// Name of the exported symbol, for the shell's loader.
#define QV_APP_ENTRY_SYMBOL "qvAppMain"

extern "C" {
// Starts the application inside the shell's main window, talking to the shell only through the
// messenger. Returns 0 once the first page is shown.
using QvAppMainFunction = int (*)(qv::channels::BinaryMessenger* messenger, QMainWindow* window);
Q_DECL_EXPORT int qvAppMain(qv::channels::BinaryMessenger* messenger, QMainWindow* window);
}
