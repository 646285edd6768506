#pragma once
// What the program's windowless background sync runs. Its own file, so that a test build of App can
// link another.

#include "app_core/background_sync.h"

#include <memory>

namespace qv {

std::shared_ptr<BackgroundSyncRunner> backgroundSyncRunner();

} // namespace qv
