#pragma once
// What the window shows from the start of the process: a plain launch page while storage is prepared,
// then the root navigator on its first route, or, when start-up fails, the top-level error page, which
// stays until the process ends.
#include "app_core/authentication_store.h"
#include "app_core/start_up.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>

class QMainWindow;

namespace qv {

// "/welcome" before any wallet exists; otherwise "/start_tor" when the built-in Tor is on, else "/login".
QString firstRouteName(AuthenticationState state, bool builtinTor);

// The page shown while start-up runs ("first_page", title "first_page_title").
QWidget* makeLaunchPage();

// The page that replaces the screen when start-up fails: "Error:\n" and the error's text, then
// "Stack trace:\n" and the trace, in a column that scrolls.
QWidget* makeTopLevelErrorPage(const QString& error, const QString& stackTrace);

struct AppRunOptions {
    StartUpEnvironment startUp;
    // Receives the error of a failed start-up after the error page is shown; by default the exception
    // handler records it.
    std::function<QCoro::Task<>(QString error, QString stackTrace)> onStartUpError;
};

// Shows the launch page at once, runs start-up, then shows the root navigator (the window's central
// widget, object name "root_navigator") on its first route. A start-up failure shows the error page
// and goes to `onStartUpError`; the task itself never fails.
QCoro::Task<> runApp(QMainWindow* window, AppRunOptions options);

} // namespace qv
