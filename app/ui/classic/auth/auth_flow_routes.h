#pragma once
// The route makers of the wallet-unlock, two-factor, disclaimer and start-Tor pages, and the three kinds
// of wallet-unlock page.

#include "ui/classic/auth/wallet_unlock_page.h"
#include "ui/classic/routing/route_table.h"

namespace qv {

// Unlocks the wallet being opened with its password; the arguments' callback gets the outcome.
WalletUnlockPage* makeWalletUnlockLoadablePage(ServiceRegistry& registry, WalletUnlockArguments arguments,
                                               bool closable, QWidget* parent = nullptr);
// Checks the password of the open wallet; the arguments' callback gets the outcome.
WalletUnlockPage* makeWalletUnlockVerifiablePage(ServiceRegistry& registry, WalletUnlockArguments arguments,
                                                 bool closable, QWidget* parent = nullptr);
// Logs in with the current wallet's password: a loadable unlock that cannot be closed and moves the
// authentication state to allowed once the wallet is open.
WalletUnlockPage* makeWalletPasswordLoginPage(ServiceRegistry& registry, QWidget* parent = nullptr);

// Route makers: "/disclaimer", "/read_disclaimer", "/disclaimer/third_party", "/totp_auth_code_page",
// "/wallet_unlock_loadable", the four two-factor set-up routes and "/start_tor".
extern const RouteMaker makeDisclaimerRoute, makeReadDisclaimerRoute, makeThirdPartyDisclaimerRoute,
    makeTotpAuthCodeRoute, makeWalletUnlockLoadableRoute, makeSetup2FAPageRoute, makeSetup2FAQRPageRoute,
    makeModify2FAPageRoute, makeSetup2FAInfoPageRoute, makeStartTorRoute;

} // namespace qv
