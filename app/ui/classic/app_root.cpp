#include "ui/classic/app_root.h"

#include "app_core/exception_handler.h"
#include "app_core/service_registry.h"
#include "app_core/settings_store.h"
#include "core_services/print_v.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/route_table.h"

#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace qv {

namespace {

QLabel* makeText(const QString& text, const char* objectName, int pointSize) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

QString describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

QString firstRouteName(AuthenticationState state, bool builtinTor) {
    if (state == AuthenticationState::uninitialized)
        return QStringLiteral("/welcome");
    return builtinTor ? QStringLiteral("/start_tor") : QStringLiteral("/login");
}

QWidget* makeLaunchPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("first_page"));
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(QStringLiteral("Corvane Wallet"));
    title->setObjectName(QStringLiteral("first_page_title"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSize(font.pointSize() * 2);
    font.setBold(true);
    title->setFont(font);
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
    return page;
}

QWidget* makeTopLevelErrorPage(const QString& error, const QString& stackTrace) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("top_level_error_page"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 50, 20, 20);
    column->addWidget(makeText(QStringLiteral("Error:\n") + error, "top_level_error_text", 22));
    column->addWidget(makeText(QStringLiteral("Stack trace:\n") + stackTrace, "top_level_stack_trace", 16));
    column->addStretch();
    scroll->setWidget(body);
    return scroll;
}

QCoro::Task<> runApp(QMainWindow* window, AppRunOptions options) {
    QPointer<QMainWindow> guard(window);
    window->setCentralWidget(makeLaunchPage());

    // Made first so that the services that navigate by themselves can hold it from the registry on.
    QPointer<Navigator> navigator = new Navigator(&createRoute);
    navigator->setObjectName(QStringLiteral("root_navigator"));
    options.startUp.navigatorKey = navigator.data();

    // There is no stack to unwind into text here; the step that failed stands for the trace.
    QString lastStep;
    auto reportStep = std::move(options.startUp.onStep);
    options.startUp.onStep = [&lastStep, reportStep](StartUpStep step) {
        lastStep = QString::fromLatin1(startUpStepName(step));
        if (reportStep)
            reportStep(step);
    };

    std::exception_ptr failure;
    try {
        StartedApp app = co_await startUp(std::move(options.startUp));
        ExceptionHandlerEnvironment handler;
        handler.preferences = app.preferences.get();
        ExceptionHandler::install(std::move(handler));

        auto auth = serviceRegistry().get<AuthenticationStore>();
        auto settings = serviceRegistry().get<SettingsStore>();
        if (!guard || !navigator) { // the window went away while storage was prepared
            delete navigator.data();
            co_return;
        }
        navigator->pushNamed(firstRouteName(auth->state.get(), settings->currentBuiltinTor.get()));
        window->setCentralWidget(navigator.data());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;

    delete navigator.data();
    const QString error = describe(failure);
    const QString trace =
        QStringLiteral("#0 startUp (%1)").arg(lastStep.isEmpty() ? QStringLiteral("?") : lastStep);
    printV(QStringLiteral("Start-up failed: ") + error, {}, LogLevel::error);
    if (guard)
        guard->setCentralWidget(makeTopLevelErrorPage(error, trace));
    try {
        if (options.onStartUpError) {
            co_await options.onStartUpError(error, trace);
        } else {
            ErrorDetails details;
            details.exception = error;
            details.stackTrace = trace;
            co_await ExceptionHandler::onError(std::move(details));
        }
    } catch (...) {
        printV(QStringLiteral("Cannot record the start-up error"), {}, LogLevel::error);
    }
}

} // namespace qv
