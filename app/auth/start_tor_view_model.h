#pragma once
// Waits while the built-in Tor client starts, and after a short time-out lets the user go on without it
// (switching it off, or leaving it on and starting in the background). Every way out goes to "/login".

#include "app_core/app_store.h"
#include "app_core/tor_utils.h"
#include "core_services/qova_tor_instance.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace qv {

struct StartTorEnvironment {
    // The built-in Tor instance; none (or one that never starts) leaves the page waiting.
    std::function<QovaTorInstancePtr()> torInstance = [] { return sharedTorInstance(); };
    // The application's online start-up with its authentication-state reaction; runs once, when the
    // page is left.
    std::function<void()> bootstrapOnline;
    std::chrono::milliseconds countdownTick{1000};
    std::chrono::milliseconds pollInterval{250};
    std::chrono::milliseconds startStep{1000};
};

class StartTorViewModel {
public:
    // Puts the login route in the page's place.
    using ReplaceRoute = std::function<void(const QString& route)>;

    static constexpr int kCountdownSeconds = 5;

    // appStore may be null: there is then no wallet to connect.
    StartTorViewModel(SettingsStore& settings, std::shared_ptr<AppStore> appStore,
                      StartTorEnvironment env = {});
    ~StartTorViewModel();
    StartTorViewModel(const StartTorViewModel&) = delete;
    StartTorViewModel& operator=(const StartTorViewModel&) = delete;

    // The time-out has passed: the page offers to go on without Tor.
    reactive::Observable<bool> showOptions{false};
    // Tor reported started and a port while the page was up.
    bool torStartedHere() const { return m_torStarted; }
    bool left() const { return m_left; }

    // Runs once for the page's life; later calls do nothing.
    QCoro::Task<> startTor(ReplaceRoute replaceRoute);
    // Switches the built-in Tor off for good and goes on.
    void disableTor(const ReplaceRoute& replaceRoute);
    // Goes on with the setting left on; the start keeps running but no longer navigates.
    void ignoreAndLaunchApp(const ReplaceRoute& replaceRoute);

private:
    void launch(const ReplaceRoute& replaceRoute);
    QCoro::Task<> connectCurrentWallet();

    SettingsStore& m_settings;
    std::shared_ptr<AppStore> m_appStore;
    StartTorEnvironment m_env;
    QTimer m_countdown;
    int m_remaining = kCountdownSeconds;
    bool m_startRequested = false;
    bool m_torStarted = false;
    bool m_left = false;
    // Lets a start that outlives the view model notice it and stop.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
