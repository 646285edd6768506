#pragma once
// The charts page registered by type ("ChartsPage", built from a HomeServices with a new charts store).
// No tab or route opens it yet.

#include "app_core/registry_setup.h"

namespace qv {

AppModule chartsModule();

} // namespace qv
