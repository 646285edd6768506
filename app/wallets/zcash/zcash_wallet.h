#pragma once
// One Zcash wallet of the wallet list: one account of the engine database of its network. Every open
// Zcash wallet shares the one engine context and the one engine lock of the process; the engine keeps
// one network's database open at a time.

#include "core/async_mutex.h"
#include "core/qova_exception.h"
#include "core/sync_status.h"
#include "core/wallet_base.h"
#include "core_services/print_v.h"
#include "wallets/zcash/zcash_background_work.h"
#include "wallets/zcash/zcash_credentials.h"
#include "wallets/zcash/zenvik_api/zenvik_lib.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <qvreactive/scheduler.h>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qv::zcashwallet {

using zenvik::Coin;

class WalletLockedException : public QovaException {
public:
    WalletLockedException() : QovaException(QStringLiteral("Zcash wallet locked! Please contact support")) {}
};

class ZcashAccountException : public QovaException {
public:
    using QovaException::QovaException;
};

// A rescan whose new birth height the engine did not keep.
class UpdateException : public QovaException {
public:
    using QovaException::QovaException;
};

class ZcashWalletAddresses;
class ZcashWalletHistory;
struct ZcashPaymentWallet;

// The history is rebuilt from the engine database; nothing of it is stored by the application.
class ZcashTransactionHistory final : public TransactionHistoryBase {
public:
    void addOne(std::shared_ptr<TransactionInfo> transaction) override;
    void addMany(const std::vector<std::shared_ptr<TransactionInfo>>& transactions) override;
    QCoro::Task<void> save() override { co_return; }
};

class ZcashWallet final : public WalletBase, public std::enable_shared_from_this<ZcashWallet> {
public:
    ZcashWallet(std::shared_ptr<WalletInfo> walletInfo, std::shared_ptr<DerivationInfo> derivationInfo,
                std::uint32_t accountId);
    ~ZcashWallet() override;

    // --- process-wide ---

    // Where the engine library is loaded from; only a value set before the first initEngine counts.
    static void setEngineDirectory(QString directory);
    static QString engineDirectory();
    // The database password handed over by start-up; none locks every Zcash wallet.
    static void setPassword(std::optional<QString> password);
    static bool hasPassword();
    // WalletLockedException before start-up handed it over.
    static QString databasePassword();

    // Starts the bridge once and opens the network's database (switching from another network's).
    static QCoro::Task<void> initEngine(ZcashNetwork network);
    static bool engineOpen();
    // How many times this process opened an engine database (diagnostics and tests).
    static int databaseOpens();
    static std::optional<ZcashNetwork> openNetwork();

    // The shared context. Sections that change its account run under withSharedCoinLock.
    static Coin& sharedCoin();
    static AsyncMutex& engineLock();

    // Runs `work` under the engine lock with a private context of its own bound to `accountId`. The lock
    // is not re-entrant: `work` must not call runWithCoin or withSharedCoinLock.
    template <class T>
    static QCoro::Task<T> runWithCoin(std::uint32_t accountId, std::function<QCoro::Task<T>(Coin)> work) {
        co_return co_await runLocked<T>(accountId, std::nullopt, std::move(work));
    }
    template <class T> static QCoro::Task<T> withSharedCoinLock(std::function<QCoro::Task<T>()> work) {
        AsyncMutex::Lock lock = co_await engineLock().lock();
        co_return co_await work();
    }

    // The open wallet of each engine account (of the open network).
    static std::map<std::uint32_t, std::weak_ptr<ZcashWallet>>& walletsByAccountId();
    static std::shared_ptr<ZcashWallet> walletForAccount(std::uint32_t accountId);

    static QCoro::Task<std::shared_ptr<ZcashWallet>> open(QString name, std::shared_ptr<WalletInfo> info);
    static QCoro::Task<std::uint32_t> newAccount(std::uint32_t birthHeight, QString name, QString passphrase,
                                                 QString key);
    static QCoro::Task<std::uint32_t> restoreZcashWalletFromSeed(std::uint32_t birthHeight, QString name,
                                                                 std::optional<QString> passphrase,
                                                                 QString key);

