#include "app_core/tor_utils.h"

#include "core/state_error.h"
#include "core_services/print_v.h"

#include <QCoroTimer>
#include <QTimer>

#include <exception>

namespace qv {

namespace {

bool g_startBegun = false;
// Moves on at every begin and stop, so that a wait outrun by a stop ends instead of running out its time.
quint64 g_generation = 0;

FullscreenDialogHook& hook() {
    static FullscreenDialogHook installed;
    return installed;
}

void log(const char* text) {
    printV(QString::fromUtf8(text));
}

void logStartedOnPort(int port) {
    printV(QStringLiteral("Tor started on port ") + QString::number(port));
}

StateError noInstance() {
    return StateError(QStringLiteral("There is no built-in Tor instance to start"));
}

StateError noDialog() {
    return StateError(QStringLiteral("The full-screen dialog could not be shown"));
}

TorStartTimeout timedOut(std::chrono::milliseconds limit) {
    return TorStartTimeout(
        QStringLiteral("Tor did not start within %1 seconds").arg(double(limit.count()) / 1000.0));
}

// The dialog's pauses are a lower bound the user must see: a precise timer, not a coarse one that may
// fire 5 % early.
QCoro::Task<> pause(std::chrono::milliseconds length) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(length);
    QCoro::Task<> waiting = qCoro(timer).waitForTimeout();
    co_await std::move(waiting);
}

void closeNow(const QPointer<QObject>& dialog) {
    if (dialog && hook().close)
        hook().close(dialog);
}

bool isPlaceholder(const QovaTorInstancePtr& tor) {
    return !tor || dynamic_cast<const QovaTorDisabled*>(tor.get()) != nullptr;
}

enum class Wait { ready, abandoned };

// Waits for started, then for a port, within the time limit; throws TorStartTimeout past it.
QCoro::Task<Wait> waitUntilUp(QovaTorInstancePtr tor, TorWaitScope scope, quint64 generation) {
    const std::chrono::milliseconds step = scope.step.value_or(torStartSettings().step);
    const std::chrono::milliseconds limit = torStartSettings().startTimeout;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto gone = [&] { return (scope.alive && !*scope.alive) || generation != g_generation; };
    while (!tor->started()) {
        if (gone())
            co_return Wait::abandoned;
        if (std::chrono::steady_clock::now() >= deadline)
            throw timedOut(limit);
        log("Waiting for tor to start (part 1)");
        co_await QCoro::sleepFor(step);
    }
    while (tor->port() == -1) {
        if (gone())
            co_return Wait::abandoned;
        if (std::chrono::steady_clock::now() >= deadline)
            throw timedOut(limit);
        log("Waiting for tor to start (listening on port)");
        co_await QCoro::sleepFor(step);
    }
    co_return Wait::ready;
}

} // namespace

TorStartSettings& torStartSettings() {
    static TorStartSettings settings;
    return settings;
}

void setFullscreenDialogHook(FullscreenDialogHook installed) {
    hook() = std::move(installed);
}

bool torStartBegun() {
    return g_startBegun;
}

void resetTorStartFlag() {
    g_startBegun = false;
    ++g_generation;
}

QCoro::Task<> ensureTorStarted(QObject* context, TorWaitScope scope) {
    if (g_startBegun) {
        log("Tor has already started");
        co_return;
    }
    const QovaTorInstancePtr tor = scope.tor ? scope.tor : sharedTorInstance();
    if (!tor)
        throw noInstance();
    QPointer<QObject> dialog;
    if (context) {
        QCoro::Task<QPointer<QObject>> showing = showFullscreenDialog(context);
        dialog = co_await std::move(showing);
    }
    g_startBegun = true;
    const quint64 generation = ++g_generation;
    std::exception_ptr failure;
    Wait outcome = Wait::abandoned;
    try {
        log("Starting tor");
        QCoro::Task<> starting = tor->start();
        co_await std::move(starting);
        log("Tor started");
        QCoro::Task<Wait> waiting = waitUntilUp(tor, scope, generation);
        outcome = co_await std::move(waiting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure || outcome == Wait::abandoned) {
        // Only this start's own flag is cleared: a stop or a newer start has moved the generation on.
        if (generation == g_generation)
            g_startBegun = false;
        closeNow(dialog);
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    logStartedOnPort(tor->port());
    if (dialog) {
        [[maybe_unused]] QCoro::Task<> closing = dismissFullscreenDialog(dialog);
    }
}

QCoro::Task<> ensureTorStopped(QObject* context, QovaTorInstancePtr given) {
    const QovaTorInstancePtr tor = given ? given : sharedTorInstance();
    if (!g_startBegun || isPlaceholder(tor)) {
        log("Tor hasn't been initialized yet, so it can't be stopped.");
        co_return;
    }
    QCoro::Task<QPointer<QObject>> showing = showFullscreenDialog(context);
    const QPointer<QObject> dialog = co_await std::move(showing);
    resetTorStartFlag();
    std::exception_ptr failure;
    try {
        log("Stopping tor");
        QCoro::Task<> stopping = tor->stop();
        co_await std::move(stopping);
        log("Tor stopped");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        closeNow(dialog);
        std::rethrow_exception(failure);
    }
    [[maybe_unused]] QCoro::Task<> closing = dismissFullscreenDialog(dialog);
}

QCoro::Task<QPointer<QObject>> showFullscreenDialog(QObject* context) {
    QPointer<QObject> dialog;
    if (context && hook().open)
        dialog = hook().open(context);
    if (!dialog)
        throw noDialog();
    QCoro::Task<> waiting = pause(torStartSettings().dialogPause);
    co_await std::move(waiting);
    if (!dialog)
        throw noDialog();
    co_return dialog;
}

QCoro::Task<> dismissFullscreenDialog(QPointer<QObject> dialog) {
    QCoro::Task<> waiting = pause(torStartSettings().dialogPause);
    co_await std::move(waiting);
    closeNow(dialog);
}

} // namespace qv
