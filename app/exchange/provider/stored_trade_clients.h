#pragma once
// The clients of the swap services, registered with the factory that the trade monitor and the trade
// details use to refresh stored trades: those offered for new swaps and those that only answer for
// trades made with them earlier.

#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"
#include "exchange/provider/exolix_exchange_provider.h"

#include <memory>

namespace qv {

class SettingsStore;

// `resolveLightningAddress` gives the invoice that a Lightning address as payout is sent as.
void registerStoredTradeClients(ExchangeProviderFactory& factory, const ExchangeEndpoints& endpoints,
                                std::shared_ptr<SettingsStore> settings,
                                ExolixExchangeProvider::LightningResolver resolveLightningAddress = {});

// (Re)registers the Exolix client alone: a module that has the Lightning-address resolver hands it over
// here, since the module that registers the others cannot reach it.
void registerExolixClient(ExchangeProviderFactory& factory, const ExchangeEndpoints& endpoints,
                          ExolixExchangeProvider::LightningResolver resolveLightningAddress);

} // namespace qv