    // The account binding: the wallet path plus ".v2", holding the account id in decimal.
    static QString bindingFilePath(const QString& name);
    static void saveAccountId(const QString& name, std::uint32_t accountId);
    static QCoro::Task<std::optional<std::uint32_t>> getZcashAccountIdForName(QString name);

    static std::uint32_t birthHeightForNetwork(ZcashNetwork network);
    static ZcashNetwork networkFor(const WalletInfo& info);
    static ZcashNetwork networkForCredentials(const WalletCredentials& credentials);
    static QString networkName(ZcashNetwork network);
    // Creates the Zcash type directory when missing.
    static QString getDbDataPath(ZcashNetwork network);

    // The seed of a phrase whose last word is its passphrase: 13 or 25 words, single blanks.
    static bool phraseCarriesPassphrase(const QString& phrase);

    // --- one wallet ---

    std::uint32_t accountId() const { return m_accountId; }
    ZcashNetwork network() const { return m_network; }

    // Addresses, then the keys; a failure is logged, never passed on.
    QCoro::Task<void> init();
    QCoro::Task<std::optional<std::uint32_t>> getBirthHeight();
    const QMap<QString, QString>& walletKeys() const { return m_walletKeys; }
    QCoro::Task<void> initKeys();
    // How many times the keys were read from the engine (diagnostics and tests).
    int keyReads() const { return m_keyReads; }

    // Orchard funds wait for the move to the Ironwood pool.
    reactive::Observable<bool> _orchardMigratable{false};
    // The sync loop: the flag its turns check, and the hooks that start and stop it.
    bool syncLoopActive = false;
    // Clears the flag and ends the loop's pause at once, so that the loop ends now rather than staying
    // parked on its clock until the pause is over (or for ever, once the clock is gone).
    void stopSyncLoop();

    // --- synchronisation (zcash_wallet_sync.cpp) ---

    // A run of this wallet is in progress; the height of its account last shown.
    bool syncRunning = false;
    std::uint32_t lastSyncedHeight = 0;
    // Runs started and not yet ended, over every wallet of the process.
    static int syncRunCount();
    // The loop's pauses; the Qt event loop's timers unless a default scheduler is installed.
    static reactive::Scheduler& syncScheduler();
    // Synced-height queries made by the sync steps, for the idle-cost benchmark.
    static std::uint64_t dbHeightQueries();
    // A server address without a scheme gets "https://" or "http://" by `useSSL`.
    static QString lwdUrl(const QString& uriRaw, bool useSSL);
    // The status shown for a synced height against a tip; blocks left never go below 0.
    static SyncStatusPtr progressStatus(std::uint32_t tip, std::uint32_t synced, bool running);
    // The first line of a failed run's text without the engine's exception name, or "Unknown error".
    static QString syncFailureText(const QString& text);
    // The height of the last rescan of the process; the keys show it as "restoreHeight".
    static std::optional<std::uint32_t> lastRescanHeight();
    // After a rescan's update: UpdateException unless the account is listed with the new birth height.
    static void checkRescannedBirth(const std::vector<zenvik::Account>& accounts, std::uint32_t accountId,
                                    std::uint32_t height);

    // --- balance, auto-shielding and the Ironwood migration (zcash_wallet_balance.cpp) ---

