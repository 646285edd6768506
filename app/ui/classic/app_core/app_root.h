#pragma once
// What the window shows from the start of the process: a plain launch page while storage is prepared,
// then the application root (the root navigator under the access gate) on its first route, or, when
// start-up fails, the top-level error page, which stays until the process ends.
#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "app_core/start_up.h"
#include "auth/auth_navigation.h"
#include "auth/auth_service.h"
#include "auth/root_gate.h"
#include "settings/settings_store.h"
#include "settings/theme_store.h"
#include "ui/classic/routing/navigator.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QMainWindow;

namespace qv {

class LanguageBinding;

// "/welcome" before any wallet exists; otherwise "/start_tor" when the built-in Tor is on, else "/login".
QString firstRouteName(AuthenticationState state, bool builtinTor);

// The launch screen, shown while start-up runs ("first_page": the brand mark on black).
QWidget* makeLaunchPage();

// The page that replaces the screen when start-up fails: "Error:\n" and the error's text, then
// "Stack trace:\n" and the trace, in a column that scrolls.
QWidget* makeTopLevelErrorPage(const QString& error, const QString& stackTrace);

// The root navigator ("root_navigator"). It is also the navigation that headless services drive: the
// PIN service finds it through the registry's navigator key, and the access gate is handed it.
class RootNavigator : public Navigator, public AuthNavigator {
    Q_OBJECT
public:
    explicit RootNavigator(RouteGenerator generator, QWidget* parent = nullptr);

    using Navigator::push;
    bool isMounted() const override { return true; }
    void push(const QString& route, std::any arguments) override;
    void replaceAll(const QString& route) override;
};

// What the root is built over.
struct AppRootServices {
    std::shared_ptr<AuthenticationStore> authenticationStore;
    std::shared_ptr<SettingsStore> settingsStore;
    std::shared_ptr<ThemeStore> themeStore;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<AuthService> authService;
    // The background work a pause stops and a resume restarts: trade monitoring, from the registry.
    // The root adds the payjoin sessions and the socket health check of the current wallet itself.
    RootGateHooks gateHooks;

    // Looks each one up; an unfilled registry fails here, as an error of start-up.
    static AppRootServices fromRegistry(ServiceRegistry& registry);
};

// The application root: the root navigator under the access gate, with the theme provider and the
// app-wide store's route observer. It rebuilds when the authentication state, the built-in Tor setting
// or the theme changes: the first route follows, the stack stays, and no second PIN page is shown.
class AppRoot : public QWidget {
    Q_OBJECT
public:
    // Takes the navigator into its layout and starts it on the first route when it is empty. Follows
    // QGuiApplication::applicationStateChanged from now on.
    AppRoot(AppRootServices services, RootNavigator* navigator, QWidget* parent = nullptr);
    ~AppRoot() override;

    RootNavigator* navigator() const { return m_navigator; }
    RootGate& gate() { return *m_gate; }
    // The first route as of the latest rebuild; it matters only when the navigator starts.
    const QString& firstRoute() const { return m_firstRoute; }
    int rebuildCount() const { return m_rebuilds; }

    // Leaving the active state pauses the gate once; coming back resumes it once.
    void applicationStateChanged(Qt::ApplicationState state);

private:
    class RouteObserver;
    void followPlatformTheme();

    AppRootServices m_services;
    RootNavigator* m_navigator;
    // The interface's language follows the setting while the root lives.
    std::unique_ptr<LanguageBinding> m_language;
    std::unique_ptr<RootGate> m_gate;
    std::unique_ptr<RouteObserver> m_routeObserver;
    std::shared_ptr<AppRouteObserver> m_appRouteObserver;
    QString m_firstRoute;
    int m_rebuilds = 0;
    bool m_away = false;
    reactive::Disposer m_rebuild;
};

struct AppRunOptions {
    StartUpEnvironment startUp;
    // Receives the error of a failed start-up after the error page is shown; by default the exception
    // handler records it.
    std::function<QCoro::Task<>(QString error, QString stackTrace)> onStartUpError;
};

// Shows the launch page at once, runs start-up, then shows the application root (the window's central
// widget, object name "app_root") with the root navigator on its first route. A start-up failure,
// also a registry that cannot give what the root needs, shows the error page and goes to
// `onStartUpError`; the task itself never fails.
QCoro::Task<> runApp(QMainWindow* window, AppRunOptions options);

// Tells the user, once the root is shown, that the damaged settings file was moved to `movedTo`.
void noticeDamagedPreferences(QWidget* root, const QString& movedTo);

} // namespace qv
