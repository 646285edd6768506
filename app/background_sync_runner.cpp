#include "background_sync_runner.h"

namespace qv {

std::shared_ptr<BackgroundSyncRunner> backgroundSyncRunner() {
    return std::make_shared<NoEngineBackgroundSyncRunner>();
}

} // namespace qv
