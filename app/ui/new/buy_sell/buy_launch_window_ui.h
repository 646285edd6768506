#pragma once
// The window's side of a provider's launch: the theme of the page that started it, its one-button
// alert, the device-connection page pushed on its navigator, and that page closed again.

#include "buy/buy_launch_ui.h"

#include <memory>

namespace qv::newui {

std::shared_ptr<BuyLaunchUi> makeWindowBuyLaunchUi();

} // namespace qv::newui
