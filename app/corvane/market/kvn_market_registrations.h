#pragma once
// What the market module registers: one shared product token price service, made on first use, which is
// also the fiat conversion service's price source for the product token.

#include "app_core/registry_setup.h"

namespace qv {

AppModule kvnMarketModule();

} // namespace qv
