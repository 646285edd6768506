#include "ui/classic/auth/auth_rows.h"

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

std::shared_ptr<AuthPage> makeAuthPage(ServiceRegistry& registry, AuthPageCompletion completion,
                                       bool closable, bool keychainCheck) {
    return std::make_shared<AuthPage>(registry.get<AuthViewModel>(), std::move(completion), closable,
                                      keychainCheck);
}

// A route argument that is not a success callback counts as none.
SetupPinCodeSuccess successCallbackOf(const std::any& arguments) {
    if (const auto* callback = std::any_cast<SetupPinCodeSuccess>(&arguments))
        return *callback;
    return {};
}

PageRoute setupPinRoute(ServiceRegistry& registry, SetupPinCodeSuccess onSuccess, bool duress) {
    return handleRouteWithPlatformAwareness(pageFromRegistry<SetupPinCodePage>(registry, onSuccess, duress));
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

void registerAuthPages(ServiceRegistry& registry) {
    registry.registerFactory<AuthViewModel>([&registry] {
        return std::make_shared<AuthViewModel>(
            registry.get<AuthService>(), std::make_shared<BiometricAuth>(qvbio::systemLocalAuthentication()),
            registry.get<SettingsStore>());
    });
    // p1 the completion callback; p2 whether the page can be closed (absent: not).
    registry.registerFactoryParam<AuthPage, AuthPageCompletion, bool>(
        [&registry](std::optional<AuthPageCompletion> completion, std::optional<bool> closable) {
            return makeAuthPage(registry, completion.value_or(AuthPageCompletion{}), closable.value_or(false),
                                false);
        });
    // The login page: after a correct PIN, loginCompletion.
    registry.registerFactory<AuthPage>(
        [&registry] {
            return makeAuthPage(
                registry,
                [&registry](bool accepted, AuthPageHandle& page) {
                    loginCompletion(registry, accepted, page);
                },
                false, true);
        },
        QStringLiteral("login"));
    // p1 whether it is the duress PIN (absent: not).
    registry.registerFactoryParam<SetupPinCodeViewModel, bool>([&registry](std::optional<bool> duress) {
        return std::make_shared<SetupPinCodeViewModel>(registry.get<SettingsStore>(),
                                                       registry.get<AuthService>(),
                                                       registry.get<SecureStorage>(), duress.value_or(false));
    });
    // p1 the success callback; p2 whether it is the duress PIN (absent: not).
    registry.registerFactoryParam<SetupPinCodePage, SetupPinCodeSuccess, bool>(
        [&registry](std::optional<SetupPinCodeSuccess> onSuccess, std::optional<bool> duress) {
            return std::make_shared<SetupPinCodePage>(
                registry.get<SetupPinCodeViewModel>(duress.value_or(false)),
                onSuccess.value_or(SetupPinCodeSuccess{}));
        });
    registry.registerFactory<WelcomePage>([] { return std::make_shared<WelcomePage>(); });
}

const RouteMaker makeWelcomeRoute = [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
    PageRoute route =
        handleRouteWithPlatformAwareness([] { return std::make_shared<CreatePinWelcomePage>(); });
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

const RouteMaker makeWelcomePageRoute = [](const RouteSettings&, ServiceRegistry& registry,
                                           const RouteTable&) {
    return handleRouteWithPlatformAwareness(pageFromRegistry<WelcomePage>(registry));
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
    return handleRouteWithPlatformAwareness(pageFromRegistry<AuthPage>(registry, completion, true));
};

const RouteMaker makeAuthNotClosableRoute = [](const RouteSettings& settings, ServiceRegistry& registry,
                                               const RouteTable&) {
    const auto completion = route_args::as<AuthPageCompletion>(settings.arguments);
    PageRoute route =
        handleRouteWithPlatformAwareness(pageFromRegistry<AuthPage>(registry, completion, false));
    route.onBackRequest = [] { return false; };
    return route;
};

const RouteMaker makeLoginRoute = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
    PageRoute route =
        handleRouteWithPlatformAwareness(namedPageFromRegistry<AuthPage>(registry, QStringLiteral("login")));
    // Going back from the login page leaves the application.
    route.onBackRequest = [] {
        QCoreApplication::quit();
        return false;
    };
    return route;
};

} // namespace qv
