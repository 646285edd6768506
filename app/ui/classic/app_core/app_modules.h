#pragma once
// The modules of the windowed application above app_core, in their fixed order: the services first,
// then the pages, whose view models and pages the services are looked up by.

#include "app_core/registry_setup.h"

#include <vector>

namespace qv {

std::vector<AppModule> windowModules();

} // namespace qv
