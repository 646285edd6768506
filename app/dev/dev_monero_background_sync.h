#pragma once
// The Monero background-sync test page's state: starts and stops the wallet's background sync, rescans,
// and while its one-second refresh runs reads the heights, keys, seeds and the background-sync flag.
// The page that shows it asks for the PIN first and stops the refresh when it closes.

#include "core/wallet_base.h"
#include "proxies/monero/monero.h"
#include "secrets/key_service.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace qv {

class DevMoneroBackgroundSync {
public:
    static constexpr std::chrono::milliseconds kRefreshInterval{1000};
    static constexpr int kRescanDepth = 10000;

    DevMoneroBackgroundSync(std::shared_ptr<WalletBase> wallet, Monero* monero,
                            std::shared_ptr<KeyService> keys);
    ~DevMoneroBackgroundSync();

    const std::shared_ptr<WalletBase> wallet;

    reactive::Observable<bool> hasRefreshTimer;
    reactive::Observable<std::optional<QString>> localBlockHeight;
    reactive::Observable<std::optional<QString>> nodeBlockHeight;
    reactive::Observable<std::optional<QString>> primaryAddress;
    reactive::Observable<std::optional<QString>> publicViewKey;
    reactive::Observable<std::optional<QString>> privateViewKey;
    reactive::Observable<std::optional<QString>> publicSpendKey;
    reactive::Observable<std::optional<QString>> privateSpendKey;
    reactive::Observable<std::optional<QString>> passphrase;
    reactive::Observable<std::optional<QString>> seed;
    reactive::Observable<std::optional<QString>> seedLegacy;
    reactive::Observable<int> tick;
    reactive::Observable<bool> isBackgroundSyncing;

    void startRefreshTimer();
    void stopRefreshTimer();
    // One refresh; a tick that comes while the previous refresh still runs is skipped.
    QCoro::Task<> setValues();
    bool isRefreshing() const { return m_refreshing; }

    // Failures go to the global handler.
    void startBackgroundSync();
    QCoro::Task<> stopBackgroundSync();
    // From the node height less 10,000, never below 0.
    QCoro::Task<> manualRescan();

private:
    QCoro::Task<> refresh();

    Monero* m_monero;
    std::shared_ptr<KeyService> m_keys;
    std::unique_ptr<QTimer> m_timer;
    int m_ticks = 0;
    bool m_refreshing = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
