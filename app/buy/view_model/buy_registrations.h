#pragma once
// What the buy and sell flow registers: a factory per provider kind (a new provider bound to the wallet
// current at the look-up) and the order look-ups of the order details.

#include "app_core/registry_setup.h"
#include "buy/buy_provider_context.h"

namespace qv {

AppModule buyModule();

// What a provider made now gets: the current wallet (an error without one), the device view model for a
// hardware wallet, the endpoints in force, and the browser, launch page and settings as registered.
BuyProviderContext buyProviderContext(ServiceRegistry& registry);

} // namespace qv
