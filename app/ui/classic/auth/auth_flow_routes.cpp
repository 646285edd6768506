#include "ui/classic/auth/auth_flow_routes.h"

#include "app_core/authentication_store.h"
#include "auth/setup_2fa_view_model.h"
#include "auth/start_tor_view_model.h"
#include "auth/wallet_unlock_view_model.h"
#include "ui/classic/auth/disclaimer_pages.h"
#include "ui/classic/auth/start_tor_page.h"
#include "ui/classic/auth/totp_auth_code_page.h"
#include "ui/classic/auth/two_factor_pages.h"
#include "ui/classic/auth/wallet_unlock_page.h"

namespace qv {

namespace {

// No build of this application offers Monero as its only wallet type.
constexpr bool kMoneroOnly = false;

// A page over the two-factor set-up's one view model.
template <class Page>
PageRoute twoFactorPageRoute(const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
    return handleRouteWithPlatformAwareness(
        [&registry](QWidget* parent) { return new Page(registry.get<Setup2FAViewModel>(), parent); });
}

} // namespace

WalletUnlockPage* makeWalletUnlockLoadablePage(ServiceRegistry& registry, WalletUnlockArguments arguments,
                                               bool closable, QWidget* parent) {
    return new WalletUnlockPage(registry.get<WalletUnlockLoadableViewModel>(), std::move(arguments.callback),
                                closable, parent);
}

WalletUnlockPage* makeWalletUnlockVerifiablePage(ServiceRegistry& registry, WalletUnlockArguments arguments,
                                                 bool closable, QWidget* parent) {
    return new WalletUnlockPage(registry.get<WalletUnlockVerifiableViewModel>(),
                                std::move(arguments.callback), closable, parent);
}

WalletUnlockPage* makeWalletPasswordLoginPage(ServiceRegistry& registry, QWidget* parent) {
    std::shared_ptr<AuthenticationStore> authentication = registry.get<AuthenticationStore>();
    WalletUnlockArguments arguments;
    arguments.callback = [authentication](bool unlocked, AuthPageHandle&) {
        if (unlocked)
            authentication->allowed();
    };
    return makeWalletUnlockLoadablePage(registry, std::move(arguments), false, parent);
}

const RouteMaker makeDisclaimerRoute = [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
    PageRoute route = handleRouteWithPlatformAwareness(
        [](QWidget* parent) { return new DisclaimerPage(false, kMoneroOnly, parent); });
    // Only accepting leaves the terms.
    route.onBackRequest = [] { return false; };
    return route;
};

const RouteMaker makeReadDisclaimerRoute = [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
    return handleRouteWithPlatformAwareness(
        [](QWidget* parent) { return new DisclaimerPage(true, kMoneroOnly, parent); });
};

const RouteMaker makeThirdPartyDisclaimerRoute = [](const RouteSettings&, ServiceRegistry&,
                                                    const RouteTable&) {
    return handleRouteWithPlatformAwareness([](QWidget* parent) {
        return new ThirdPartyDisclaimerPage(QStringLiteral("Disclaimer"),
                                            QStringLiteral("assets/text/disclaimer_deuro.txt"), parent);
    });
};

const RouteMaker makeTotpAuthCodeRoute = [](const RouteSettings& settings, ServiceRegistry& registry,
                                            const RouteTable&) {
    auto arguments = route_args::as<TotpAuthArgumentsModel>(settings.arguments);
    return handleRouteWithPlatformAwareness([&registry, arguments = std::move(arguments)](QWidget* parent) {
        return new TotpAuthCodePage(registry.get<Setup2FAViewModel>(), arguments, parent);
    });
};

const RouteMaker makeWalletUnlockLoadableRoute = [](const RouteSettings& settings, ServiceRegistry& registry,
                                                    const RouteTable&) {
    auto arguments = route_args::as<WalletUnlockArguments>(settings.arguments);
    return handleRouteWithPlatformAwareness([&registry, arguments = std::move(arguments)](QWidget* parent) {
        return makeWalletUnlockLoadablePage(registry, arguments, true, parent);
    });
};

const RouteMaker makeSetup2FAPageRoute = twoFactorPageRoute<Setup2FAPage>;
const RouteMaker makeSetup2FAQRPageRoute = twoFactorPageRoute<Setup2FAQRPage>;
const RouteMaker makeModify2FAPageRoute = twoFactorPageRoute<Modify2FAPage>;
const RouteMaker makeSetup2FAInfoPageRoute = twoFactorPageRoute<Setup2FAInfoPage>;

const RouteMaker makeStartTorRoute = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
    return handleRouteWithPlatformAwareness(
        [&registry](QWidget* parent) { return new StartTorPage(registry.get<StartTorViewModel>(), parent); });
};

} // namespace qv
