#pragma once
// The clients of the services that are no longer offered for new swaps but still answer for the trades
// made with them, registered with the factory that the trade monitor and the trade details use.

#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"

namespace qv {

void registerStoredTradeClients(ExchangeProviderFactory& factory, const ExchangeEndpoints& endpoints);

} // namespace qv
