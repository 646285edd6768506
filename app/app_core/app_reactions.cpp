#include "app_core/app_reactions.h"

#include "app_core/exception_handler.h"
#include "core/sync_status.h"
#include "core/wallet_info.h"
#include "core_services/print_v.h"
#include "settings/privacy_settings_view_model.h"
#include "settings/settings_enums.h"

#include <QCoroTimer>
#include <QTimer>

#include <cmath>

namespace qv {
namespace {

void logFailure(const QString& where, const std::exception_ptr& error) {
    printV(where + QStringLiteral(": ") + describeError(error), {}, LogLevel::error);
}

// Starts a task nobody waits for; a failure escaping it is logged.
void detach(QCoro::Task<> task, QString where) {
    [[maybe_unused]] auto detached = [](QCoro::Task<> inner, QString label) -> QCoro::Task<> {
        try {
            co_await inner;
        } catch (...) {
            logFailure(label, std::current_exception());
        }
    }(std::move(task), std::move(where));
}

// Calls an environment function and waits for its task. The function is held in this frame, so a
// coroutine lambda behind it keeps its captures while it runs.
QCoro::Task<> callHeld(std::function<QCoro::Task<>()> fn) {
    co_await fn();
}

QCoro::Task<> yieldToLoop() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

bool hasTokens(WalletType type) {
    return isEvmWalletType(type) || type == WalletType::solana || type == WalletType::tron;
}

bool pricesDisabled(const FiatApiMode* mode) {
    return mode == &FiatApiMode::disabled();
}

// The node the wallet connects to; throws when the settings hold none for its type.
std::shared_ptr<Node> currentNodeFor(const WalletBase& wallet, const SettingsStore& settings) {
    const std::optional<int> chainId = isEvmWalletType(wallet.type()) ? wallet.chainId() : std::nullopt;
    return std::make_shared<Node>(settings.getCurrentNode(wallet.type(), chainId));
}

void resetSyncStartTime() {
    SyncingSyncStatus::syncStartTime().reset();
}

} // namespace

// ---- PeriodicTimer ----

struct PeriodicTimer::State : std::enable_shared_from_this<PeriodicTimer::State> {
    reactive::Scheduler* scheduler;
    std::chrono::milliseconds interval;
    std::function<void()> tick;
    bool active = true;

