#pragma once
// The buy-and-sell pages as the rest of the application opens them: the selector ("BuySellSelectorModal")
// and the amount page ("NewBuySellAmountPage", argument: NewBuySellParams or a (buying, currency) pair;
// none is buying with the wallet's currency), each page over a view model of its own from the maker.

#include "app_core/registry_setup.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/buy_sell/buy_sell_pages.h"

#include <vector>

namespace qv {

using BuySellViewModelMaker =
    std::function<std::shared_ptr<BuySellViewModelInterface>(const newui::NewBuySellParams& params)>;

// The page's arguments as the openers pass them; anything else is the caller's error.
newui::NewBuySellParams buySellParamsFrom(const std::any& arguments);

// Registers both pages; the hand-over page goes on the navigator the root gives.
void registerBuySellPages(ServiceRegistry& registry, BuySellViewModelMaker makeViewModel,
                          std::function<Navigator*()> rootNavigator);

// The module that registers them with the application's navigator.
AppModule newBuySellModule(BuySellViewModelMaker makeViewModel);

// "/buy_sell_page": the amount page, buying without an initial currency; it takes no argument.
std::vector<RouteEntry> newBuySellRoutes();

} // namespace qv
