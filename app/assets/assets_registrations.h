#pragma once
// What the assets module registers: the fiat conversion service, also as the application's price source.

#include "app_core/registry_setup.h"

namespace qv {

AppModule assetsModule();

} // namespace qv
