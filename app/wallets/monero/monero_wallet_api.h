#pragma once
// The process-wide current Monero wallet and the calls every engine operation makes on it. One Monero
// wallet is live at a time: the wallet service sets the current handle when it creates, opens or
// restores a wallet, and every call here acts on that handle. Blocking calls (daemon set-up, the
// synchronised test, store, daemon height, close) run on pool workers given the handle as an integer;
// all others run on the calling (UI) thread.

#include "core/async_mutex.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>

namespace qv::monero {

// ---- process-wide state ----
// The current native wallet, null when none, and its path as the library knows it.
void* currentWallet();
void setCurrentWallet(void* wallet);
QString currentWalletPath();
// The library's wallet manager, made on first use.
void* walletManager();
// Every native wallet the service has open, by wallet path (directory "/" name).
std::map<QString, void*>& openedWalletsByPath();
// Serialises the native stores.
AsyncMutex& storeMutex();

// The status (0 ok) and error text of a wallet's last call.
int walletStatus(void* wallet);
QString walletErrorString(void* wallet);

// Connects the current wallet to a daemon; true when the library reported no error. Throws
// SetupWalletException with the library's text (except "no tx keys found for this txid"). The
// library's log is then "logs/moneroc.log" in the application directory.
QCoro::Task<bool> setupNodeSync(QString address, QString login, QString password, QString proxyAddress,
                                bool useSSL);
void setTrustedDaemon(bool trusted);
void startRefreshSync();
// The listener's new-transaction flag, reset once read; false without a listener.
bool isNewTransactionExist();
// The wallet's scanned height; 0 without a wallet.
int getSyncingHeight();
int getCurrentHeight();

// The daemon height, cached; at most one read of it is in flight at a time.
QCoro::Task<int> getNodeHeight();
int getNodeHeightSync();
QCoro::Task<int> refreshNodeHeight();
// For tests: forget the cached height and any refresh in flight.
void resetNodeHeightCache();

// Stores the current wallet when it reports itself synchronised, when forced, for a new handle, or once
// 75,000 blocks have passed since the last store.
QCoro::Task<void> storeSync(bool force = false);
inline QCoro::Task<void> store() {
    return storeSync(false);
}
// For tests: forget the last store.
void resetStoreBookkeeping();

void setRefreshFromBlockHeight(int height);
// Also stores the wallet, so that the flag survives a restart.
void setRecoveringFromSeed(bool recovering);
void rescanBlockchainAsync();
// Throws MoneroWalletException with the library's text.
void setPasswordSync(const QString& password);

// Background synchronisation of `wallet` with its password (custom-password mode), unless it has no spend
// key. A failure is only logged: the wallet stays usable without it.
void setupBackgroundSync(const QString& password, void* wallet);
// The wallet (the current one when null) has a spend key of zeros only.
bool isViewOnlyBySpendKey(void* wallet = nullptr);

// Closes a native wallet on a worker (storing it first when `store`); the manager's error text is read
// and dropped. True when the library reports the wallet closed.
QCoro::Task<bool> closeWalletOnWorker(void* manager, void* wallet, bool store);

// The native calls the store rule and the daemon-height cache make, replaceable in tests that need
// heights no local chain gives. They run on workers.
struct WalletCalls {
    std::function<bool(std::uintptr_t wallet)> synchronized;
    std::function<int(std::uintptr_t wallet)> height;
    std::function<bool(std::uintptr_t wallet)> store;
    std::function<std::uint64_t(std::uintptr_t wallet)> daemonHeight;
};
// Installs `calls` (an empty member takes the native one); returns the previous set.
WalletCalls setWalletCalls(WalletCalls calls);

} // namespace qv::monero
