#include "ui/classic/auth/auth_pin_routes.h"

#include "app_core/app_reactions.h"
#include "app_core/app_store.h"
#include "app_core/exception_handler.h"
#include "auth/auth_view_model.h"
#include "auth/setup_pin_code_view_model.h"
#include "core/qt_timer_scheduler.h"
#include "ui/classic/auth/auth_page.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/auth/pin_code_widget.h"
#include "ui/classic/auth/setup_pin_code_page.h"
#include "ui/classic/auth/totp_auth_code_page.h"
#include "ui/classic/auth/welcome_pages.h"

#include <biometrics/local_authentication.h>

#include <QCoreApplication>
#include <QPointer>

#include <chrono>
#include <memory>

namespace qv {

namespace {

QString loadingWalletText() {
    return QStringLiteral("Loading the wallet");
}

QString loadingErrorText(const QString& error) {
    return QStringLiteral("ERROR: ") + error.trimmed();
}

std::optional<QString> loadingErrorOf(const LoginCompletionSources& sources) {
    return sources.walletLoadingError ? sources.walletLoadingError() : std::nullopt;
}

std::shared_ptr<AppStore> appStoreOf(ServiceRegistry& registry) {
    return registry.isRegistered<AppStore>() ? registry.get<AppStore>() : nullptr;
}

// What a waiting login holds: the wait for the wallet and the loading-error timer. It lives as long as
// the page that waits (the application, when there is none).
class LoginWait : public QObject {
public:
    using QObject::QObject;
    reactive::Disposer walletWait;
    std::unique_ptr<PeriodicTimer> timer;
    int ticks = 0;
};

LoginWait* newLoginWait(QObject* page) {
    return new LoginWait(page ? page : QCoreApplication::instance());
}

// The authentication state becomes allowed as soon as a wallet is current, however long it takes to
// open.
void allowOnceWalletIsCurrent(ServiceRegistry& registry, LoginWait& wait) {
    std::shared_ptr<AppStore> appStore = appStoreOf(registry);
    if (!appStore)
        return;
    wait.walletWait =
        reactive::when([appStore] { return appStore->wallet.get() != nullptr; },
                       [authentication = registry.get<AuthenticationStore>()] { authentication->allowed(); },
                       "login waits for the wallet");
}

reactive::Scheduler& schedulerOf(const LoginCompletionSources& sources) {
    if (sources.scheduler)
        return *sources.scheduler;
    if (reactive::Scheduler* fallback = reactive::defaultScheduler())
        return *fallback;
    static QtTimerScheduler onTheEventLoop;
    return onTheEventLoop;
}

// The PIN page's wait for a wallet that is not current yet (none answered that its device is needed).
void waitOnThePinPage(ServiceRegistry& registry, AuthPage* page, const LoginCompletionSources& sources) {
    if (page)
        page->showHostBar(loadingWalletText());
    if (const std::optional<QString> error = loadingErrorOf(sources)) {
        if (page)
            page->showHostBar(loadingErrorText(*error));
        if (sources.clearWalletLoadingError)
            sources.clearWalletLoadingError();
    }
    LoginWait* wait = newLoginWait(page);
    allowOnceWalletIsCurrent(registry, *wait);
    // An error recorded within the first 31 ticks replaces the bar; the error stays recorded.
    wait->timer = std::make_unique<PeriodicTimer>(
        schedulerOf(sources), std::chrono::seconds(1),
        [guard = QPointer<LoginWait>(wait), shownOn = QPointer<AuthPage>(page), sources] {
            if (!guard)
                return;
            if (++guard->ticks > 30)
                guard->timer->cancel();
            if (const std::optional<QString> error = loadingErrorOf(sources)) {
                if (shownOn)
                    shownOn->showHostBar(loadingErrorText(*error));
                guard->timer->cancel();
            }
        });
}

// The login's steps after the wallet check: the device question, then the wait.
QCoro::Task<> askForTheDeviceThenWait(ServiceRegistry* registry, QPointer<AuthPage> page,
                                      LoginCompletionSources sources) {
    bool needsDevice = false;
    if (sources.requireHardwareWalletConnection) {
        QCoro::Task<bool> asking = sources.requireHardwareWalletConnection();
        needsDevice = co_await std::move(asking);
    }
    if (needsDevice) {
        registry->get<AuthenticationStore>()->allowed();
        co_return;
    }
    waitOnThePinPage(*registry, page.data(), sources);
}

// The code page's wait: its progress text, and allowed once a wallet is current.
void waitOnTheCodePage(ServiceRegistry& registry, TotpAuthCodePage* page,
                       const LoginCompletionSources& sources) {
    if (page) {
        const std::optional<QString> error = loadingErrorOf(sources);
        page->changeProcessText(error ? loadingErrorText(*error) : loadingWalletText());
    }
    allowOnceWalletIsCurrent(registry, *newLoginWait(page));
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

LoginCompletionSources applicationLoginSources() {
    LoginCompletionSources sources;
    sources.walletLoadingError = [] { return appReactions().startUpWalletLoadingError(); };
    sources.clearWalletLoadingError = [] { appReactions().clearStartUpWalletLoadingError(); };
    // Looked up when asked: the reactions' environment is installed after the first pages are made.
    sources.requireHardwareWalletConnection = []() -> QCoro::Task<bool> {
        const std::function<QCoro::Task<bool>()> ask =
            appReactions().environment().requireHardwareWalletConnection;
        if (!ask)
            co_return false;
        QCoro::Task<bool> asking = ask();
        co_return co_await std::move(asking);
    };
    sources.scheduler = appReactions().environment().scheduler;
    return sources;
}

void loginCompletion(ServiceRegistry& registry, bool accepted, AuthPageHandle& page,
                     LoginCompletionSources sources) {
    if (!accepted)
        return;
    std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
    if (settings->useTOTP2FA.get() && settings->shouldRequireTOTP2FAForAccessingWallet.get()) {
        TotpAuthArgumentsModel arguments;
        arguments.isForSetup = false;
        arguments.onTotpAuthenticationFinished = [&registry, sources](bool passed, AuthPageHandle& totpPage) {
            if (!passed)
                return;
            std::shared_ptr<AppStore> appStore = appStoreOf(registry);
            if (appStore && appStore->wallet.get()) {
                registry.get<AuthenticationStore>()->allowed();
                return;
            }
            // The code page hands over its closer, not itself.
            const auto* closer = dynamic_cast<AuthPageCloser*>(&totpPage);
            waitOnTheCodePage(registry, closer ? qobject_cast<TotpAuthCodePage*>(closer->page()) : nullptr,
                              sources);
        };
        page.replaceWith(QStringLiteral("/totp_auth_code_page"), arguments);
        return;
    }
    std::shared_ptr<AppStore> appStore = appStoreOf(registry);
    if (appStore && appStore->wallet.get()) {
        registry.get<AuthenticationStore>()->allowed();
        return;
    }
    ExceptionHandler::runGuarded(askForTheDeviceThenWait(
        &registry, QPointer<AuthPage>(dynamic_cast<AuthPage*>(&page)), std::move(sources)));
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
