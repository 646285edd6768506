#pragma once
// The app-wide store of what is current: the open wallet, the page on top of the root navigator and the
// amount parser for the Bitcoin display unit. Opening another wallet goes through changeCurrentWallet.

#include "app_core/amount_parsing_proxy.h"
#include "app_core/authentication_store.h"
#include "core/wallet_base.h"
#include "settings/settings_enums.h"
#include "settings/settings_store.h"
#include "settings/theme_store.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

namespace qv {

// The WalletConnect wallet kit as the store drives it when the current wallet changes.
class WalletKitService {
public:
    virtual ~WalletKitService() = default;
    // Forgets the connection state of the previous wallet at once.
    virtual void resetConnectionState() = 0;
    virtual QCoro::Task<> onDispose() = 0;
    virtual void create() = 0;
    virtual QCoro::Task<> init() = 0;
};

// The chains whose wallets can use WalletConnect.
bool isWalletConnectCompatibleChain(WalletType type);

class AppStore {
public:
    AppStore(std::shared_ptr<AuthenticationStore> authenticationStore,
             std::shared_ptr<SettingsStore> settingsStore, std::shared_ptr<ThemeStore> themeStore);
    ~AppStore();
    AppStore(const AppStore&) = delete;
    AppStore& operator=(const AppStore&) = delete;

    const std::shared_ptr<AuthenticationStore> authenticationStore;
    const std::shared_ptr<SettingsStore> settingsStore;
    const std::shared_ptr<ThemeStore> themeStore;

    reactive::Observable<std::shared_ptr<WalletBase>> wallet;
    reactive::Observable<std::optional<QString>> currentRouteName;
    reactive::Observable<std::shared_ptr<const AmountParsingProxy>> _amountParsingProxy;
    reactive::Computed<std::shared_ptr<const AmountParsingProxy>> amountParsingProxy{
        [this] { return _amountParsingProxy.get(); }};

    // Absent until the WalletConnect subsystem provides it; the queue then drives it.
    void setWalletKitService(std::shared_ptr<WalletKitService> service) { m_walletKit = std::move(service); }

    // Closes the current wallet (cleaning up only when the type changes), makes `newWallet` current,
    // hands it the global error sink, re-arms WalletConnect and persists the choice. A failing close
    // leaves the old wallet current and reaches the caller.
    QCoro::Task<> changeCurrentWallet(std::shared_ptr<WalletBase> newWallet);

    // True while queued WalletConnect actions are still running.
    bool walletConnectBusy() const { return m_walletConnectRunning; }

    QString toString() const;

private:
    struct WalletConnectAction {
        bool setUp;
        std::shared_ptr<WalletKitService> kit;
    };
    void enqueueWalletConnect(bool setUp);
    QCoro::Task<> drainWalletConnect();

    std::shared_ptr<WalletKitService> m_walletKit;
    std::deque<WalletConnectAction> m_walletConnectQueue;
    bool m_walletConnectRunning = false;
    // Lets a queue drain that outlives the store notice it and stop.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    reactive::Disposer m_unitReaction;
};

// Keeps AppStore.currentRouteName in step with the root navigator's page routes.
struct RouteInfo {
    std::optional<QString> name; // routes that the route table does not name have none
    bool isPageRoute = true;
};

class AppRouteObserver {
public:
    explicit AppRouteObserver(std::shared_ptr<AppStore> appStore) : m_appStore(std::move(appStore)) {}
    void didPush(const RouteInfo& route, const RouteInfo* previousRoute);
    void didPop(const RouteInfo& route, const RouteInfo* previousRoute);

private:
    std::shared_ptr<AppStore> m_appStore;
};

} // namespace qv
