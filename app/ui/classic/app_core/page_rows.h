#pragma once
// The registry rows of this module: pages and the view models that need a page's types. They are handed
// to the set-up before its first run, in place of the rows' waiting entries.

#include "app_core/registry_setup.h"

namespace qv {

// Called once, before the first set-up of `setup`.
void provideClassicPageRows(RegistrySetup& setup);

} // namespace qv
