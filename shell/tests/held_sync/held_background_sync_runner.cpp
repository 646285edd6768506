// The background sync of the program tests' own build of App: it stays open for
// QV_BACKGROUND_SYNC_HOLD_MS, or until it is asked to stop, so that a test sees a starting window stop it.
#include "background_sync_runner.h"

#include <QtGlobal>

#include <chrono>

namespace qv {

std::shared_ptr<BackgroundSyncRunner> backgroundSyncRunner() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QV_BACKGROUND_SYNC_HOLD_MS", &ok);
    return std::make_shared<NoEngineBackgroundSyncRunner>(std::chrono::milliseconds(ok && ms > 0 ? ms : 0));
}

} // namespace qv
