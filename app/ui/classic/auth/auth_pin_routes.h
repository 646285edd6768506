#pragma once
// The route makers of the PIN pages and the first-run pages, and the login page.

#include "auth/auth_navigation.h"
#include "ui/classic/routing/route_table.h"

namespace qv {

class AuthPage;

// What the login page does with its outcome: after a correct PIN the TOTP code page when two-factor
// authentication guards wallet access, else the authentication state moves to allowed as soon as the
// current wallet is there (with "Loading the wallet" on the page meanwhile).
void loginCompletion(ServiceRegistry& registry, bool accepted, AuthPageHandle& page);

// The login page: a PIN page that checks the key store for lost entries and ends with loginCompletion.
AuthPage* makeLoginPage(ServiceRegistry& registry, QWidget* parent = nullptr);

// Route makers: "/welcome", "/welcome_create_restore_wallet", "/welcome_page", "/setup_pin_code",
// "/setup_duress_pin", "/auth", "/auth_not_closable" and "/login".
extern const RouteMaker makeWelcomeRoute, makeWelcomeSetupPinRoute, makeWelcomePageRoute,
    makeSetupPinCodeRoute, makeSetupDuressPinRoute, makeAuthRoute, makeAuthNotClosableRoute, makeLoginRoute;

} // namespace qv
