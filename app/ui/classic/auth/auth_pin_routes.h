#pragma once
// The route makers of the PIN pages and the first-run pages, and the login page.

#include "auth/auth_navigation.h"
#include "ui/classic/routing/route_table.h"

#include <qvreactive/scheduler.h>

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace qv {

class AuthPage;

// What the login completion reads besides the registry.
struct LoginCompletionSources {
    // The error of opening the saved wallet at start, if one is recorded, and its clearing.
    std::function<std::optional<QString>()> walletLoadingError;
    std::function<void()> clearWalletLoadingError;
    // Whether the saved current wallet needs its hardware device before it is opened; none: it does not.
    std::function<QCoro::Task<bool>()> requireHardwareWalletConnection;
    // Runs the one-second timer that watches for a late loading error.
    reactive::Scheduler* scheduler = nullptr;
};

// The application's: the app reactions' loading error and device question, their scheduler.
LoginCompletionSources applicationLoginSources();

// What the login page does with its outcome: after a correct PIN the TOTP code page when two-factor
// authentication guards wallet access; else allowed at once when a wallet is current or the saved one
// needs its device first; else "Loading the wallet" (or the recorded loading error) on the page until
// the wallet is current, while a one-second timer shows a loading error recorded in the next 31 ticks.
// A failing device question goes to the error handler and lets nobody in.
void loginCompletion(ServiceRegistry& registry, bool accepted, AuthPageHandle& page,
                     LoginCompletionSources sources = applicationLoginSources());

// The login page: a PIN page that checks the key store for lost entries and ends with loginCompletion.
AuthPage* makeLoginPage(ServiceRegistry& registry, QWidget* parent = nullptr);

// Route makers: "/welcome", "/welcome_create_restore_wallet", "/welcome_page", "/setup_pin_code",
// "/setup_duress_pin", "/auth", "/auth_not_closable" and "/login".
extern const RouteMaker makeWelcomeRoute, makeWelcomeSetupPinRoute, makeWelcomePageRoute,
    makeSetupPinCodeRoute, makeSetupDuressPinRoute, makeAuthRoute, makeAuthNotClosableRoute, makeLoginRoute;

} // namespace qv
