// The connection and synchronisation of a Zcash wallet. One engine run serves every account of the
// database, so a run started by one wallet moves the progress of all open Zcash wallets.

#include "wallets/zcash/zcash_wallet.h"

#include "core/node.h"
#include "core/qt_timer_scheduler.h"
#include "wallets/zcash/zcash_crc32.h"
#include "wallets/zcash/zcash_mempool_service.h"
#include "wallets/zcash/zcash_taddress_rotation.h"
#include "wallets/zcash/zenvik_api/bridge_errors.h"

#include <QDateTime>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <typeinfo>

namespace qv::zcashwallet {

namespace {

namespace api = zenvik::api;
using zenvik::SyncProgress;

constexpr std::chrono::milliseconds kPause{1000};
constexpr std::chrono::milliseconds kSyncedPause{5000};
// A progress line, and a fresh tip query, at most once per this many blocks.
constexpr std::uint32_t kLogEvery = 5000;
// The synchronisation's fixed arguments; the middle one is the checkpoint age of a wallet's own run.
constexpr std::uint32_t kSyncFirst = 10000;
constexpr std::uint32_t kSyncCheckpointAge = 100;
constexpr std::uint32_t kSyncLast = 200;
// Server type of a lightwalletd.
constexpr std::uint8_t kLightwalletd = 0;

struct SyncState {
    int runCount = 0;
    std::optional<std::uint32_t> lastRescanHeight;
    std::uint64_t dbHeightQueries = 0;
};

SyncState& syncState() {
    static SyncState* s = new SyncState(); // process-wide like the engine state
    return *s;
}

QString text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

bool isSynced(const SyncStatusPtr& status) {
    return isSyncStatus<SyncedSyncStatus>(status);
}

// The scheduler's task resumes the loop only if a stop has not already taken its handle.
template <class Pause> struct Delay {
    reactive::Scheduler* scheduler;
    std::chrono::milliseconds delay;
    std::shared_ptr<Pause> pause;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        pause->waiter = handle;
        scheduler->schedule(delay, [pause = pause] {
            if (const auto waiter = std::exchange(pause->waiter, {}))
                waiter.resume();
        });
    }
    void await_resume() const noexcept {}
};

// Fired once by the end or the failure of a run's stream.
struct Completion {
    bool done = false;
    std::coroutine_handle<> waiter;
    // The waiter resumes from the event loop, never inside the stream's handler: the run it resumes
    // ends by dropping the stream whose handler is still on the stack.
    void signal() {
        if (done)
            return;
        done = true;
        if (auto h = std::exchange(waiter, {}))
            QTimer::singleShot(0, [h] { h.resume(); });
    }
};
struct CompletionAwaiter {
    std::shared_ptr<Completion> completion;
    bool await_ready() const noexcept { return completion->done; }
    void await_suspend(std::coroutine_handle<> h) const { completion->waiter = h; }
    void await_resume() const noexcept {}
};

// What one run keeps for its lifetime.
struct Run {
    std::uint32_t tip = 0;
    std::uint32_t lastLogged = 0;
    std::uint32_t maxTip = 0;
    QString prefix;
    std::shared_ptr<Completion> completion = std::make_shared<Completion>();
};

QString idList(const std::vector<std::uint32_t>& ids) {
    QStringList list;
    for (std::uint32_t id : ids)
        list << QString::number(id);
    return list.join(QStringLiteral(", "));
}

} // namespace

int ZcashWallet::syncRunCount() {
    return syncState().runCount;
}

std::uint64_t ZcashWallet::dbHeightQueries() {
    return syncState().dbHeightQueries;
}

std::optional<std::uint32_t> ZcashWallet::lastRescanHeight() {
    return syncState().lastRescanHeight;
}

reactive::Scheduler& ZcashWallet::syncScheduler() {
    if (reactive::Scheduler* installed = reactive::defaultScheduler())
        return *installed;
    static QtTimerScheduler scheduler;
    return scheduler;
}

