#include "app_core/app_store.h"

#include "app_core/exception_handler.h"
#include "core/wallet_info.h"
#include "core_services/print_v.h"
#include "settings/preferences_key.h"

namespace qv {

bool isWalletConnectCompatibleChain(WalletType type) {
    return isEvmWalletType(type) || type == WalletType::solana;
}

AppStore::AppStore(std::shared_ptr<AuthenticationStore> authenticationStore,
                   std::shared_ptr<SettingsStore> settingsStore, std::shared_ptr<ThemeStore> themeStore)
    : authenticationStore(std::move(authenticationStore)), settingsStore(std::move(settingsStore)),
      themeStore(std::move(themeStore)) {
    _amountParsingProxy.set(
        std::make_shared<const AmountParsingProxy>(this->settingsStore->displayAmountsInSatoshi.get()));
    m_unitReaction =
        reactive::reaction([this] { return this->settingsStore->displayAmountsInSatoshi.get(); },
                           [this](const BitcoinAmountDisplayMode* mode) {
                               _amountParsingProxy.set(std::make_shared<const AmountParsingProxy>(mode));
                           },
                           {.name = "AppStoreBase._amountParsingProxy"});
}

AppStore::~AppStore() {
    *m_alive = false;
}

QCoro::Task<> AppStore::changeCurrentWallet(std::shared_ptr<WalletBase> newWallet) {
    if (!newWallet)
        throw std::invalid_argument("changeCurrentWallet needs a wallet");
    const std::shared_ptr<WalletBase> old = wallet.get();
    const std::optional<WalletType> oldType = old ? std::optional(old->type()) : std::nullopt;
    if (old)
        co_await old->close(*oldType != newWallet->type());

    reactive::runInAction([&] { wallet.set(newWallet); });
    newWallet->setExceptionHandler([](std::exception_ptr error) { ExceptionHandler::report(error); });

    if (isWalletConnectCompatibleChain(newWallet->type())) {
        if (m_walletKit)
            m_walletKit->resetConnectionState();
        enqueueWalletConnect(true);
    } else if (oldType && isWalletConnectCompatibleChain(*oldType)) {
        enqueueWalletConnect(false);
    }

    qvprefs::Preferences& prefs = settingsStore->sharedPreferences();
    const QString name = newWallet->walletInfo() ? newWallet->walletInfo()->name : QString();
    prefs.setString(PreferencesKey::currentWalletName, name);
    prefs.setInt(PreferencesKey::currentWalletType, serializeToInt(newWallet->type()));
}

void AppStore::enqueueWalletConnect(bool setUp) {
    m_walletConnectQueue.push_back({setUp, m_walletKit});
    if (!m_walletConnectRunning) {
        m_walletConnectRunning = true;
        [[maybe_unused]] auto detached = drainWalletConnect();
    }
}

QCoro::Task<> AppStore::drainWalletConnect() {
    const std::shared_ptr<bool> alive = m_alive;
    while (*alive && !m_walletConnectQueue.empty()) {
        const WalletConnectAction action = m_walletConnectQueue.front();
        m_walletConnectQueue.pop_front();
        if (!action.kit)
            continue;
        if (action.setUp) {
            try {
                co_await action.kit->onDispose();
                action.kit->create();
                co_await action.kit->init();
            } catch (...) {
                // Any failure, not only a standard exception: one escaping here would leave the queue
                // marked busy for good, and no later wallet would get WalletConnect.
                printV(QStringLiteral("WalletConnect setup failed: %1\n")
                           .arg(describeError(std::current_exception())),
                       {}, LogLevel::error);
            }
        } else {
            try {
                co_await action.kit->onDispose();
            } catch (...) {
                printV(QStringLiteral("WalletConnect teardown failed: %1")
                           .arg(describeError(std::current_exception())),
                       {}, LogLevel::error);
            }
        }
    }
    if (*alive)
        m_walletConnectRunning = false;
}

QString AppStore::toString() const {
    const std::shared_ptr<WalletBase>& w = wallet.get();
    const QString walletText =
        w && w->walletInfo() ? WalletBase::idFor(w->walletInfo()->name, w->type()) : QStringLiteral("null");
    const std::shared_ptr<const AmountParsingProxy>& proxy = _amountParsingProxy.get();
    const QString proxyText =
        proxy && proxy->displayMode()
            ? QStringLiteral("AmountParsingProxy(%1)").arg(proxy->displayMode()->title())
            : QStringLiteral("null");
    return QStringLiteral("wallet: ") + walletText + QStringLiteral(",\ncurrentRouteName: ") +
           currentRouteName.get().value_or(QStringLiteral("null")) +
           QStringLiteral(",\namountParsingProxy: ") + proxyText + QStringLiteral("\n    ");
}

void AppRouteObserver::didPush(const RouteInfo& route, const RouteInfo*) {
    if (route.isPageRoute)
        m_appStore->currentRouteName.set(route.name);
}

void AppRouteObserver::didPop(const RouteInfo&, const RouteInfo* previousRoute) {
    if (previousRoute && previousRoute->isPageRoute)
        m_appStore->currentRouteName.set(previousRoute->name);
}

} // namespace qv
