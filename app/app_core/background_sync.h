#pragma once
// The windowless start of the application that synchronises wallets in the background: it marks
// itself through the sync daemon's marker (or ends when another background sync is alive), prepares
// storage without Tor, window or reactions, runs the sync and removes its mark again, also when a step
// fails. It coordinates with the windowed application only through that marker.

#include "app_core/start_up.h"
#include "app_core/sync_daemon.h"
#include "secrets/secure_storage.h"

#include <channels/messenger.h>

#include <QCoroTask>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace qv {

// Set when the process is asked to stop (the windowed application starting); read by the sync.
using StopRequest = std::shared_ptr<const std::atomic<bool>>;

// The synchronisation itself, one run.
class BackgroundSyncRunner {
public:
    virtual ~BackgroundSyncRunner() = default;
    // Synchronises what there is to synchronise. Once `stop` is set it ends at its next point where
    // nothing is half written, and returns.
    virtual QCoro::Task<> sync(StopRequest stop) = 0;
};

// Stand-in: no wallet engine with background synchronisation is built in yet; it only logs that there
// is nothing to sync (and, when given a hold, stays until then or until asked to stop).
class NoEngineBackgroundSyncRunner final : public BackgroundSyncRunner {
public:
    // Tests keep a run open with a hold, to see a stop request end it.
    explicit NoEngineBackgroundSyncRunner(std::chrono::milliseconds hold = std::chrono::milliseconds(0))
        : m_hold(hold) {}
    QCoro::Task<> sync(StopRequest stop) override;

private:
    std::chrono::milliseconds m_hold;
};

struct BackgroundSyncEnvironment {
    channels::BinaryMessenger* messenger = nullptr;
    std::shared_ptr<SecureStorage> secureStorage;
    SyncDaemonOptions syncDaemon;
    std::shared_ptr<BackgroundSyncRunner> runner;
    // Never set when absent.
    StopRequest stop;
    // Told of every start-up step as it begins.
    std::function<void(StartUpStep)> onStep;
    // The service modules above app_core (no pages: nothing is shown).
    std::vector<AppModule> modules;
};

enum class BackgroundSyncOutcome {
    completed,      // marked, synchronised (or asked to stop on the way) and unmarked
    alreadyRunning, // another background sync is alive; nothing was done
};

// One background run. A failure after the mark removes the mark and is passed on; a failure up to
// and including the mark leaves the marker as it is and is passed on.
QCoro::Task<BackgroundSyncOutcome> backgroundSync(BackgroundSyncEnvironment environment);

} // namespace qv
