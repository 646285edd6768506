#pragma once
// Starting and stopping the built-in Tor for the whole process: one flag makes later callers return at
// once once a start has begun, and a caller with a UI context sees a full-screen progress dialog for the
// duration. The dialog itself is drawn by the window's kit, which installs it through a hook, so this
// module links no widgets.

#include "core/qova_exception.h"
#include "core_services/qova_tor_instance.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

// How long the start waits and how the dialog is paced.
struct TorStartSettings {
    // Between two looks at the instance while it comes up.
    std::chrono::milliseconds step{1000};
    // The dialog stays this long before the work begins and again after it ends, so it never flashes.
    std::chrono::milliseconds dialogPause{1000};
    // A start that has not reported started and a port by then fails with TorStartTimeout.
    std::chrono::milliseconds startTimeout{60000};
};
TorStartSettings& torStartSettings();

// The start did not bring Tor up within the time limit.
class TorStartTimeout : public QovaException {
public:
    using QovaException::QovaException;
};

// The window's full-screen dialog: open shows it over the context's window and answers it (null when it
// cannot be shown there); close takes it away.
struct FullscreenDialogHook {
    std::function<QObject*(QObject* context)> open;
    std::function<void(QObject* dialog)> close;
};
void setFullscreenDialogHook(FullscreenDialogHook hook);

// Whether a start has begun and no stop or failure has ended it since.
bool torStartBegun();
// Forgets a begun start, for a process that starts its Tor afresh.
void resetTorStartFlag();

// What a start waits on; by default the shared instance, for as long as it takes (within the limit).
struct TorWaitScope {
    QovaTorInstancePtr tor;               // none: the shared instance
    std::shared_ptr<const bool> alive;    // turning false ends the wait early, as a failure would
    std::optional<std::chrono::milliseconds> step; // none: the settings' step
};

// Completes once the instance reports started and a port, or at once when a start has already begun.
// With a context the full-screen dialog is shown for the duration. Every failure (the start's own, the
// time limit, an abandoned wait) closes the dialog and clears the flag, so a later call tries again.
QCoro::Task<> ensureTorStarted(QObject* context = nullptr, TorWaitScope scope = {});
// Completes once the instance has been told to stop, behind the dialog; does nothing when no start has
// begun or the instance is the disabled placeholder.
QCoro::Task<> ensureTorStopped(QObject* context, QovaTorInstancePtr tor = {});

// Opens the dialog and, after the pause, answers it; fails when it could not be shown.
QCoro::Task<QPointer<QObject>> showFullscreenDialog(QObject* context);
// Closes the dialog after the pause.
QCoro::Task<> dismissFullscreenDialog(QPointer<QObject> dialog);

} // namespace qv