    // Whether Ironwood is active; unknown until a refresh learned it, never unknown again after.
    static std::optional<bool> sharedIronwoodActive();
    // The clock of the cool-down after a shield or a migration step.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static void setCoolDownClock(Clock clock);
    static constexpr std::uint64_t kSmallestShieldableNote = 5000;
    static constexpr std::uint64_t kSmallestMigratableNote = 500000;
    static constexpr std::uint32_t kRegtestIronwoodHeight = 250;
    static constexpr std::chrono::seconds kCoolDown{75};
    // The shieldable total must exceed it.
    static std::uint64_t shieldingThreshold(bool ironwoodActive) { return ironwoodActive ? 500000 : 30000; }
    // Transparent and Sapling notes of at least 5,000, locked or not.
    static std::uint64_t sweepableTotal(const std::vector<zenvik::TxNote>& notes);
    // Unlocked Orchard notes of at least 500,000.
    static std::uint64_t migratableOrchardTotal(const std::vector<zenvik::TxNote>& notes);
    struct BalanceAmounts {
        std::uint64_t available = 0;
        std::uint64_t additional = 0;
        bool orchardMigratable = false;
    };
    static BalanceAmounts balanceAmounts(const zenvik::PoolBalance& pools, std::uint64_t sweepable,
                                         std::uint64_t migratable, std::optional<bool> ironwoodActive);
    // The engine's answer, else on regtest the tip against the activation height, else unknown.
    static std::optional<bool> ironwoodFrom(std::optional<bool> engine, ZcashNetwork network,
                                            std::optional<std::uint32_t> tip);

    QCoro::Task<void> _refreshBalance(bool autoShield, bool runIronwoodMigrate = true);
    QCoro::Task<void> _updateIronwoodActive();
    QCoro::Task<void> _autoShield();
    QCoro::Task<void> _ironwoodMigrate();
    static QCoro::Task<std::uint64_t> _sweepableTotal(Coin c);
    static QCoro::Task<std::uint64_t> _migratableOrchardTotal(Coin c);

    // Whether the wallet is synced afterwards.
    QCoro::Task<bool> _oneshotSync();
    void _ensureSyncLoopRunning();
    QCoro::Task<bool> _anyAccountNeedsSync(std::uint32_t tip);
    // With the engine lock held.
    QCoro::Task<bool> _anyAccountNeedsSyncUnlocked(std::uint32_t tip,
                                                   std::optional<std::uint32_t> ownHeight = std::nullopt);
    QCoro::Task<std::uint32_t> _getWalletDbHeight();
    QCoro::Task<std::uint32_t> _getLowestSyncHeight();
    static void _broadcastSyncProgress(std::uint32_t tip, std::uint32_t synced);
    void _applySyncProgress(std::uint32_t tip, std::uint32_t synced);
    void _onSyncCheckpoint(std::uint32_t tip, std::uint32_t height);
    QCoro::Task<void> _refreshSyncStatus();
    // The network's database was replaced by another's: the loop stops and the wallet shows not connected.
    void detachFromEngine();
    bool attachedToEngine() const;
    // The loop's handle while it pauses, taken by whichever resumes it first: the pause's end or a stop.
    struct SyncPause {
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<SyncPause> m_syncPause;

    QString seed() const override { return m_seed; }
    QString passphrase() const override { return m_passphrase; }
    QString password() const override { return {}; }
    std::optional<QString> privateKey() const override { return std::nullopt; }
    WalletKeysData walletKeysData() const override;
    WalletAddresses& walletAddresses() override;
    ZcashWalletAddresses& zcashAddresses();
    // The rows rebuilt from the engine, the mempool collection and the remembered own payments.
    ZcashWalletHistory& history();
    // Rebuilds the history; overlapping calls make one more pass. Never fails.
    QCoro::Task<void> updateTransactions();
    // Starts updateTransactions without awaiting it, as background work of `wallet`, which it holds until
    // it ends.
    static void refreshHolding(std::shared_ptr<ZcashWallet> wallet);
    // Runs `task` on by itself as this wallet's background work, holding the wallet until it ends: a
    // close waits for it. A failure is logged with `what`.
    void runInBackground(QCoro::Task<void> task, QString what);
    // Background pieces still running.
    int backgroundWork() const { return m_work.running(); }
    // Closed: no new run starts, and the loop does not start again.
    bool isClosed() const { return m_closed; }
    bool isTestnet() const override { return m_network != ZcashNetwork::mainnet; }
    bool hasRescan() const override { return true; }

