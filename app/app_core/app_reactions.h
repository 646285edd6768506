#pragma once
// The cross-cutting behaviour of the running application: reactions and timers that start once and
// follow the app-wide stores (the authentication state, the current wallet, the fiat currency and
// price mode, the current nodes) and the periodic fiat price refresh and connection check. Each one
// is held in a slot and replaced when its start operation runs again (after a backup restore);
// their effects catch and log every failure.

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "app_core/fiat_conversion_store.h"
#include "core/node.h"
#include "core/wallet_base.h"
#include "settings/settings_enums.h"
#include "settings/settings_store.h"

#include <qvreactive/listeners.h>
#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace qv {

// Runs a task every `interval` on a scheduler until cancelled or destroyed. A tick that throws is
// logged and does not stop the timer.
class PeriodicTimer {
public:
    PeriodicTimer(reactive::Scheduler& scheduler, std::chrono::milliseconds interval,
                  std::function<void()> tick);
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    void cancel();
    bool isActive() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Error texts that should reach the user once they are let in. Keeps its latest text: a listener
// added later receives it at once.
class AuthenticatedErrorStream {
public:
    void add(const QString& text);
    std::optional<QString> latest() const { return m_latest; }
    reactive::Disposer listen(std::function<void(const QString&)> listener);

private:
    std::optional<QString> m_latest;
    reactive::Listeners<QString> m_listeners;
};

// The process-wide stream; the wallet-loading service adds to it.
std::shared_ptr<AuthenticatedErrorStream> authenticatedErrorStream();

// The fiat price service as the reactions use it; none means no price is known now (the shown one
// stays). May throw.
class FiatPriceSource {
public:
    virtual ~FiatPriceSource() = default;
    virtual QCoro::Task<std::optional<double>> fetchPrice(CryptoCurrency::Ptr currency,
                                                          const FiatCurrency* fiat, bool torOnly) = 0;
};

// What the reactions call into. Each member belongs to a subsystem of its own; while one is absent
// the steps that need it do nothing (a step that must not go on without it fails and is logged).
struct AppReactionEnvironment {
    // Wallet lifecycle: opens the saved wallet and makes it current.
    std::function<QCoro::Task<>()> loadCurrentWallet;
    std::function<QCoro::Task<>(std::shared_ptr<WalletBase>)> ensureGroupHasHashedIdentifier;
    // Hardware wallets: whether the saved wallet needs its device before it is opened, and the device
    // connection page (with its Ledger callback) that then replaces the route stack.
    std::function<QCoro::Task<bool>()> requireHardwareWalletConnection;
    std::function<QCoro::Task<>()> openDeviceConnection;
    // Coin proxies.
    std::function<QCoro::Task<>(std::shared_ptr<WalletBase>)> discoverAndAddWalletTokens; // EVM, Solana
    std::function<void(WalletBase&, bool usePayjoin)> updatePayjoinState;
    std::function<void(WalletBase&)> resumePayjoinSessions;
    // The wallet's ERC-20, SPL or Tron tokens, enabled or not.
    std::function<QList<CryptoCurrency::Ptr>(WalletBase&)> walletTokens;
    // Prices.
    std::shared_ptr<FiatPriceSource> priceSource;
    // Starts the built-in Tor and waits for its port. Without it no node is connected while the
    // built-in Tor is on: the connection would bypass it.
    std::function<QCoro::Task<>()> ensureTorStarted;
    // Navigation of the root navigator.
    std::function<void(const QString& route)> replaceRouteStack;
    // Runs a function after the next frame; by default on the next turn of the event loop.
    std::function<void(std::function<void()>)> afterNextFrame;
    std::function<QCoro::Task<>()> markReadyToOpenPage;
    // Platform: the system wake lock and the kinds of network connection ("wifi", "none", ...).
    std::function<void(bool on)> setWakeLock;
    std::function<QStringList()> connectivity;
    // Whether a node answers; by default Node::requestNode.
    std::function<QCoro::Task<bool>(std::shared_ptr<Node>)> probeNode;
    // The timers' scheduler; none: the thread's default one.
    reactive::Scheduler* scheduler = nullptr;
    // Error texts for the user after login.
    std::shared_ptr<AuthenticatedErrorStream> authenticatedErrors = authenticatedErrorStream();
};

// Fetches fiat prices into the store. Every fetch carries a sequence number per currency: an answer
// older than one already shown is dropped, and so is one asked for a fiat currency that has changed
// since or that arrives after prices were switched off. A failed fetch leaves the shown price.
class FiatPriceUpdater : public std::enable_shared_from_this<FiatPriceUpdater> {
public:
    FiatPriceUpdater(std::shared_ptr<SettingsStore> settings, std::shared_ptr<FiatConversionStore> store,
                     std::shared_ptr<FiatPriceSource> source);

    // Never throws; failures are logged.
    QCoro::Task<> update(CryptoCurrency::Ptr currency);

private:
    struct Sequence {
        quint64 issued = 0;
        quint64 shown = 0;
    };
    static QCoro::Task<> run(std::shared_ptr<FiatPriceUpdater> self, CryptoCurrency::Ptr currency);

