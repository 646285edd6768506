#include "ui/classic/auth/auth_routes.h"

#include "ui/classic/auth/auth_flow_routes.h"
#include "ui/classic/auth/auth_pin_routes.h"

namespace qv {

std::vector<RouteEntry> authRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    return {
        // First run.
        {QStringLiteral("/welcome"), K::standard, F::none, makeWelcomeRoute},
        {QStringLiteral("/welcome_create_restore_wallet"), K::standard, F::fullscreen,
         makeWelcomeSetupPinRoute},
        {QStringLiteral("/welcome_page"), K::sliding, F::none, makeWelcomePageRoute},
        // Argument: an optional callback (PIN page state, PIN); other values count as none.
        {QStringLiteral("/setup_pin_code"), K::standard, F::none, makeSetupPinCodeRoute},
        {QStringLiteral("/setup_duress_pin"), K::standard, F::none, makeSetupDuressPinRoute},
        {QStringLiteral("/disclaimer"), K::sliding, F::none, makeDisclaimerRoute},
        {QStringLiteral("/read_disclaimer"), K::sliding, F::none, makeReadDisclaimerRoute},
        {QStringLiteral("/disclaimer/third_party"), K::sliding, F::none, makeThirdPartyDisclaimerRoute},
        // The PIN: argument a callback (authenticated flag, authentication page state).
        {QStringLiteral("/auth"), K::standard, F::fullscreen, makeAuthRoute},
        {QStringLiteral("/totp_auth_code_page"), K::standard, F::fullscreen, makeTotpAuthCodeRoute},
        {QStringLiteral("/wallet_unlock_loadable"), K::standard, F::fullscreen,
         makeWalletUnlockLoadableRoute},
        {QStringLiteral("/auth_not_closable"), K::standard, F::fullscreen, makeAuthNotClosableRoute},
        {QStringLiteral("/login"), K::sliding, F::fullscreen, makeLoginRoute},
        // Two-factor authentication.
        {QStringLiteral("/setup_2fa_page"), K::standard, F::none, makeSetup2FAPageRoute},
        {QStringLiteral("/setup_2fa_qr_page"), K::standard, F::none, makeSetup2FAQRPageRoute},
        {QStringLiteral("/modify_2fa_page"), K::standard, F::none, makeModify2FAPageRoute},
        {QStringLiteral("/setup_2fa_info_page"), K::standard, F::none, makeSetup2FAInfoPageRoute},
        {QStringLiteral("/start_tor"), K::standard, F::none, makeStartTorRoute},
    };
}

} // namespace qv
