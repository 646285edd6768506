#include "app_core/background_sync.h"

#include "core/qova_exception.h"
#include "core_services/print_v.h"

#include <QCoroTimer>
#include <QElapsedTimer>

#include <exception>
#include <utility>

namespace qv {

namespace {

bool stopRequested(const StopRequest& stop) {
    return stop && stop->load();
}

} // namespace

QCoro::Task<> NoEngineBackgroundSyncRunner::sync(StopRequest stop) {
    printV(QStringLiteral("No wallet engine with background synchronisation is built in: nothing to sync"));
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < m_hold.count() && !stopRequested(stop))
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
}

QCoro::Task<BackgroundSyncOutcome> backgroundSync(BackgroundSyncEnvironment env) {
    if (!env.runner || !env.secureStorage)
        throw QovaException(QStringLiteral("A background sync needs a runner and a secure key store"));
    printV(QStringLiteral("Background sync triggered"));
    printV(QStringLiteral("- Marking background sync"));

    // Kept until the run ends: it writes the heartbeat that tells others this sync is alive.
    SyncDaemon daemon(env.messenger, env.syncDaemon);
    bool alreadyRunning = false;
    try {
        alreadyRunning = co_await daemon.markBackgroundSync();
    } catch (...) {
        printV(QStringLiteral("Not unmarking background sync"), {}, LogLevel::error);
        throw;
    }
    if (alreadyRunning) {
        printV(QStringLiteral("Background sync already in progress"));
        printV(QStringLiteral("Not unmarking background sync"));
        co_return BackgroundSyncOutcome::alreadyRunning;
    }

    std::exception_ptr failure;
    try {
        printV(QStringLiteral("Starting background sync"));
        StartUpEnvironment startUpEnvironment;
        startUpEnvironment.secureStorage = env.secureStorage;
        startUpEnvironment.syncDaemon = env.syncDaemon;
        startUpEnvironment.headless = true;
        startUpEnvironment.onStep = env.onStep;
        startUpEnvironment.modules = env.modules;
        (void)co_await startUp(std::move(startUpEnvironment));
        if (stopRequested(env.stop)) {
            printV(QStringLiteral("Background sync stopped before it began"));
        } else {
            co_await env.runner->sync(env.stop);
            printV(stopRequested(env.stop) ? QStringLiteral("Background sync stopped on request")
                                           : QStringLiteral("Background sync completed"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    printV(QStringLiteral("Unmarking background sync"));
    co_await daemon.unmarkBackgroundSync();
    if (failure)
        std::rethrow_exception(failure);
    co_return BackgroundSyncOutcome::completed;
}

} // namespace qv
