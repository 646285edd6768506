#pragma once
// Registers what the home's assets and history parts offer the rest of the application: the way out of
// the parts (the registry's pages, the route table, the browser) and the transaction sheet's factory.

#include "app_core/registry_setup.h"

namespace qv {
class RouteTable;
}

namespace qv::newui {

AppModule homeAssetsHistoryModule(const RouteTable& (*routes)());

} // namespace qv::newui
