#include "app_main.h"

#include "app_core/exception_handler.h"
#include "app_core/secure_storage.h"
#include "core/app_database.h"
#include "core/crypto_currency.h"
#include "core/qt_timer_scheduler.h"
#include "core_services/native_utils.h"
#include "core_services/print_v.h"
#include "ui/classic/app_root.h"

#include <QCoreApplication>
#include <QMainWindow>

#include <qvreactive/core.h>
#include <qvreactive/scheduler.h>

#include <memory>

extern "C" int qvAppMain(qv::channels::BinaryMessenger* messenger, QMainWindow* window) {
    if (messenger == nullptr || window == nullptr)
        return 1;
    qv::setAppMessenger(messenger);
    qv::ExceptionHandler::installQtMessageHook();
    // Process-wide hooks of the lower layers: delayed reactions run on this event loop, an error
    // escaping a reaction reaches the error sink, and the core model's diagnostics go to the log.
    static qv::QtTimerScheduler scheduler;
    qv::reactive::setDefaultScheduler(&scheduler);
    qv::reactive::setErrorHandler(
        [](std::exception_ptr error, std::string_view) { qv::ExceptionHandler::report(error); });
    qv::setCoreLogSink([](const QString& line) { qv::printV(line); });
    // Qt SQL's own state is gone by the time the process's static objects are destroyed, so the
    // database is closed while the application object still exists.
    qAddPostRoutine(&qv::closeAppDatabase);
    window->setWindowTitle(QStringLiteral("Corvane Wallet"));

    qv::AppRunOptions options;
    // The platform key store lives for the whole process; the shared pointer only lends it.
    options.startUp.secureStorage =
        std::shared_ptr<qv::SecureStorage>(std::shared_ptr<void>(), &qv::secureStorageShared());
    // Shows the launch page before it returns; start-up goes on in the event loop.
    qv::ExceptionHandler::runGuarded(qv::runApp(window, std::move(options)));
    return 0;
}
