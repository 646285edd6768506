#pragma once
// How the application makes the swap page: its arguments from the service registry, the authentication
// step on the page's navigator, the scanner and the sub-pages pushed on that navigator. Written, not yet
// registered: the registry has no exchange view model and no trade view model to give it until the
// exchange core registers them, so "/exchange" still has no route.

#include "dashboard/balance_view_model.h"
#include "dashboard/currency_picker_rules.h"

#include <QWidget>

#include <any>
#include <optional>

namespace qv {

class ServiceRegistry;

namespace newui {

class NewSwapPage;

// The current wallet's balances for the source selector of a swap from send: the crypto text with the
// currency's title and, unless fiat is off, the fiat text with the fiat code and its value.
std::optional<CurrencyPickerBalanceMap> depositBalanceByAsset(const BalanceViewModel* balances);

// The page for "NewSwapPage": the arguments are an optional payment request and an optional initial
// currency (either alone, or both as a pair).
NewSwapPage* makeNewSwapPage(ServiceRegistry& registry, const std::any& arguments, QWidget* parent);

} // namespace newui
} // namespace qv
