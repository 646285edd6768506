#pragma once
// What sending registers: the fee priorities' view model.

#include "app_core/registry_setup.h"

namespace qv {

AppModule sendModule();

} // namespace qv
