#pragma once
// The registry rows and route makers of the wallet-unlock, two-factor, disclaimer and start-Tor pages.

#include "app_core/registry_setup.h"
#include "ui/classic/routing/route_table.h"

#include <functional>
#include <utility>
#include <vector>

namespace qv {

// Each row's number and its registration (the pages of rows 30 to 32, 51, 60 to 63 and 222).
// bootstrapOnline is the application's online start-up, which the start-Tor page runs when it is left.
std::vector<std::pair<int, std::function<void(ServiceRegistry&)>>>
authFlowPageRows(std::function<void()> bootstrapOnline = {});
// Hands those rows to the set-up, with the online start-up over the set-up's root navigator.
void provideAuthFlowPageRows(RegistrySetup& setup);

// Route makers: "/disclaimer", "/read_disclaimer", "/disclaimer/third_party", "/totp_auth_code_page",
// "/wallet_unlock_loadable", the four two-factor set-up routes and "/start_tor".
extern const RouteMaker makeDisclaimerRoute, makeReadDisclaimerRoute, makeThirdPartyDisclaimerRoute,
    makeTotpAuthCodeRoute, makeWalletUnlockLoadableRoute, makeSetup2FAPageRoute, makeSetup2FAQRPageRoute,
    makeModify2FAPageRoute, makeSetup2FAInfoPageRoute, makeStartTorRoute;

} // namespace qv
