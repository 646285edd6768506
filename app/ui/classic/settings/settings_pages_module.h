#pragma once
// What the settings screens register: the node editor's view model, made per lookup.

#include "app_core/registry_setup.h"

namespace qv {

AppModule settingsPagesModule();

} // namespace qv
