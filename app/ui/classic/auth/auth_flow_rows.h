#pragma once
// The registrations and route makers of the wallet-unlock, two-factor, disclaimer and start-Tor pages.

#include "app_core/registry_setup.h"
#include "ui/classic/routing/route_table.h"

#include <functional>

namespace qv {

// Registers the wallet-unlock, password-login, TOTP code, two-factor set-up and start-Tor pages.
// bootstrapOnline is the application's online start-up, which the start-Tor page runs when it is left.
void registerAuthFlowPages(ServiceRegistry& registry, std::function<void()> bootstrapOnline = {});

// The authentication pages as a module of the application: the PIN and first-run pages and the pages
// above, with the online start-up over the set-up's root navigator.
AppModule authPagesModule();

// Route makers: "/disclaimer", "/read_disclaimer", "/disclaimer/third_party", "/totp_auth_code_page",
// "/wallet_unlock_loadable", the four two-factor set-up routes and "/start_tor".
extern const RouteMaker makeDisclaimerRoute, makeReadDisclaimerRoute, makeThirdPartyDisclaimerRoute,
    makeTotpAuthCodeRoute, makeWalletUnlockLoadableRoute, makeSetup2FAPageRoute, makeSetup2FAQRPageRoute,
    makeModify2FAPageRoute, makeSetup2FAInfoPageRoute, makeStartTorRoute;

} // namespace qv
