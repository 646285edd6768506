#include "auth/start_tor_view_model.h"

#include "core_services/print_v.h"

#include <QCoroTimer>

#include <exception>

namespace qv {

namespace {

bool torReady(const QovaTorInstance& tor) {
    return tor.port() != -1 && tor.started();
}

TorWaitScope startScope(QovaTorInstancePtr tor, std::shared_ptr<bool> alive, std::chrono::milliseconds step) {
    TorWaitScope scope;
    scope.tor = std::move(tor);
    scope.alive = std::move(alive);
    scope.step = step;
    return scope;
}

} // namespace

StartTorViewModel::StartTorViewModel(SettingsStore& settings, std::shared_ptr<AppStore> appStore,
                                     StartTorEnvironment env)
    : m_settings(settings), m_appStore(std::move(appStore)), m_env(std::move(env)) {
    m_countdown.setInterval(m_env.countdownTick);
    QObject::connect(&m_countdown, &QTimer::timeout, [this] {
        if (--m_remaining > 0)
            return;
        m_countdown.stop();
        showOptions.set(true);
    });
    m_countdown.start();
}

StartTorViewModel::~StartTorViewModel() {
    *m_alive = false;
}

QCoro::Task<> StartTorViewModel::startTor(ReplaceRoute replaceRoute) {
    if (m_startRequested)
        co_return;
    m_startRequested = true;
    const std::shared_ptr<bool> alive = m_alive;
    const QovaTorInstancePtr tor = m_env.torInstance ? m_env.torInstance() : nullptr;
    if (!tor) {
        printV(QStringLiteral("No built-in Tor to start"));
        co_return;
    }
    try {
        // Without a context: the page is its own progress display.
        QCoro::Task<> starting = ensureTorStarted(nullptr, startScope(tor, alive, m_env.startStep));
        co_await std::move(starting);
    } catch (const std::exception& error) {
        // The page keeps waiting; the user can go on without Tor once the options show.
        printV(QStringLiteral("Failed to start tor: ") + QString::fromUtf8(error.what()), {},
               LogLevel::error);
        co_return;
    }
    while (*alive && !torReady(*tor))
        co_await QCoro::sleepFor(m_env.pollInterval);
    if (!*alive)
        co_return;
    m_torStarted = true;
    if (!m_left)
        launch(replaceRoute);
}

void StartTorViewModel::disableTor(const ReplaceRoute& replaceRoute) {
    if (m_left)
        return;
    m_settings.currentBuiltinTor.set(false);
    launch(replaceRoute);
}

void StartTorViewModel::ignoreAndLaunchApp(const ReplaceRoute& replaceRoute) {
    if (!m_left)
        launch(replaceRoute);
}

void StartTorViewModel::launch(const ReplaceRoute& replaceRoute) {
    m_left = true;
    m_countdown.stop();
    if (m_env.bootstrapOnline)
        m_env.bootstrapOnline();
    [[maybe_unused]] QCoro::Task<> connecting = connectCurrentWallet();
    if (replaceRoute)
        replaceRoute(QStringLiteral("/login"));
}

QCoro::Task<> StartTorViewModel::connectCurrentWallet() {
    const std::shared_ptr<WalletBase> wallet = m_appStore ? m_appStore->wallet.get() : nullptr;
    if (!wallet)
        co_return;
    try {
        auto node = std::make_shared<Node>(m_settings.getCurrentNode(wallet->type()));
        co_await wallet->connectToNode(std::move(node));
    } catch (const std::exception& error) {
        printV(QStringLiteral("Cannot connect the wallet to its node: ") + QString::fromUtf8(error.what()),
               {}, LogLevel::error);
    }
}

} // namespace qv
