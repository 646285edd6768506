#include "wallets/monero/monero_wallet_api.h"

#include "core/app_directory.h"
#include "core_services/print_v.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/library_pool.h"
#include "wallets/monero/monero_coins.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_transaction_history.h"

#include <QCoroFuture>

#include <algorithm>
#include <optional>

namespace qv::monero {

namespace {

void* g_wallet = nullptr;
QString g_walletPath;
void* g_manager = nullptr;

// The daemon height as last read, and the read in flight that every caller shares.
int g_nodeHeight = 0;
bool g_nodeHeightRefreshing = false;
std::optional<QFuture<std::optional<std::uint64_t>>> g_nodeHeightRead;
// Tells the reads apart, so that only the one still in flight is recorded.
std::uint64_t g_nodeHeightReadNumber = 0;

std::uintptr_t g_lastStoredHandle = 0;
int g_lastStoredHeight = 0;

// A block count from the library as the int the engine keeps; heights never approach the limit.
int heightFrom(std::uint64_t value) {
    return value > static_cast<std::uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(value);
}

WalletCalls nativeCalls() {
    return WalletCalls{
        [](std::uintptr_t w) { return DRAZMEL(MONERO_Wallet_synchronized)(handleFrom(w)); },
        [](std::uintptr_t w) { return heightFrom(DRAZMEL(MONERO_Wallet_blockChainHeight)(handleFrom(w))); },
        [](std::uintptr_t w) { return DRAZMEL(MONERO_Wallet_store)(handleFrom(w), ""); },
        [](std::uintptr_t w) { return DRAZMEL(MONERO_Wallet_daemonBlockChainHeight)(handleFrom(w)); },
    };
}

WalletCalls& walletCalls() {
    static WalletCalls calls = nativeCalls();
    return calls;
}

// Started and not awaited by the synchronous reader.
QCoro::Task<void> refreshNodeHeightDetached() {
    try {
        co_await refreshNodeHeight();
    } catch (const std::exception& e) {
        printV(QStringLiteral("error refreshing node height: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

void* currentWallet() {
    return g_wallet;
}

void setCurrentWallet(void* wallet) {
    // The history and coins handles belong to the wallet that was current.
    forgetHistoryHandle();
    forgetCoinsHandle();
    g_walletPath = wallet == nullptr ? QString() : takeText(DRAZMEL(MONERO_Wallet_path)(wallet));
    g_wallet = wallet;
}

QString currentWalletPath() {
    return g_walletPath;
}

void* walletManager() {
    if (g_manager == nullptr)
        g_manager = DRAZMEL(MONERO_WalletManagerFactory_getWalletManager)();
    return g_manager;
}

std::map<QString, void*>& openedWalletsByPath() {
    static std::map<QString, void*> wallets;
    return wallets;
}

AsyncMutex& storeMutex() {
    static AsyncMutex mutex;
    return mutex;
}

int walletStatus(void* wallet) {
    return DRAZMEL(MONERO_Wallet_status)(wallet);
}
QString walletErrorString(void* wallet) {
    return takeText(DRAZMEL(MONERO_Wallet_errorString)(wallet));
}

QCoro::Task<bool> setupNodeSync(QString address, QString login, QString password, QString proxyAddress,
                                bool useSSL) {
#ifndef NDEBUG
    // Never the password.
    printV(QStringLiteral("setupNodeSync: daemon %1, ssl %2, proxy %3, login %4")
               .arg(address, useSSL ? QStringLiteral("true") : QStringLiteral("false"), proxyAddress, login));
#endif
    void* const wallet = currentWallet();
    if (wallet == nullptr)
        throw SetupWalletException(QStringLiteral("no wallet is open"));
    printV("init: start");
    const std::uintptr_t handle = handleValue(wallet);
    const QByteArray daemon = address.toUtf8(), user = login.toUtf8(), secret = password.toUtf8(),
                     proxy = proxyAddress.toUtf8();
    QFuture<bool> call = runLibraryCall([handle, daemon, user, secret, proxy, useSSL] {
        return DRAZMEL(MONERO_Wallet_init)(handleFrom(handle), daemon.constData(), 0, user.constData(),
                                           secret.constData(), useSSL, false, proxy.constData());
    });
    co_await call;
    printV("init: end");
    const int status = walletStatus(wallet);
    if (status != 0) {
        const QString error = walletErrorString(wallet);
        if (error != QLatin1String("no tx keys found for this txid")) {
            printV(QStringLiteral("error: ") + error);
            throw SetupWalletException(error);
        }
    }
    // The library's own log goes beside the application's logs, never into the folder the program was
    // started from; the library bounds its size.
    const QDir appDir = getAppDir();
    appDir.mkpath(QStringLiteral("logs"));
    const QByteArray logPath =
        QDir::toNativeSeparators(appDir.filePath(QStringLiteral("logs/moneroc.log"))).toUtf8();
    DRAZMEL(MONERO_Wallet_init3)(wallet, "", "moneroc", logPath.constData(), true);
    co_return status == 0;
}

void setTrustedDaemon(bool trusted) {
    if (void* w = currentWallet())
        DRAZMEL(MONERO_Wallet_setTrustedDaemon)(w, trusted);
}

void startRefreshSync() {
    if (void* w = currentWallet())
        DRAZMEL(MONERO_Wallet_startRefresh)(w);
}

bool isNewTransactionExist() {
    void* const w = currentWallet();
    if (w == nullptr)
        return false;
    void* const listener = DRAZMEL(MONERO_qv_getWalletListener)(w);
    if (listener == nullptr)
        return false;
    const bool exists = DRAZMEL(MONERO_qv_WalletListener_isNewTransactionExist)(listener);
    DRAZMEL(MONERO_qv_WalletListener_resetIsNewTransactionExist)(listener);
    return exists;
}

int getSyncingHeight() {
    void* const w = currentWallet();
    return w == nullptr ? 0 : heightFrom(DRAZMEL(MONERO_Wallet_blockChainHeight)(w));
}

int getCurrentHeight() {
    return getSyncingHeight();
}

QCoro::Task<int> refreshNodeHeight() {
    if (!g_nodeHeightRead) {
        void* const w = currentWallet();
        if (w == nullptr)
            co_return g_nodeHeight;
        try {
            g_nodeHeightRefreshing = true;
            const std::uintptr_t handle = handleValue(w);
            const auto read = walletCalls().daemonHeight;
            ++g_nodeHeightReadNumber;
            g_nodeHeightRead = runLibraryCall([handle, read]() -> std::optional<std::uint64_t> {
                try {
                    return read(handle);
                } catch (...) {
                    return std::nullopt;
                }
            });
        } catch (const std::exception& e) {
            printV(QStringLiteral("error refreshing node height: ") + QString::fromUtf8(e.what()));
            g_nodeHeightRefreshing = false;
            g_nodeHeightRead.reset();
            co_return g_nodeHeight;
        }
    }
    // Every caller awaits the same read; the first to resume records it and lets it go.
    QFuture<std::optional<std::uint64_t>> read = *g_nodeHeightRead;
    const std::uint64_t number = g_nodeHeightReadNumber;
    const std::optional<std::uint64_t> value = co_await read;
    if (g_nodeHeightRead && g_nodeHeightReadNumber == number) {
        if (value)
            g_nodeHeight = heightFrom(*value);
        g_nodeHeightRead.reset();
        g_nodeHeightRefreshing = false;
    }
    co_return g_nodeHeight;
}

int getNodeHeightSync() {
    if (g_nodeHeightRefreshing)
        return g_nodeHeight;
    if (g_nodeHeight != 0) {
        if (void* w = currentWallet()) {
            void* const listener = DRAZMEL(MONERO_qv_getWalletListener)(w);
            if (listener != nullptr && DRAZMEL(MONERO_qv_WalletListener_height)(listener) == 1)
                return g_nodeHeight;
        }
    }
    refreshNodeHeightDetached();
    return g_nodeHeight;
}

QCoro::Task<int> getNodeHeight() {
    const int value = getNodeHeightSync();
    if (value != 0)
        co_return value;
    const int refreshed = co_await refreshNodeHeight();
    co_return refreshed;
}

void resetNodeHeightCache() {
    g_nodeHeight = 0;
    g_nodeHeightRefreshing = false;
    g_nodeHeightRead.reset();
    ++g_nodeHeightReadNumber;
}

QCoro::Task<void> storeSync(bool force) {
    if (currentWallet() == nullptr)
        co_return;
    // Held from the first read to the write: a close waits for it, so the wallet read here is never
    // freed under the store, and a store queued behind another sees that one's bookkeeping.
    AsyncMutex::Lock held = co_await storeMutex().lock();
    void* const w = currentWallet();
    if (w == nullptr)
        co_return;
    const std::uintptr_t handle = handleValue(w);
    const WalletCalls calls = walletCalls();
    QFuture<bool> synchronizedRead = runLibraryCall([calls, handle] { return calls.synchronized(handle); });
    const bool synchronized = co_await synchronizedRead;
    const int height = calls.height(handle);
    if (handle == g_lastStoredHandle && height < g_lastStoredHeight + 75000 && !synchronized && !force)
        co_return;
    g_lastStoredHandle = handle;
    g_lastStoredHeight = height;
    QFuture<bool> write = runLibraryCall([calls, handle] { return calls.store(handle); });
    co_await write;
}

void resetStoreBookkeeping() {
    g_lastStoredHandle = 0;
    g_lastStoredHeight = 0;
}

WalletCalls setWalletCalls(WalletCalls calls) {
    WalletCalls previous = walletCalls();
    const WalletCalls native = nativeCalls();
    walletCalls() =
        WalletCalls{calls.synchronized ? calls.synchronized : native.synchronized,
                    calls.height ? calls.height : native.height, calls.store ? calls.store : native.store,
                    calls.daemonHeight ? calls.daemonHeight : native.daemonHeight};
    return previous;
}

void setRefreshFromBlockHeight(int height) {
    if (void* w = currentWallet())
        DRAZMEL(MONERO_Wallet_setRefreshFromBlockHeight)
    (w, static_cast<std::uint64_t>(height < 0 ? 0 : height));
}

void setRecoveringFromSeed(bool recovering) {
    if (void* w = currentWallet()) {
        DRAZMEL(MONERO_Wallet_setRecoveringFromSeed)(w, recovering);
        DRAZMEL(MONERO_Wallet_store)(w, "");
    }
}

void rescanBlockchainAsync() {
    if (void* w = currentWallet())
        DRAZMEL(MONERO_Wallet_rescanBlockchainAsync)(w);
}

void setPasswordSync(const QString& password) {
    void* const w = currentWallet();
    if (w == nullptr)
        throw MoneroWalletException(QStringLiteral("no wallet is open"));
    DRAZMEL(MONERO_Wallet_setPassword)(w, password.toUtf8().constData());
    if (walletStatus(w) != 0)
        throw MoneroWalletException(walletErrorString(w));
}

void setupBackgroundSync(const QString& password, void* wallet) {
    // A wallet without its spend key has nothing to hand to a background sync.
    if (wallet == nullptr || isViewOnlyBySpendKey(wallet))
        return;
    constexpr int kCustomPassword = 2;
    DRAZMEL(MONERO_Wallet_setupBackgroundSync)(wallet, kCustomPassword, password.toUtf8().constData(), "");
    if (walletStatus(wallet) != 0)
        printV(QStringLiteral("setupBackgroundSync: ") + walletErrorString(wallet));
}

bool isViewOnlyBySpendKey(void* wallet) {
    void* const w = wallet != nullptr ? wallet : currentWallet();
    if (w == nullptr)
        return false;
    const QString key = takeText(DRAZMEL(MONERO_Wallet_secretSpendKey)(w));
    // Reads as the number 0: digits only, every one of them 0.
    return !key.isEmpty() &&
           std::all_of(key.begin(), key.end(), [](QChar c) { return c == QLatin1Char('0'); });
}

QCoro::Task<bool> closeWalletOnWorker(void* manager, void* wallet, bool store) {
    // A store, coins or history worker still reading the wallet would read freed memory: it finishes first.
    AsyncMutex::Lock storing = co_await storeMutex().lock();
    AsyncMutex::Lock coins = co_await coinsMutex().lock();
    AsyncMutex::Lock history = co_await txHistoryMutex().lock();
    const std::uintptr_t m = handleValue(manager), w = handleValue(wallet);
    QFuture<bool> call = runLibraryCall([m, w, store] {
        const bool closed = DRAZMEL(MONERO_WalletManager_closeWallet)(handleFrom(m), handleFrom(w), store);
        takeText(DRAZMEL(MONERO_WalletManager_errorString)(handleFrom(m)));
        return closed;
    });
    const bool closed = co_await call;
    // Before the locks go: what waited for them must not find the closed wallet current.
    if (currentWallet() == wallet)
        setCurrentWallet(nullptr);
    co_return closed;
}

} // namespace qv::monero
