#pragma once
// The entry points of App, which the shell resolves by name after loading the library.

#include "channels/messenger.h"
#include "channels/texture_registry.h"

class QMainWindow;

// Names of the exported symbols, for the shell's loader.
#define QV_APP_ENTRY_SYMBOL "qvAppMain"
#define QV_APP_BACKGROUND_SYNC_SYMBOL "qvAppBackgroundSync"
#define QV_APP_ERROR_SYMBOL "qvAppOnError"

extern "C" {
// Starts the application inside the shell's main window, talking to the shell only through the
// messenger and reading plug-in frames from the texture registry. Returns 0 once the first page is
// shown.
using QvAppMainFunction = int (*)(qv::channels::BinaryMessenger* messenger,
                                  qv::channels::TextureRegistry* textures, QMainWindow* window);
Q_DECL_EXPORT int qvAppMain(qv::channels::BinaryMessenger* messenger, qv::channels::TextureRegistry* textures,
                            QMainWindow* window);

// Starts one background sync without a window. Returns 0 once it has started; when the run ends it
// ends the event loop with 0 (synchronised, stopped on request, or another sync was alive) or 1 (it
// failed). A termination signal asks the run to stop where nothing is half written.
using QvAppBackgroundSyncFunction = int (*)(qv::channels::BinaryMessenger* messenger);
Q_DECL_EXPORT int qvAppBackgroundSync(qv::channels::BinaryMessenger* messenger);

// Hands an error that escaped an event's dispatch to the application's error sink; `context` says
// where it was caught. Never throws.
using QvAppErrorFunction = void (*)(const char* error, const char* context);
Q_DECL_EXPORT void qvAppOnError(const char* error, const char* context);
}
