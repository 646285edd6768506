#pragma once
// The registrations and route makers of the PIN pages and the first-run pages.

#include "app_core/registry_setup.h"
#include "auth/auth_navigation.h"
#include "ui/classic/routing/route_table.h"

namespace qv {

// Registers AuthViewModel, the PIN pages ("login" among them), the PIN set-up view model and page, and
// the welcome page.
void registerAuthPages(ServiceRegistry& registry);

// What the login page does with its outcome: after a correct PIN the TOTP code page when two-factor
// authentication guards wallet access, else the authentication state moves to allowed as soon as the
// current wallet is there (with "Loading the wallet" on the page meanwhile).
void loginCompletion(ServiceRegistry& registry, bool accepted, AuthPageHandle& page);

// Route makers: "/welcome", "/welcome_create_restore_wallet", "/welcome_page", "/setup_pin_code",
// "/setup_duress_pin", "/auth", "/auth_not_closable" and "/login".
extern const RouteMaker makeWelcomeRoute, makeWelcomeSetupPinRoute, makeWelcomePageRoute,
    makeSetupPinCodeRoute, makeSetupDuressPinRoute, makeAuthRoute, makeAuthNotClosableRoute, makeLoginRoute;

} // namespace qv
