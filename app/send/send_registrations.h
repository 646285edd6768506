#pragma once
// What sending registers: the fee priorities' view model, and the universal pay service with the wallet
// switch under it (a new one for each send page).

#include "app_core/registry_setup.h"

namespace qv {

AppModule sendModule();

} // namespace qv
