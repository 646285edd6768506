#pragma once
// How the application makes the swap page: its arguments from the service registry, the authentication
// step on the page's navigator, the scanner and the sub-pages pushed on that navigator. The page is
// registered as "NewSwapPage"; while the registry has no exchange view model to give it (until the
// exchange core registers one) the builder gives the no-route page of "/exchange" in its place.

#include "app_core/registry_setup.h"
#include "dashboard/balance_view_model.h"
#include "dashboard/currency_picker_rules.h"
#include "ui/classic/routing/route_table.h"

#include <QWidget>

#include <any>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class HardwareWalletViewModel;
class ServiceRegistry;

AppModule newSwapModule();
// "/exchange": the swap page, with an optional payment request as its argument.
std::vector<RouteEntry> newSwapRoutes();

namespace newui {

class NewSwapPage;
struct NewSwapPageArgs;

// The current wallet's balances for the source selector of a swap from send: the crypto text with the
// currency's title and, unless fiat is off, the fiat text with the fiat code and its value.
std::optional<CurrencyPickerBalanceMap> depositBalanceByAsset(const BalanceViewModel* balances);

// The device view model of the current wallet's kind when that wallet is on a connected device; null
// otherwise.
std::shared_ptr<HardwareWalletViewModel> swapHardwareWallet(ServiceRegistry& registry);
// The page for "NewSwapPage": the arguments are an optional payment request and an optional initial
// currency (either alone, or both as a pair), or the send page's SwapFromSendPageArgs.
NewSwapPage* makeNewSwapPage(ServiceRegistry& registry, const std::any& arguments, QWidget* parent);
// What the page's arguments set of its own: the request, the initial currency, the swap from send.
NewSwapPageArgs swapPageArgumentsOf(const std::any& arguments);

} // namespace newui
} // namespace qv
