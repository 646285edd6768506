#pragma once
// The product's pages as the rest of the application finds them by type name: "CorvaneEntry" (the
// entry card; argument: the dashboard's view model) and "KvnSwapPage" (argument: the visit).

#include "app_core/registry_setup.h"

namespace qv {

class ServiceRegistry;

void registerCorvanePages(ServiceRegistry& registry);
AppModule corvaneModule();

} // namespace qv
