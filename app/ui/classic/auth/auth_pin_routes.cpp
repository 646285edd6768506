#include "ui/classic/auth/auth_pin_routes.h"

#include "app_core/app_store.h"
#include "auth/auth_view_model.h"
#include "auth/setup_pin_code_view_model.h"
#include "ui/classic/auth/auth_page.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/auth/pin_code_widget.h"
#include "ui/classic/auth/setup_pin_code_page.h"
#include "ui/classic/auth/totp_auth_code_page.h"
#include "ui/classic/auth/welcome_pages.h"

#include <biometrics/local_authentication.h>

#include <QCoreApplication>
#include <QPointer>

namespace qv {

namespace {

// Moves the authentication state to allowed as soon as a wallet is current, however long it takes
// to open; showText puts the waiting text on the page that asked (page), when there is one. The wait
// ends with that page.
void allowOnceWalletIsCurrent(ServiceRegistry& registry, QObject* page,
                              const std::function<void(const QString&)>& showText) {
    std::shared_ptr<AuthenticationStore> authentication = registry.get<AuthenticationStore>();
    std::shared_ptr<AppStore> appStore =
        registry.isRegistered<AppStore>() ? registry.get<AppStore>() : nullptr;
    if (appStore && appStore->wallet.get()) {
        authentication->allowed();
        return;
    }
    if (page)
        showText(QStringLiteral("Loading the wallet"));
    if (!appStore)
        return;
    auto* holder = new QObject(page ? page : QCoreApplication::instance());
    QPointer<QObject> guard(holder);
    auto waiting = std::make_shared<reactive::Disposer>(
        reactive::when([appStore] { return appStore->wallet.get() != nullptr; },
                       [authentication, guard] {
                           authentication->allowed();
                           if (guard)
                               guard->deleteLater();
                       },
                       "login waits for the wallet"));
    // The connection keeps the wait alive exactly as long as its holder.
    QObject::connect(holder, &QObject::destroyed, [waiting] {});
}

// A PIN page over a new view model.
PageBuilder authPage(ServiceRegistry& registry, AuthPageCompletion completion, bool closable) {
    return [&registry, completion = std::move(completion), closable](QWidget* parent) {
        return new AuthPage(registry.get<AuthViewModel>(), completion, closable, false, parent);
    };
}

// A route argument that is not a success callback counts as none.
SetupPinCodeSuccess successCallbackOf(const std::any& arguments) {
    if (const auto* callback = std::any_cast<SetupPinCodeSuccess>(&arguments))
        return *callback;
    return {};
}

PageRoute setupPinRoute(ServiceRegistry& registry, SetupPinCodeSuccess onSuccess, bool duress) {
    return handleRouteWithPlatformAwareness(
        [&registry, onSuccess = std::move(onSuccess), duress](QWidget* parent) {
            return new SetupPinCodePage(registry.get<SetupPinCodeViewModel>(duress), onSuccess, parent);
        });
}

} // namespace

void loginCompletion(ServiceRegistry& registry, bool accepted, AuthPageHandle& page) {
    if (!accepted)
        return;
    std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
    if (settings->useTOTP2FA.get() && settings->shouldRequireTOTP2FAForAccessingWallet.get()) {
        TotpAuthArgumentsModel arguments;
        arguments.isForSetup = false;
        arguments.onTotpAuthenticationFinished = [&registry](bool passed, AuthPageHandle& totpPage) {
            if (!passed)
                return;
            // The code page hands over its closer, not itself.
            const auto* closer = dynamic_cast<AuthPageCloser*>(&totpPage);
            auto* page = closer ? qobject_cast<TotpAuthCodePage*>(closer->page()) : nullptr;
            allowOnceWalletIsCurrent(registry, page,
                                     [page](const QString& text) { page->changeProcessText(text); });
        };
        page.replaceWith(QStringLiteral("/totp_auth_code_page"), arguments);
        return;
    }
    auto* pinPage = dynamic_cast<AuthPage*>(&page);
    allowOnceWalletIsCurrent(registry, pinPage,
                             [pinPage](const QString& text) { pinPage->showHostBar(text); });
}

AuthPage* makeLoginPage(ServiceRegistry& registry, QWidget* parent) {
    return new AuthPage(
        registry.get<AuthViewModel>(),
        [&registry](bool accepted, AuthPageHandle& page) { loginCompletion(registry, accepted, page); },
        false, true, parent);
}

const RouteMaker makeWelcomeRoute = [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
    PageRoute route =
        handleRouteWithPlatformAwareness([](QWidget* parent) { return new CreatePinWelcomePage(parent); });
    // The first-run welcome cannot be left by going back.
    route.onBackRequest = [] { return false; };
    return route;
};

const RouteMaker makeWelcomeSetupPinRoute = [](const RouteSettings&, ServiceRegistry& registry,
                                               const RouteTable&) {
    return setupPinRoute(
        registry,
        [](PinCodeWidget& keypad, const QString&) {
            replacePageOf(&keypad, QStringLiteral("/welcome_biometrics"));
        },
        false);
};

const RouteMaker makeWelcomePageRoute = [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
    return handleRouteWithPlatformAwareness([](QWidget* parent) { return new WelcomePage(parent); });
};

const RouteMaker makeSetupPinCodeRoute = [](const RouteSettings& settings, ServiceRegistry& registry,
                                            const RouteTable&) {
    return setupPinRoute(registry, successCallbackOf(settings.arguments), false);
};

const RouteMaker makeSetupDuressPinRoute = [](const RouteSettings& settings, ServiceRegistry& registry,
                                              const RouteTable&) {
    return setupPinRoute(registry, successCallbackOf(settings.arguments), true);
};

const RouteMaker makeAuthRoute = [](const RouteSettings& settings, ServiceRegistry& registry,
                                    const RouteTable&) {
    const auto completion = route_args::as<AuthPageCompletion>(settings.arguments);
    return handleRouteWithPlatformAwareness(authPage(registry, completion, true));
};

const RouteMaker makeAuthNotClosableRoute = [](const RouteSettings& settings, ServiceRegistry& registry,
                                               const RouteTable&) {
    const auto completion = route_args::as<AuthPageCompletion>(settings.arguments);
    PageRoute route = handleRouteWithPlatformAwareness(authPage(registry, completion, false));
    route.onBackRequest = [] { return false; };
    return route;
};

const RouteMaker makeLoginRoute = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
    PageRoute route = handleRouteWithPlatformAwareness(
        [&registry](QWidget* parent) { return makeLoginPage(registry, parent); });
    // Going back from the login page leaves the application.
    route.onBackRequest = [] {
        QCoreApplication::quit();
        return false;
    };
    return route;
};

} // namespace qv