    void arm() {
        scheduler->schedule(interval, [weak = weak_from_this()] {
            const std::shared_ptr<State> self = weak.lock();
            if (!self || !self->active)
                return;
            // Re-armed first: a tick that throws must not end the timer.
            self->arm();
            try {
                self->tick();
            } catch (...) {
                logFailure(QStringLiteral("Timer tick failed"), std::current_exception());
            }
        });
    }
};

PeriodicTimer::PeriodicTimer(reactive::Scheduler& scheduler, std::chrono::milliseconds interval,
                             std::function<void()> tick)
    : m_state(std::make_shared<State>()) {
    m_state->scheduler = &scheduler;
    m_state->interval = interval;
    m_state->tick = std::move(tick);
    m_state->arm();
}

PeriodicTimer::~PeriodicTimer() {
    cancel();
}

void PeriodicTimer::cancel() {
    m_state->active = false;
}

bool PeriodicTimer::isActive() const {
    return m_state->active;
}

// ---- AuthenticatedErrorStream ----

void AuthenticatedErrorStream::add(const QString& text) {
    m_latest = text;
    m_listeners.notify(text);
}

reactive::Disposer AuthenticatedErrorStream::listen(std::function<void(const QString&)> listener) {
    if (m_latest)
        listener(*m_latest);
    return m_listeners.add(std::move(listener));
}

std::shared_ptr<AuthenticatedErrorStream> authenticatedErrorStream() {
    static const std::shared_ptr<AuthenticatedErrorStream> stream =
        std::make_shared<AuthenticatedErrorStream>();
    return stream;
}

// ---- FiatPriceUpdater ----

FiatPriceUpdater::FiatPriceUpdater(std::shared_ptr<SettingsStore> settings,
                                   std::shared_ptr<FiatConversionStore> store,
                                   std::shared_ptr<FiatPriceSource> source)
    : m_settings(std::move(settings)), m_store(std::move(store)), m_source(std::move(source)) {}

QCoro::Task<> FiatPriceUpdater::update(CryptoCurrency::Ptr currency) {
    return run(shared_from_this(), std::move(currency));
}

QCoro::Task<> FiatPriceUpdater::run(std::shared_ptr<FiatPriceUpdater> self, CryptoCurrency::Ptr currency) {
    if (!self->m_source || !currency)
        co_return;
    const FiatCurrency* fiat = self->m_settings->fiatCurrency.get();
    const FiatApiMode* mode = self->m_settings->fiatApiMode.get();
    if (pricesDisabled(mode))
        co_return;
    const quint64 sequence = ++self->m_sequences[currency].issued;
    std::optional<double> price;
    try {
        price = co_await self->m_source->fetchPrice(currency, fiat, mode == &FiatApiMode::torOnly());
    } catch (...) {
        logFailure(QStringLiteral("Price of %1 not fetched").arg(currency->title()),
                   std::current_exception());
        co_return;
    }
    // A price service answers 0 when it has nothing: that is no price, and the shown one stays.
    if (!price || !std::isfinite(*price) || *price <= 0.0)
        co_return;
    if (self->m_settings->fiatCurrency.get() != fiat || pricesDisabled(self->m_settings->fiatApiMode.get()))
        co_return;
    Sequence& seq = self->m_sequences[currency];
    if (sequence < seq.shown)
        co_return;
    seq.shown = sequence;
    reactive::runInAction([&] { self->m_store->prices.set(currency, *price); });
}

// ---- AppReactions ----

AppReactions::AppReactions(AppReactionEnvironment environment) : m_env(std::move(environment)) {}

AppReactions::~AppReactions() {
    *m_alive = false;
}

void AppReactions::setEnvironment(AppReactionEnvironment environment) {
    m_env = std::move(environment);
    m_priceUpdater.reset();
}

reactive::Scheduler& AppReactions::scheduler() const {
    reactive::Scheduler* s = m_env.scheduler ? m_env.scheduler : reactive::defaultScheduler();
    if (!s)
        throw std::logic_error("No scheduler is installed for the app-wide timers");
    return *s;
}

std::shared_ptr<FiatPriceUpdater>
AppReactions::priceUpdater(const std::shared_ptr<SettingsStore>& settings,
                           const std::shared_ptr<FiatConversionStore>& store) {
    // One updater per pair of stores, so that every fetch of a currency shares one sequence.
    if (!m_priceUpdater || m_priceUpdaterSettings.lock() != settings || m_priceUpdaterStore.lock() != store) {
        m_priceUpdater = std::make_shared<FiatPriceUpdater>(settings, store, m_env.priceSource);
        m_priceUpdaterSettings = settings;
        m_priceUpdaterStore = store;
    }
    return m_priceUpdater;
}

// 1. Authentication state.
void AppReactions::startAuthenticationStateChange(std::shared_ptr<AuthenticationStore> authenticationStore,
                                                  QPointer<QObject> navigatorKey) {
    (void)navigatorKey; // navigation goes through the environment's root-navigator functions
    if (m_env.authenticatedErrors) {
        // Replaced, not added to: a second start must not show every later error twice.
        m_errorListener = m_env.authenticatedErrors->listen(
            [auth = std::weak_ptr(authenticationStore)](const QString& text) {
                const std::shared_ptr<AuthenticationStore> store = auth.lock();
                if (store &&
                    reactive::untracked([&] { return store->state.get(); }) == AuthenticationState::allowed)
                    detach(ExceptionHandler::showError(text, 3), QStringLiteral("showError"));
            });
    }
    if (m_authenticationAutorun)
        return;
    m_authenticationStore = authenticationStore;
    m_authenticationAutorun = reactive::autorun(
        [this, auth = authenticationStore.get()] {
            const AuthenticationState state = auth->state.get();
            reactive::Untracked untracked;
            detach(onAuthenticationState(state), QStringLiteral("Authentication state change"));
        },
        {.name = "startAuthenticationStateChange"});
}

QCoro::Task<> AppReactions::onAuthenticationState(AuthenticationState state) {
    const std::shared_ptr<bool> alive = m_alive;
    // Held by this frame: the functions' captures stay alive while their tasks run.
    const AppReactionEnvironment env = m_env;
    if (state == AuthenticationState::installed) {
        std::exception_ptr error;
        try {
            bool needsDevice = false;
            if (env.requireHardwareWalletConnection)
                needsDevice = co_await env.requireHardwareWalletConnection();
            if (!needsDevice && env.loadCurrentWallet)
                co_await env.loadCurrentWallet();
        } catch (...) {
            error = std::current_exception();
        }
        if (!error)
            co_return;
        if (*alive)
            m_walletLoadingError = describeError(error);
        co_await ExceptionHandler::resetLastPopupDate();
        ErrorDetails details;
        details.exception = describeError(error);
        co_await ExceptionHandler::onError(std::move(details));
        co_return;
    }
    if (state != AuthenticationState::allowed && state != AuthenticationState::allowedCreate)
        co_return;

    bool needsDevice = false;
    if (state == AuthenticationState::allowed && env.requireHardwareWalletConnection)
        needsDevice = co_await env.requireHardwareWalletConnection();
    if (!*alive)
        co_return;
    if (needsDevice && env.openDeviceConnection) {
        co_await env.openDeviceConnection();
    } else if (env.replaceRouteStack) {
        env.replaceRouteStack(QStringLiteral("/dashboard"));
    }
    if (!*alive)
        co_return;

    if (env.markReadyToOpenPage) {
        auto markReady = [mark = env.markReadyToOpenPage] {
            detach(callHeld(mark), QStringLiteral("markReadyToOpenPage"));
        };
        if (env.afterNextFrame)
            env.afterNextFrame(std::move(markReady));
        else
            QTimer::singleShot(0, std::move(markReady));
    }
    if (env.authenticatedErrors) {
        if (const std::optional<QString> latest = env.authenticatedErrors->latest())
            co_await ExceptionHandler::showError(*latest);
    }
}

// 3. Current wallet.
void AppReactions::startCurrentWalletChangeReaction(
    std::shared_ptr<AppStore> appStore, std::shared_ptr<SettingsStore> settingsStore,
    std::shared_ptr<FiatConversionStore> fiatConversionStore) {
    m_currentWalletReaction.dispose();
    m_currentWalletPriceReaction.dispose();
    AppStore* store = appStore.get();
    m_currentWalletReaction =
        reactive::reaction([store] { return store->wallet.get(); },
                           [this, weakStore = std::weak_ptr<AppStore>(appStore),
                            settingsStore](const std::shared_ptr<WalletBase>& wallet) {
                               if (wallet)
                                   detach(onCurrentWallet(wallet, weakStore, settingsStore),
                                          QStringLiteral("Current wallet change"));
                           },
                           {.name = "startCurrentWalletChangeReaction"});
    m_currentWalletPriceReaction = reactive::reaction(
        [store] { return store->wallet.get(); },
        [this, settingsStore, fiatConversionStore](const std::shared_ptr<WalletBase>& wallet) {
            if (!wallet || pricesDisabled(settingsStore->fiatApiMode.get()))
                return;
            detach(fetchWalletPrices(wallet, priceUpdater(settingsStore, fiatConversionStore), false),
                   QStringLiteral("Current wallet prices"));
        },
        {.name = "startCurrentWalletChangeReaction.prices"});
}

QCoro::Task<> AppReactions::onCurrentWallet(std::shared_ptr<WalletBase> wallet,
                                            std::weak_ptr<AppStore> appStore,
                                            std::shared_ptr<SettingsStore> settings) {
    const std::shared_ptr<bool> alive = m_alive;
    const AppReactionEnvironment env = m_env;
    // A wallet replaced while this waited must neither take the watchers from the one now current nor
    // be connected after it was closed.
    const auto stillCurrent = [&] {
        const std::shared_ptr<AppStore> store = appStore.lock();
        return *alive && store && reactive::untracked([&] { return store->wallet.get(); }) == wallet;
    };
    if (env.ensureGroupHasHashedIdentifier)
        co_await env.ensureGroupHasHashedIdentifier(wallet);
    const std::shared_ptr<Node> node = currentNodeFor(*wallet, *settings);
    if (!stillCurrent())
        co_return;
    startWalletSyncStatusChangeReaction(wallet, settings);
    startCheckConnectionReaction(wallet, settings);
    co_await yieldToLoop();
    if (!stillCurrent())
        co_return;

    const WalletType type = wallet->type();
    if (hasAutoGeneratedSubaddresses(type)) {
        const AutoGenerateSubaddressStatus status = settings->autoGenerateSubaddressStatus.get();
        wallet->setEnabledAutoGenerateSubaddress(status == AutoGenerateSubaddressStatus::enabled ||
                                                 status == AutoGenerateSubaddressStatus::initialized);
    }
    if (type == WalletType::bitcoin && env.updatePayjoinState)
        env.updatePayjoinState(*wallet, settings->usePayjoin.get());
    co_await connectThroughTorIfOn(wallet, node, *settings);
    SyncingSyncStatus::blockHistory().clear();

    const std::shared_ptr<WalletInfo>& info = wallet->walletInfo();
    if (info && info->address.isEmpty()) {
        info->address = wallet->walletAddresses().address();
        info->save();
    }
    if ((isEvmWalletType(type) || type == WalletType::solana) && env.discoverAndAddWalletTokens)
        co_await env.discoverAndAddWalletTokens(wallet);
}

QCoro::Task<> AppReactions::connectThroughTorIfOn(std::shared_ptr<WalletBase> wallet,
                                                  std::shared_ptr<Node> node, const SettingsStore& settings) {
    if (settings.currentBuiltinTor.get()) {
        const std::function<QCoro::Task<>()> ensureTorStarted = m_env.ensureTorStarted;
        if (!ensureTorStarted)
            throw std::runtime_error("The built-in Tor is on but cannot be started here; not connecting");
        co_await ensureTorStarted();
    }
    co_await wallet->connectToNode(std::move(node));
}

QCoro::Task<> AppReactions::fetchWalletPrices(std::shared_ptr<WalletBase> wallet,
                                              std::shared_ptr<FiatPriceUpdater> prices,
                                              bool skipPotentialScams) {
    // The shown price stays while the new one loads.
    co_await prices->update(wallet->currency());
    if (!hasTokens(wallet->type()) || !m_env.walletTokens)
        co_return;
    for (const CryptoCurrency::Ptr& token : m_env.walletTokens(*wallet)) {
        if (!token || !token->enabled() || (skipPotentialScams && token->isPotentialScam()))
            continue;
        detach(prices->update(token), QStringLiteral("Token price"));
    }
}

// 4. Fiat currency.
void AppReactions::startCurrentFiatChangeReaction(std::shared_ptr<AppStore> appStore,
                                                  std::shared_ptr<SettingsStore> settingsStore,
                                                  std::shared_ptr<FiatConversionStore> fiatConversionStore) {
    SettingsStore* settings = settingsStore.get();
    m_fiatCurrencyReaction = reactive::reaction(
        [settings] { return settings->fiatCurrency.get(); },
        [this, appStore, settingsStore, fiatConversionStore](const FiatCurrency*) {
            const std::shared_ptr<WalletBase> wallet = appStore->wallet.get();
            if (!wallet || pricesDisabled(settingsStore->fiatApiMode.get()))
                return;
            detach(priceUpdater(settingsStore, fiatConversionStore)->update(wallet->currency()),
                   QStringLiteral("Fiat currency change"));
        },
        {.name = "startCurrentFiatChangeReaction"});
}

// 5. Fiat price mode.
void AppReactions::startCurrentFiatApiModeChangeReaction(
    std::shared_ptr<AppStore> appStore, std::shared_ptr<SettingsStore> settingsStore,
    std::shared_ptr<FiatConversionStore> fiatConversionStore) {
    SettingsStore* settings = settingsStore.get();
    m_fiatApiModeReaction = reactive::reaction(
        [settings] { return settings->fiatApiMode.get(); },
        [this, appStore, settingsStore, fiatConversionStore](const FiatApiMode* mode) {
            const std::shared_ptr<WalletBase> wallet = appStore->wallet.get();
            if (!wallet || pricesDisabled(mode))
                return;
            detach(priceUpdater(settingsStore, fiatConversionStore)->update(wallet->currency()),
                   QStringLiteral("Fiat price mode change"));
        },
        {.name = "startCurrentFiatApiModeChangeReaction"});
}

// 6. Current nodes. Replaced at every start, so that a re-initialisation does not connect twice.
void AppReactions::startOnCurrentNodeChangeReaction(std::shared_ptr<AppStore> appStore) {
    m_nodeObserver = appStore->settingsStore->nodes.observe(
        [this, appStore](const SettingsStore::NodeMap::Change& change) {
            // The reactions live for the whole process; the coroutine gets them as an argument, not a
            // capture, so nothing it reads dies with the lambda.
            auto connect = [](AppReactions* self, std::shared_ptr<AppStore> store,
                              std::optional<Node> newNode) -> QCoro::Task<> {
                if (!newNode)
                    throw std::runtime_error("The current node was removed");
                if (!newNode->hasTypeRaw())
                    throw std::runtime_error("The new current node has no wallet type");
                const WalletType type = deserializeFromInt(newNode->typeRaw());
                const std::shared_ptr<WalletBase> wallet =
                    reactive::untracked([&] { return store->wallet.get(); });
                if (!wallet)
                    throw std::runtime_error("No wallet is current");
                // Like the current-wallet reaction: never a connection that would bypass the built-in Tor.
                if (wallet->type() == type)
                    co_await self->connectThroughTorIfOn(wallet, std::make_shared<Node>(*newNode),
                                                         *store->settingsStore);
            };
            detach(connect(this, appStore, change.newValue), QStringLiteral("Current node change"));
        });
}

// 9. Fiat rate timer.
QCoro::Task<> AppReactions::startFiatRateUpdate(std::shared_ptr<AppStore> appStore,
                                                std::shared_ptr<SettingsStore> settingsStore,
                                                std::shared_ptr<FiatConversionStore> fiatConversionStore) {
    if (m_fiatRateAutorun)
        co_return;
    auto refresh = [this, appStore, settingsStore, fiatConversionStore] {
        const std::shared_ptr<WalletBase> wallet = appStore->wallet.get();
        if (!wallet || pricesDisabled(settingsStore->fiatApiMode.get()))
            return;
        detach(fetchWalletPrices(wallet, priceUpdater(settingsStore, fiatConversionStore), true),
               QStringLiteral("Fiat rate refresh"));
    };
    // Runs at once and at every mode change: at most one refresh timer runs at any time.
    SettingsStore* settings = settingsStore.get();
    m_fiatRateAutorun = reactive::autorun(
        [this, settings, refresh] {
            const bool disabled = pricesDisabled(settings->fiatApiMode.get());
            reactive::Untracked untracked;
            m_fiatRateTimer.reset();
            if (disabled)
                return;
            m_fiatRateTimer = std::make_unique<PeriodicTimer>(scheduler(), fiatRefreshInterval, refresh);
            refresh();
        },
        {.name = "startFiatRateUpdate"});
}

// 7. Sync status of the current wallet.
void AppReactions::startWalletSyncStatusChangeReaction(std::shared_ptr<WalletBase> wallet,
                                                       std::shared_ptr<SettingsStore> settingsStore) {
    m_syncStatusReaction.dispose();
    const std::weak_ptr<WalletBase> weak = wallet;
    m_syncStatusReaction = reactive::reaction(
        [weak] {
            const std::shared_ptr<WalletBase> w = weak.lock();
            return w ? w->syncStatus.get() : SyncStatusPtr();
        },
        [this, weak, settingsStore](const SyncStatusPtr& status) {
            const std::shared_ptr<WalletBase> w = weak.lock();
            if (!w || !status)
                return;
            try {
                if (isSyncStatus<ConnectedSyncStatus>(status)) {
                    resetSyncStartTime();
                    detach(w->startSync(), QStringLiteral("startSync"));
                } else if (isSyncStatus<SyncingSyncStatus>(status)) {
                    if (m_env.setWakeLock)
                        m_env.setWakeLock(true);
                } else if (isSyncStatus<SyncedSyncStatus>(status)) {
                    if (m_env.setWakeLock)
                        m_env.setWakeLock(false);
                    resetSyncStartTime();
                    SyncingSyncStatus::blockHistory().clear();
                    if (w->type() == WalletType::bitcoin && settingsStore->usePayjoin.get() &&
                        m_env.resumePayjoinSessions)
                        m_env.resumePayjoinSessions(*w);
                } else if (isSyncStatus<FailedSyncStatus>(status)) {
                    if (m_env.setWakeLock)
                        m_env.setWakeLock(false);
                    resetSyncStartTime();
                }
            } catch (...) {
                logFailure(QStringLiteral("Sync status change"), std::current_exception());
            }
        },
        {.name = "startWalletSyncStatusChangeReaction"});
}

// 8. Connection check.
void AppReactions::startCheckConnectionReaction(std::shared_ptr<WalletBase> wallet,
                                                std::shared_ptr<SettingsStore> settingsStore) {
    m_connectionCheck.reset();
    // A check that is still waiting for its node when the next tick comes is not started twice.
    auto busy = std::make_shared<bool>(false);
    m_connectionCheck = std::make_unique<PeriodicTimer>(
        scheduler(), connectionCheckInterval,
        [this, weak = std::weak_ptr<WalletBase>(wallet), settingsStore, busy] {
            if (*busy)
                return;
            *busy = true;
            [[maybe_unused]] auto detached = [](QCoro::Task<> check,
                                                std::shared_ptr<bool> flag) -> QCoro::Task<> {
                try {
                    co_await check;
                } catch (...) {
                    logFailure(QStringLiteral("Connection check"), std::current_exception());
                }
                *flag = false;
            }(checkConnection(weak, settingsStore), busy);
        });
}

QCoro::Task<> AppReactions::checkConnection(std::weak_ptr<WalletBase> weak,
                                            std::shared_ptr<SettingsStore> settings) {
    const std::shared_ptr<WalletBase> wallet = weak.lock();
    if (!wallet)
        co_return;
    const SyncStatusPtr status = wallet->syncStatus.get();
    if (wallet->type() == WalletType::bitcoin && isSyncStatus<SyncingSyncStatus>(status))
        co_return;
    const QStringList kinds = m_env.connectivity ? m_env.connectivity() : QStringList();
    const std::shared_ptr<Node> node = currentNodeFor(*wallet, *settings);
    if (kinds.contains(QStringLiteral("none"))) {
        const bool reachable = co_await probe(node);
        if (!reachable) {
            reactive::runInAction([&] { wallet->syncStatus.set(std::make_shared<FailedSyncStatus>()); });
            co_return;
        }
    }
    const SyncStatusPtr now = wallet->syncStatus.get();
    if (wallet->type() != WalletType::bitcoin &&
        (isSyncStatus<LostConnectionSyncStatus>(now) || isSyncStatus<FailedSyncStatus>(now))) {
        const bool reachable = co_await probe(node);
        if (reachable)
            co_await connectThroughTorIfOn(wallet, node, *settings);
    }
}

QCoro::Task<bool> AppReactions::probe(std::shared_ptr<Node> node) {
    const std::function<QCoro::Task<bool>(std::shared_ptr<Node>)> probeNode = m_env.probeNode;
    if (probeNode)
        co_return co_await probeNode(std::move(node));
    co_return co_await node->requestNode();
}

AppReactions& appReactions() {
    static AppReactions reactions;
    return reactions;
}

} // namespace qv
