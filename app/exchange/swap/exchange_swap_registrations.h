#pragma once
// What the swap registers: a new swap view model for each visit of the swap page, over the eight
// providers offered for new swaps made afresh with the exchange endpoints in force, and a trade view model
// for each page of a created trade.

#include "app_core/registry_setup.h"
#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_view_model_interface.h"

#include <memory>
#include <vector>

namespace qv {

class SettingsStore;

AppModule exchangeSwapModule();

// The providers offered for new swaps, in their order: ChangeNOW, Chainflip, SwapTrade, XOSwap,
// Swaps.XYZ, Jupiter, NEAR Intents, Trocador. Trocador reads the settings' partner switches live and
// asks its onion host when the exchange API goes through Tor only.
std::vector<ExchangeProviderPtr> newSwapProviders(const ExchangeEndpoints& endpoints,
                                                  std::shared_ptr<const SettingsStore> settings);

} // namespace qv
