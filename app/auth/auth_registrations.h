#pragma once
// What the authentication module registers, and the start-up duties it takes on: finishing a wipe that
// a killed process left half done, and removing authentication data an earlier install left behind.

#include "app_core/registry_setup.h"

namespace qv {

// The wallet-unlock, PIN, PIN set-up and start-Tor view models, the PIN service and its reset, the
// two-factor set-up and the security settings.
AppModule authModule();

} // namespace qv
