#include "app_main.h"

#include "app_core/exception_handler.h"
#include "app_core/secure_storage.h"
#include "core/app_database.h"
#include "core_services/native_utils.h"
#include "ui/classic/app_root.h"

#include <QCoreApplication>
#include <QMainWindow>

#include <memory>

extern "C" int qvAppMain(qv::channels::BinaryMessenger* messenger, QMainWindow* window) {
    if (messenger == nullptr || window == nullptr)
        return 1;
    qv::setAppMessenger(messenger);
    qv::ExceptionHandler::installQtMessageHook();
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
