#pragma once
// The developer view models, each a factory of the registry: every request builds a new one.

#include "app_core/registry_setup.h"

namespace qv {

AppModule devModule();

} // namespace qv
