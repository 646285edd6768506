#include "app_main.h"
#include "background_sync_runner.h"

#include "app_core/app_store.h"
#include "app_core/background_sync.h"
#include "app_core/exception_handler.h"
#include "app_core/start_up.h"
#include "auth/auth_registrations.h"
#include "core/crypto_currency.h"
#include "core/qt_timer_scheduler.h"
#include "core/wallet_base.h"
#include "core_services/native_utils.h"
#include "core_services/print_v.h"
#include "core_services/service_registry.h"
#include "lifecycle/lifecycle_registrations.h"
#include "secrets/secure_storage.h"
#include "ui/classic/app_core/app_root.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"
#include "wallets/monero/proxy/monero_proxy_registration.h"
#include "wallets/solana/proxy/solana_proxy_registration.h"
#include "wallets/tron/proxy/tron_proxy_registration.h"
#include "wallets/zcash/proxy/zcash_proxy_registration.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QSocketNotifier>

#include <qvreactive/core.h>
#include <qvreactive/scheduler.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// Process-wide hooks of the lower layers: delayed reactions run on this event loop, an error escaping a
// reaction reaches the error sink, Qt's fatal messages are recorded, and the core model's diagnostics go
// to the log.
void installProcessHooks(qv::channels::BinaryMessenger* messenger) {
    qv::setAppMessenger(messenger);
    qv::ExceptionHandler::installQtMessageHook();
    static qv::QtTimerScheduler scheduler;
    qv::reactive::setDefaultScheduler(&scheduler);
    qv::reactive::setErrorHandler(
        [](std::exception_ptr error, std::string_view) { qv::ExceptionHandler::report(error); });
    qv::setCoreLogSink([](const QString& line) { qv::printV(line); });
    // Before start-up's migration and settings read the proxy globals.
    qv::registerBitcoinFamilyProxies([] { return qv::appBoxStore(); });
    qv::registerEvmProxy();
    qv::registerMoneroProxy();
    qv::registerSolanaProxy();
    qv::registerTronProxy();
    qv::registerZcashProxy();
}

// The platform key store lives for the whole process; the shared pointer only lends it.
std::shared_ptr<qv::SecureStorage> platformSecureStorage() {
    return std::shared_ptr<qv::SecureStorage>(std::shared_ptr<void>(), &qv::secureStorageShared());
}

// A termination signal becomes a stop request on the event loop: the handler only writes one byte.
int g_stopPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const int savedErrno = errno; // the interrupted code may be about to read it
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
    errno = savedErrno;
}

// `onFirst` runs once, on the event loop, at the first signal.
std::shared_ptr<std::atomic<bool>> watchTerminationSignal(std::function<void()> onFirst = {}) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qv::printV(QStringLiteral("Cannot watch for the termination signal"), {}, qv::LogLevel::error);
        return stop;
    }
    auto* notifier = new QSocketNotifier(g_stopPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [stop, onFirst] {
        char buffer[16];
        while (::read(g_stopPipe[0], buffer, sizeof buffer) > 0) {
        }
        if (stop->exchange(true))
            return;
        if (onFirst)
            onFirst();
        else
            qv::printV(QStringLiteral("Asked to stop: the background sync ends at its next safe point"));
    });
    struct sigaction action = {};
    action.sa_handler = &onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    return stop;
}

// A desktop logout sends SIGTERM: the current wallet is saved and closed, then the program ends as if
// its window had been closed.
QCoro::Task<> stopWindow() {
    qv::printV(QStringLiteral("Asked to stop: saving the current wallet"));
    try {
        qv::ServiceRegistry& registry = qv::serviceRegistry();
        if (registry.isRegistered<qv::AppStore>()) {
            const std::shared_ptr<qv::AppStore> store = registry.get<qv::AppStore>();
            const std::shared_ptr<qv::WalletBase> wallet =
                qv::reactive::untracked([&] { return store->wallet.get(); });
            if (wallet) {
                co_await wallet->save();
                co_await wallet->close(false);
            }
        }
    } catch (...) {
        qv::printV(QStringLiteral("Could not save the current wallet before stopping: ") +
                       qv::describeError(std::current_exception()),
                   {}, qv::LogLevel::error);
    }
    QCoreApplication::exit(0);
}

QCoro::Task<> runBackgroundSync(qv::BackgroundSyncEnvironment environment) {
    int status = 0;
    try {
        (void)co_await qv::backgroundSync(std::move(environment));
    } catch (...) {
        status = 1;
        qv::ExceptionHandler::report(std::current_exception());
    }
    // Queued: the run may end before the shell has entered its event loop.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
}

} // namespace

extern "C" int qvAppMain(qv::channels::BinaryMessenger* messenger, qv::channels::TextureRegistry* textures,
                         QMainWindow* window) {
    if (messenger == nullptr || textures == nullptr || window == nullptr)
        return 1;
    installProcessHooks(messenger);
    qv::setAppTextureRegistry(textures);
    window->setWindowTitle(QStringLiteral("Corvane Wallet"));

    qv::AppRunOptions options;
    options.startUp.secureStorage = platformSecureStorage();
    watchTerminationSignal([] { qv::ExceptionHandler::runGuarded(stopWindow()); });
    // Shows the launch page before it returns; start-up goes on in the event loop.
    qv::ExceptionHandler::runGuarded(qv::runApp(window, std::move(options)));
    return 0;
}

extern "C" int qvAppBackgroundSync(qv::channels::BinaryMessenger* messenger) {
    if (messenger == nullptr || QCoreApplication::instance() == nullptr)
        return 1;
    installProcessHooks(messenger);
    qv::BackgroundSyncEnvironment environment;
    environment.messenger = messenger;
    environment.secureStorage = platformSecureStorage();
    environment.runner = qv::backgroundSyncRunner();
    environment.stop = watchTerminationSignal();
    // The windowless run registers the services only, in the window's order: the lifecycle opens the
    // wallets it syncs.
    environment.modules = {qv::lifecycleModule(), qv::authModule()};
    qv::ExceptionHandler::runGuarded(runBackgroundSync(std::move(environment)));
    return 0;
}

extern "C" void qvAppOnError(const char* error, const char* context) {
    try {
        const QString text = error != nullptr ? QString::fromUtf8(error) : QStringLiteral("unknown error");
        const QString stack =
            context != nullptr ? QStringLiteral("#0 ") + QString::fromUtf8(context) : QString();
        qv::reportUncaughtError(text, stack);
    } catch (...) {
        std::fputs("The error sink failed\n", stderr);
    }
}
