#pragma once
// The clients of the swap services, registered with the factory that the trade monitor and the trade
// details use to refresh stored trades: those offered for new swaps and those that only answer for
// trades made with them earlier.

#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"

#include <memory>

namespace qv {

class SettingsStore;

void registerStoredTradeClients(ExchangeProviderFactory& factory, const ExchangeEndpoints& endpoints,
                                std::shared_ptr<SettingsStore> settings);

} // namespace qv