    std::shared_ptr<SettingsStore> m_settings;
    std::shared_ptr<FiatConversionStore> m_store;
    std::shared_ptr<FiatPriceSource> m_source;
    std::unordered_map<CryptoCurrency::Ptr, Sequence, CryptoCurrencyPtrHash, CryptoCurrencyPtrEqual>
        m_sequences;
};

class AppReactions {
public:
    static constexpr std::chrono::seconds fiatRefreshInterval{30};
    static constexpr std::chrono::seconds connectionCheckInterval{5};

    explicit AppReactions(AppReactionEnvironment environment = {});
    ~AppReactions();
    AppReactions(const AppReactions&) = delete;
    AppReactions& operator=(const AppReactions&) = delete;

    // Replaces the environment; running reactions use the new one from their next run.
    void setEnvironment(AppReactionEnvironment environment);
    const AppReactionEnvironment& environment() const { return m_env; }

    // ---- start operations, in the order start-up calls them ----
    void startAuthenticationStateChange(std::shared_ptr<AuthenticationStore> authenticationStore,
                                        QPointer<QObject> navigatorKey);
    void startCurrentWalletChangeReaction(std::shared_ptr<AppStore> appStore,
                                          std::shared_ptr<SettingsStore> settingsStore,
                                          std::shared_ptr<FiatConversionStore> fiatConversionStore);
    void startCurrentFiatChangeReaction(std::shared_ptr<AppStore> appStore,
                                        std::shared_ptr<SettingsStore> settingsStore,
                                        std::shared_ptr<FiatConversionStore> fiatConversionStore);
    void startCurrentFiatApiModeChangeReaction(std::shared_ptr<AppStore> appStore,
                                               std::shared_ptr<SettingsStore> settingsStore,
                                               std::shared_ptr<FiatConversionStore> fiatConversionStore);
    void startOnCurrentNodeChangeReaction(std::shared_ptr<AppStore> appStore);
    QCoro::Task<> startFiatRateUpdate(std::shared_ptr<AppStore> appStore,
                                      std::shared_ptr<SettingsStore> settingsStore,
                                      std::shared_ptr<FiatConversionStore> fiatConversionStore);

    // ---- started for each new current wallet ----
    void startWalletSyncStatusChangeReaction(std::shared_ptr<WalletBase> wallet,
                                             std::shared_ptr<SettingsStore> settingsStore);
    void startCheckConnectionReaction(std::shared_ptr<WalletBase> wallet,
                                      std::shared_ptr<SettingsStore> settingsStore);

    // The last error of opening the saved wallet at start; the login completion shows and clears it.
    const std::optional<QString>& startUpWalletLoadingError() const { return m_walletLoadingError; }
    void clearStartUpWalletLoadingError() { m_walletLoadingError.reset(); }

    bool fiatRefreshTimerRunning() const { return m_fiatRateTimer && m_fiatRateTimer->isActive(); }
    bool connectionCheckRunning() const { return m_connectionCheck && m_connectionCheck->isActive(); }

private:
    reactive::Scheduler& scheduler() const;
    std::shared_ptr<FiatPriceUpdater> priceUpdater(const std::shared_ptr<SettingsStore>& settings,
                                                   const std::shared_ptr<FiatConversionStore>& store);
    QCoro::Task<> onAuthenticationState(AuthenticationState state);
    QCoro::Task<> onCurrentWallet(std::shared_ptr<WalletBase> wallet, std::weak_ptr<AppStore> appStore,
                                  std::shared_ptr<SettingsStore> settings);
    QCoro::Task<> fetchWalletPrices(std::shared_ptr<WalletBase> wallet,
                                    std::shared_ptr<FiatPriceUpdater> prices, bool skipPotentialScams);
    QCoro::Task<> checkConnection(std::weak_ptr<WalletBase> wallet, std::shared_ptr<SettingsStore> settings);
    QCoro::Task<bool> probe(std::shared_ptr<Node> node);
    QCoro::Task<> connectThroughTorIfOn(std::shared_ptr<WalletBase> wallet, std::shared_ptr<Node> node,
                                        const SettingsStore& settings);

    AppReactionEnvironment m_env;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    reactive::Disposer m_authenticationAutorun;
    std::shared_ptr<AuthenticationStore> m_authenticationStore;
    reactive::Disposer m_errorListener;
    reactive::Disposer m_currentWalletReaction;
    reactive::Disposer m_currentWalletPriceReaction;
    reactive::Disposer m_fiatCurrencyReaction;
    reactive::Disposer m_fiatApiModeReaction;
    reactive::Disposer m_nodeObserver;
    reactive::Disposer m_fiatRateAutorun;
    std::unique_ptr<PeriodicTimer> m_fiatRateTimer;
    reactive::Disposer m_syncStatusReaction;
    std::unique_ptr<PeriodicTimer> m_connectionCheck;
    std::shared_ptr<FiatPriceUpdater> m_priceUpdater;
    std::weak_ptr<SettingsStore> m_priceUpdaterSettings;
    std::weak_ptr<FiatConversionStore> m_priceUpdaterStore;
    std::optional<QString> m_walletLoadingError;
};

// The application's reactions (start-up starts them; the login completion reads the wallet-loading
// error).
AppReactions& appReactions();

} // namespace qv
