#pragma once
// The registry rows and route makers of the PIN pages and the first-run pages.

#include "app_core/auth_navigation.h"
#include "app_core/registry_setup.h"
#include "ui/classic/routing/route_table.h"

namespace qv {

class AuthPage;

void provideAuthPageRows(RegistrySetup& setup);

// What the login page does with its outcome: after a correct PIN the TOTP code page when two-factor
// authentication guards wallet access, else the authentication state moves to allowed once the
// current wallet is there (checked once a second for 30 seconds, with "Loading the wallet" on the
// page meanwhile).
void loginCompletion(ServiceRegistry& registry, bool accepted, AuthPageHandle& page);

PageRoute makeWelcomeRoute(const RouteSettings& settings, ServiceRegistry& registry, const RouteTable& table);
PageRoute makeWelcomeSetupPinRoute(const RouteSettings& settings, ServiceRegistry& registry,
                                   const RouteTable& table);
PageRoute makeWelcomePageRoute(const RouteSettings& settings, ServiceRegistry& registry,
                               const RouteTable& table);
PageRoute makeSetupPinCodeRoute(const RouteSettings& settings, ServiceRegistry& registry,
                                const RouteTable& table);
PageRoute makeSetupDuressPinRoute(const RouteSettings& settings, ServiceRegistry& registry,
                                  const RouteTable& table);
PageRoute makeAuthRoute(const RouteSettings& settings, ServiceRegistry& registry, const RouteTable& table);
PageRoute makeAuthNotClosableRoute(const RouteSettings& settings, ServiceRegistry& registry,
                                   const RouteTable& table);
PageRoute makeLoginRoute(const RouteSettings& settings, ServiceRegistry& registry, const RouteTable& table);

} // namespace qv