void ZcashWallet::startDetached(QCoro::Task<void> task, QString what, std::shared_ptr<ZcashWallet> keep) {
    if (keep) {
        keep->runInBackground(std::move(task), std::move(what));
        return;
    }
    [](QCoro::Task<void> running, QString label) -> QCoro::Task<void> {
        try {
            co_await running;
        } catch (const std::exception& e) {
            printV(label + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
    }(std::move(task), std::move(what));
}

QCoro::Task<void> ZcashWallet::oneshotSyncDetached() {
    co_await _oneshotSync();
}

QString ZcashWallet::lwdUrl(const QString& uriRaw, bool useSSL) {
    if (uriRaw.startsWith(QLatin1String("http://")) || uriRaw.startsWith(QLatin1String("https://")))
        return uriRaw;
    return (useSSL ? QStringLiteral("https://") : QStringLiteral("http://")) + uriRaw;
}

SyncStatusPtr ZcashWallet::progressStatus(std::uint32_t tip, std::uint32_t synced, bool running) {
    const std::int64_t left = std::clamp<std::int64_t>(std::int64_t(tip) - std::int64_t(synced), 0, tip);
    if (left > 0) {
        const double fraction = tip < 1 ? 0.0 : std::clamp(double(synced) / double(tip), 0.0, 1.0);
        return std::make_shared<SyncingSyncStatus>(int(left), fraction);
    }
    if (running)
        return std::make_shared<SyncingSyncStatus>(1, 0.999);
    return std::make_shared<SyncedSyncStatus>();
}

QString ZcashWallet::syncFailureText(const QString& failure) {
    QString cleaned = failure;
    cleaned.remove(QStringLiteral("EngineException("));
    const QString first = cleaned.section(QLatin1Char('\n'), 0, 0).trimmed();
    return first.isEmpty() ? QStringLiteral("Unknown error") : first;
}

void ZcashWallet::checkRescannedBirth(const std::vector<zenvik::Account>& accounts, std::uint32_t accountId,
                                      std::uint32_t height) {
    const auto it = std::find_if(accounts.begin(), accounts.end(),
                                 [accountId](const zenvik::Account& a) { return a.id == accountId; });
    if (it == accounts.end())
        throw UpdateException(QStringLiteral("account %1 not found after update").arg(accountId));
    if (it->birth != height)
        throw UpdateException(QStringLiteral("birth height did not persist: wanted %1, database still has %2")
                                  .arg(height)
                                  .arg(it->birth));
}

QCoro::Task<void> ZcashWallet::connectToNode(std::shared_ptr<Node> node) {
    try {
        const QString raw = node->uriRaw();
        printV(QStringLiteral("connecting to node: ") + raw);
        syncStatus.set(std::make_shared<ConnectingSyncStatus>());
        requireOpen(m_network);
        const QString url = lwdUrl(raw, node->useSSL.value_or(false));
        printV(QStringLiteral("Setting LWD URL to: ") + url);
        sharedCoin() = api::coin::setLwd(sharedCoin(), kLightwalletd, url.toStdString());
        syncStatus.set(std::make_shared<ConnectedSyncStatus>());
    } catch (const std::exception& e) {
        syncStatus.set(std::make_shared<FailedSyncStatus>(text(e)));
        printV(QStringLiteral("Connection error: ") + text(e));
        throw;
    }
    // Each step below runs on its own; the wallet is held until they end.
    const std::shared_ptr<ZcashWallet> self = weak_from_this().lock();
    startDetached(ZcashMempoolService::instance().ensureRunning(sharedCoin()),
                  QStringLiteral("mempool start"));
    startDetached(_updateIronwoodActive(), QStringLiteral("isIronwoodActive"), self);
    _ensureSyncLoopRunning();
    startDetached(_refreshSyncStatus(), QStringLiteral("refresh sync status"), self);
    startDetached(oneshotSyncDetached(), QStringLiteral("error syncing"), self);
    co_return;
}

QCoro::Task<void> ZcashWallet::startSync() {
    if (syncStatus.get() && typeid(*syncStatus.get()) == typeid(SyncingSyncStatus))
        co_return;
    try {
        requireOpen(m_network);
        _ensureSyncLoopRunning();
        startDetached(oneshotSyncDetached(), QStringLiteral("error syncing"), weak_from_this().lock());
    } catch (const std::exception& e) {
        syncStatus.set(std::make_shared<FailedSyncStatus>(text(e)));
        printV(QStringLiteral("Sync error: ") + text(e));
        throw;
    }
    co_return;
}

void ZcashWallet::stopSyncLoop() {
    syncLoopActive = false;
    // Resumed here, the loop sees the flag down (or its wallet gone) and ends before this returns.
    if (const auto slot = std::exchange(m_syncPause, {}))
        if (const auto waiter = std::exchange(slot->waiter, {}))
            waiter.resume();
}

void ZcashWallet::_ensureSyncLoopRunning() {
    // A wallet whose database is no longer the open one, or that was closed, does not loop.
    if (syncLoopActive || m_closed || !attachedToEngine())
        return;
    syncLoopActive = true;
    // Counted as the wallet's work, which a close waits for; the loop itself holds the wallet only while
    // a turn runs.
    m_work.start(_runSyncLoop(weak_from_this()), QStringLiteral("zcash sync loop"));
}

QCoro::Task<void> ZcashWallet::_runSyncLoop(std::weak_ptr<ZcashWallet> weak) {
    std::chrono::milliseconds pause = kPause;
    for (;;) {
        auto slot = std::make_shared<SyncPause>();
        {
            const std::shared_ptr<ZcashWallet> wallet = weak.lock();
            if (!wallet || !wallet->syncLoopActive)
                co_return;
            wallet->m_syncPause = slot;
        }
        const Delay<SyncPause> delay{&syncScheduler(), pause, std::move(slot)};
        co_await delay;
        // Checked again after the pause: a wallet closed meanwhile runs no further turn.
        const std::shared_ptr<ZcashWallet> wallet = weak.lock();
        if (!wallet || !wallet->syncLoopActive)
            co_return;
        try {
            const bool synced = co_await wallet->_oneshotSync();
            pause = synced ? kSyncedPause : kPause;
        } catch (const std::exception& e) {
            printV(QStringLiteral("zcash sync failed: ") + text(e));
            pause = kPause;
        }
    }
}

QCoro::Task<std::uint32_t> ZcashWallet::_getWalletDbHeight() {
    ++syncState().dbHeightQueries;
    std::exception_ptr failure;
    try {
        const zenvik::SyncHeight height = co_await api::sync::getDbHeight(sharedCoin());
        co_return height.height;
    } catch (...) {
        failure = std::current_exception();
    }
    // The engine lists each account with the height it reached.
    const std::uint32_t asked = sharedCoin().account;
    const std::vector<zenvik::Account> accounts = co_await api::account::listAccounts(sharedCoin());
    for (const zenvik::Account& account : accounts)
        if (account.id == asked)
            co_return account.height;
    std::rethrow_exception(failure);
}

QCoro::Task<bool> ZcashWallet::_anyAccountNeedsSyncUnlocked(std::uint32_t tip,
                                                            std::optional<std::uint32_t> ownHeight) {
    const std::vector<zenvik::Account> accounts = co_await api::account::listAccounts(sharedCoin());
    bool needs = false;
    for (const zenvik::Account& account : accounts) {
        std::uint32_t height = 0;
        if (account.id == m_accountId && ownHeight) {
            // Just read under the same lock: asking again would double the idle cost of a turn.
            height = *ownHeight;
        } else {
            sharedCoin() = co_await api::coin::setAccount(sharedCoin(), account.id);
            height = co_await _getWalletDbHeight();
        }
        if (tip > height) {
            needs = true;
            break;
        }
    }
    sharedCoin() = co_await api::coin::setAccount(sharedCoin(), m_accountId);
    co_return needs;
}

QCoro::Task<bool> ZcashWallet::_anyAccountNeedsSync(std::uint32_t tip) {
    const bool needs = co_await withSharedCoinLock<bool>(
        [this, tip]() -> QCoro::Task<bool> { co_return co_await _anyAccountNeedsSyncUnlocked(tip); });
    co_return needs;
}

QCoro::Task<std::uint32_t> ZcashWallet::_getLowestSyncHeight() {
    std::uint32_t lowest = co_await _getWalletDbHeight();
    const std::vector<zenvik::Account> accounts = co_await api::account::listAccounts(sharedCoin());
    for (const zenvik::Account& account : accounts) {
        if (account.id == m_accountId)
            continue;
        sharedCoin() = co_await api::coin::setAccount(sharedCoin(), account.id);
        const std::uint32_t height = co_await _getWalletDbHeight();
        lowest = std::min(lowest, height);
    }
    sharedCoin() = co_await api::coin::setAccount(sharedCoin(), m_accountId);
    co_return lowest;
}

void ZcashWallet::_broadcastSyncProgress(std::uint32_t tip, std::uint32_t synced) {
    reactive::runInAction([&] {
        for (const auto& [id, weak] : walletsByAccountId())
            if (const auto wallet = weak.lock())
                wallet->_applySyncProgress(tip, synced);
    });
}

void ZcashWallet::_applySyncProgress(std::uint32_t tip, std::uint32_t synced) {
    lastSyncedHeight = synced;
    syncStatus.set(progressStatus(tip, synced, syncRunning));
}

void ZcashWallet::_onSyncCheckpoint(std::uint32_t tip, std::uint32_t height) {
    _broadcastSyncProgress(tip, std::max(lastSyncedHeight, height));
}

QCoro::Task<void> ZcashWallet::_refreshSyncStatus() {
    try {
        requireOpen(m_network);
        const std::uint32_t id = m_accountId;
        const auto heights = co_await withSharedCoinLock<std::pair<std::uint32_t, std::uint32_t>>(
            [this, id]() -> QCoro::Task<std::pair<std::uint32_t, std::uint32_t>> {
                sharedCoin() = co_await api::coin::setAccount(sharedCoin(), id);
                const std::uint32_t tip = co_await api::network::getCurrentHeight(sharedCoin());
                const std::uint32_t own = co_await _getWalletDbHeight();
                co_return std::make_pair(tip, own);
            });
        _broadcastSyncProgress(heights.first, heights.second);
    } catch (const std::exception& e) {
        printV(QStringLiteral("refresh sync status: ") + text(e));
    }
}

QCoro::Task<bool> ZcashWallet::_oneshotSync() {
    if (syncRunning || m_closed)
        co_return isSynced(syncStatus.get());
    // The run's handlers use this wallet until the run has ended.
    const std::shared_ptr<ZcashWallet> self = weak_from_this().lock();
    syncRunning = true;
    const std::uint32_t id = m_accountId;
    try {
        requireOpen(m_network);
        struct Start {
            std::uint32_t tip = 0;
            std::uint32_t own = 0;
            bool needsRun = false;
        };
        // The tip, this account's height and whether any account lags, in one section: an idle turn of a
        // synced wallet costs one tip query and one height query per account.
        const Start start = co_await withSharedCoinLock<Start>([this, id]() -> QCoro::Task<Start> {
            Start s;
            sharedCoin() = co_await api::coin::setAccount(sharedCoin(), id);
            s.tip = co_await api::network::getCurrentHeight(sharedCoin());
            s.own = co_await _getWalletDbHeight();
            s.needsRun = co_await _anyAccountNeedsSyncUnlocked(s.tip, s.own);
            co_return s;
        });
        if (!start.needsRun) {
            lastSyncedHeight = start.own;
            if (!isSynced(syncStatus.get()))
                syncStatus.set(std::make_shared<SyncedSyncStatus>());
            syncRunning = false;
            co_return true;
        }

        co_await api::sync::cancelSync();
        struct Lag {
            std::vector<std::uint32_t> others;
            std::uint32_t lowest = 0;
        };
        const Lag lag = co_await withSharedCoinLock<Lag>([this, id]() -> QCoro::Task<Lag> {
            Lag l;
            // Every other account: the context may have been moved to another wallet's meanwhile, which
            // must not drop that account from the run nor list this one twice.
            const std::vector<zenvik::Account> accounts = co_await api::account::listAccounts(sharedCoin());
            for (const zenvik::Account& account : accounts)
                if (account.id != id)
                    l.others.push_back(account.id);
            sharedCoin() = co_await api::coin::setAccount(sharedCoin(), id);
            l.lowest = co_await _getLowestSyncHeight();
            co_return l;
        });
        _broadcastSyncProgress(start.tip, lag.lowest);

        // Closed while the sections above waited: no run starts for a wallet that is going.
        if (m_closed) {
            syncRunning = false;
            co_return false;
        }
        std::vector<std::uint32_t> runAccounts{id};
        runAccounts.insert(runAccounts.end(), lag.others.begin(), lag.others.end());
        m_runStreaming = true;
        struct Streaming {
            bool* flag;
            ~Streaming() { *flag = false; }
        } streaming{&m_runStreaming};
        zenvik::BridgeStream<SyncProgress> stream = api::sync::synchronize(
            runAccounts, start.tip, kSyncFirst, kSyncCheckpointAge, kSyncLast, false, sharedCoin());
        co_await withSharedCoinLock<void>(
            [id]() -> QCoro::Task<void> { sharedCoin() = co_await api::coin::setAccount(sharedCoin(), id); });

        auto run = std::make_shared<Run>();
        run->tip = start.tip;
        run->lastLogged = start.own;
        run->maxTip = start.tip;
        const std::int64_t micros = QDateTime::currentMSecsSinceEpoch() * 1000;
        const QString tag = QString::number(CRC32::compute(QString::number(micros)), 16);
        ++syncState().runCount;
        run->prefix = QStringLiteral("[%1 (%2)] [%3/%4] ")
                          .arg(id)
                          .arg(idList(lag.others))
                          .arg(syncState().runCount)
                          .arg(tag);

        zenvik::StreamSubscription subscription =
            stream.listen([this, run](const SyncProgress& progress) { onSyncProgress(run, progress.height); },
                          [this, run](std::exception_ptr error) {
                              const QString failure = describeError(error);
                              printV(run->prefix + QStringLiteral("error syncing: ") + failure);
                              syncStatus.set(std::make_shared<FailedSyncStatus>(syncFailureText(failure)));
                              syncRunning = false;
                              run->completion->signal();
                          },
                          [this, run] {
                              printV(run->prefix + QStringLiteral("synchronized"));
                              --syncState().runCount;
                              syncRunning = false;
                              const std::shared_ptr<ZcashWallet> held = weak_from_this().lock();
                              startDetached(onSyncEnd(held, run->tip, run->completion),
                                            QStringLiteral("sync done height refresh"), held);
                          });
        // A named awaiter: g++ 12 destroys a temporary in a co_await's operand twice, which would drop
        // the completion's count once too often.
        CompletionAwaiter ended{run->completion};
        co_await ended;
        subscription.cancel();
        co_return isSynced(syncStatus.get());
    } catch (const std::exception& e) {
        syncStatus.set(std::make_shared<FailedSyncStatus>(text(e)));
        syncRunning = false;
        printV(QStringLiteral("error syncing: ") + text(e));
    }
    co_return false;
}

void ZcashWallet::onSyncProgress(const std::shared_ptr<void>& state, std::uint32_t height) {
    auto run = std::static_pointer_cast<Run>(state);
    // A cancel sent by the close before the engine had started the run reached nothing: sent again.
    if (m_closed) {
        startDetached(api::sync::cancelSync(), run->prefix + QStringLiteral("cancel at close"),
                      weak_from_this().lock());
        return;
    }
    if (height > run->maxTip)
        run->maxTip = height;
    if (height >= run->lastLogged + kLogEvery) {
        run->lastLogged = height;
        printV(run->prefix + QStringLiteral("sync: ") + QString::number(height));
        // A long run can fall behind a growing chain: the tip is asked again, without waiting for it.
        startDetached(
            [](std::weak_ptr<ZcashWallet> weak, std::shared_ptr<Run> r,
               std::uint32_t h) -> QCoro::Task<void> {
                const std::uint32_t tip = co_await api::network::getCurrentHeight(sharedCoin());
                const auto wallet = weak.lock();
                if (wallet && tip > r->maxTip) {
                    r->maxTip = tip;
                    wallet->_onSyncCheckpoint(tip, h);
                }
            }(weak_from_this(), run, height),
            run->prefix + QStringLiteral("tip query"), weak_from_this().lock());
    }
    _onSyncCheckpoint(run->maxTip, height);
}

QCoro::Task<void> ZcashWallet::onSyncEnd(std::shared_ptr<ZcashWallet> self, std::uint32_t tip,
                                         std::shared_ptr<void> completion) {
    const auto done = std::static_pointer_cast<Completion>(completion);
    try {
        if (!self)
            throw ZcashAccountException(QStringLiteral("the wallet is gone"));
        const std::uint32_t id = self->m_accountId;
        ZcashWallet* wallet = self.get();
        // Nothing when every account reached the run's tip; else the lowest height of them.
        const std::optional<std::uint32_t> lagging =
            co_await withSharedCoinLock<std::optional<std::uint32_t>>(
                [wallet, id, tip]() -> QCoro::Task<std::optional<std::uint32_t>> {
                    sharedCoin() = co_await api::coin::setAccount(sharedCoin(), id);
                    const bool needsRun = co_await wallet->_anyAccountNeedsSyncUnlocked(tip);
                    if (!needsRun)
                        co_return std::nullopt;
                    co_return co_await wallet->_getLowestSyncHeight();
                });
        if (lagging) {
            _broadcastSyncProgress(tip, *lagging);
        } else {
            std::vector<std::shared_ptr<ZcashWallet>> open;
            for (const auto& [account, weak] : walletsByAccountId())
                if (auto w = weak.lock())
                    open.push_back(std::move(w));
            reactive::runInAction([&] {
                for (const auto& w : open)
                    w->syncStatus.set(std::make_shared<SyncedSyncStatus>());
            });
            for (const auto& w : open) {
                startDetached(w->updateBalance(), QStringLiteral("Balance update error"), w);
                refreshHolding(w);
                ZcashTaddressRotation::startUpdateCache(w->accountId());
            }
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("sync done height refresh: ") + text(e));
    }
    done->signal();
}

QCoro::Task<void> ZcashWallet::rescan(int height) {
    syncStatus.set(std::make_shared<StartingScanSyncStatus>(height));
    try {
        if (height < 0)
            throw ArgumentException(QStringLiteral("A rescan height cannot be negative: %1").arg(height));
        co_await api::sync::cancelSync();
        syncRunning = false;
        const std::uint32_t id = m_accountId;
        const auto birth = std::uint32_t(height);
        co_await runWithOwnCoin<void>([id, birth](Coin coin) -> QCoro::Task<void> {
            zenvik::AccountUpdate update;
            update.coin = coin.coin;
            update.id = id;
            update.birth = birth;
            update.folder = 0;
            co_await api::account::updateAccount(update, coin);
            const std::vector<zenvik::Account> accounts = co_await api::account::listAccounts(coin);
            checkRescannedBirth(accounts, id, birth);
            co_await api::account::resetSync(id, coin);
        });
        syncState().lastRescanHeight = birth;
        syncStatus.set(std::make_shared<ConnectedSyncStatus>());
        startDetached(startSync(), QStringLiteral("Sync error"), weak_from_this().lock());
    } catch (const std::exception& e) {
        printV(QStringLiteral("Zcash rescan failed: ") + text(e));
        syncStatus.set(std::make_shared<FailedSyncStatus>(text(e)));
    }
}

} // namespace qv::zcashwallet