    QCoro::Task<void> connectToNode(std::shared_ptr<Node> node) override;
    QCoro::Task<void> startSync() override;
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTransaction(std::shared_ptr<const TransactionCredentials> credentials) override;
    qint64 calculateEstimatedFee(const TransactionPriority& priority, std::optional<qint64> amount) override;
    QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>> fetchTransactions() override;
    QCoro::Task<void> updateBalance() override;
    // Everything lives in the engine database, which writes as it goes.
    QCoro::Task<void> save() override { co_return; }
    QCoro::Task<void> rescan(int height) override;
    QCoro::Task<void> changePassword(QString password) override;
    QCoro::Task<QString> signMessage(QString message, std::optional<QString> address) override;
    QCoro::Task<bool> verifyMessage(QString message, QString signature,
                                    std::optional<QString> address) override;
    // Stops the loop, cancels this wallet's run in the engine (what it synchronised stays stored) and
    // returns once every piece of its background work has ended, so that nothing is left waiting on an
    // engine reply.
    QCoro::Task<void> close(bool shouldCleanup) override;

    // --- sending (zcash_wallet_send.cpp) ---

    // What a payment of this wallet calls; it holds the wallet weakly.
    std::shared_ptr<const ZcashPaymentWallet> paymentWallet();
    // The amount of an own broadcast payment, shown until the engine's history lists it; zero is not kept.
    void rememberPendingOutgoingAmount(const QString& id, const Money& amount);

    // Runs `work` under the engine lock for this wallet's account; a wallet whose network's database is
    // no longer the open one fails instead of reading another network's accounts.
    template <class T> QCoro::Task<T> runWithOwnCoin(std::function<QCoro::Task<T>(Coin)> work) {
        requireOpen(m_network);
        co_return co_await runLocked<T>(m_accountId, m_network, std::move(work));
    }

private:
    // The loop of the wallet; holds it only while a turn runs.
    static QCoro::Task<void> _runSyncLoop(std::weak_ptr<ZcashWallet> weak);
    // Starts `task` without awaiting it, holding `keep` until it ends; a failure is logged with `what`.
    static void startDetached(QCoro::Task<void> task, QString what, std::shared_ptr<ZcashWallet> keep = {});
    QCoro::Task<void> oneshotSyncDetached();
    // The progress handler of a run (its state behind `run`), and its end under the engine lock.
    void onSyncProgress(const std::shared_ptr<void>& run, std::uint32_t height);
    static QCoro::Task<void> onSyncEnd(std::shared_ptr<ZcashWallet> self, std::uint32_t tip,
                                       std::shared_ptr<void> completion);

    struct DepthGuard {
        DepthGuard();
        ~DepthGuard();
    };
    // `network`, when given, is checked again once the lock is held: the database may have switched to
    // another network's while the section waited for its turn.
    template <class T>
    static QCoro::Task<T> runLocked(std::uint32_t accountId, std::optional<ZcashNetwork> network,
                                    std::function<QCoro::Task<T>(Coin)> work) {
        AsyncMutex::Lock lock = co_await engineLock().lock();
        if (network)
            requireOpen(*network);
        DepthGuard depth;
        Coin coin = co_await privateCoin(accountId);
        coin = co_await zenvik::api::coin::setAccount(std::move(coin), accountId);
        co_return co_await work(std::move(coin));
    }
    // A context of its own on the open database, opened once per database and password.
    static QCoro::Task<Coin> privateCoin(std::uint32_t accountId);
    static void requireOpen(ZcashNetwork network);

    std::uint32_t m_accountId;
    ZcashNetwork m_network;
    QMap<QString, QString> m_walletKeys;
    int m_keyReads = 0;
    // Both the view key and the seed were read.
    bool m_keysRead = false;
    QString m_seed;
    QString m_passphrase;
    std::unique_ptr<ZcashWalletAddresses> m_addresses;
    std::unique_ptr<ZcashWalletHistory> m_history;
    ZcashBackgroundWork m_work;
    bool m_closed = false;
    // This wallet's run has handed its stream to the engine and not ended yet.
    bool m_runStreaming = false;
};

} // namespace qv::zcashwallet
