#pragma once
// The Monero wallet engine. It does not hold the native wallet: every operation acts on the
// process-wide current wallet (monero_wallet_api.h), which the wallet service sets. The service
// constructs the engine and awaits `init`; the application's reactions then call `connectToNode` and
// `startSync`, after which the listener drives `syncStatus`.
// The history store keeps nothing on disk: the library's own history is read again at every start.

#include "core/balance.h"
#include "core/unspent_coins_info.h"
#include "core/unspent_coins_store.h"
#include "core/wallet_base.h"
#include "ledger_transport/ledger_transport.h"
#include "wallets/monero/monero_coins.h"
#include "wallets/monero/monero_credentials.h"
#include "wallets/monero/monero_transaction_history.h"
#include "wallets/monero/monero_transactions.h"
#include "wallets/monero/monero_wallet_addresses.h"
#include "wallets/monero/sync_listener.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <qvreactive/observable.h>
#include <qvreactive/reaction.h>
#include <qvreactive/scheduler.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qvbox {
class Box;
}

namespace qv::monero {

// Full and unlocked balance of one account in piconero; available is the unlocked part.
class MoneroBalance : public Balance {
public:
    MoneroBalance(std::uint64_t fullBalance, std::uint64_t unlockedBalance, std::uint64_t frozenBalance = 0);
    std::uint64_t fullBalance() const { return m_full; }
    std::uint64_t unlockedBalance() const { return m_unlocked; }
    std::uint64_t frozenBalance() const { return m_frozen; }

private:
    std::uint64_t m_full;
    std::uint64_t m_unlocked;
    std::uint64_t m_frozen;
};

struct MoneroWalletKeys {
    QString primaryAddress;
    QString privateSpendKey;
    QString privateViewKey;
    QString publicSpendKey;
    QString publicViewKey;
    QString passphrase;
};

// The history store of the engine: an observable map kept in memory.
class MoneroTransactionHistory : public TransactionHistoryBase {
public:
    void addOne(std::shared_ptr<TransactionInfo> transaction) override;
    void addMany(const std::vector<std::shared_ptr<TransactionInfo>>& transactions) override;
    QCoro::Task<void> save() override { co_return; }
};

// Time sources of the engine; tests put fakes in place. Without a scheduler the engine makes a QTimer one.
struct MoneroWalletOptions {
    reactive::Scheduler* scheduler = nullptr;
    std::function<QDateTime()> clock;
    std::chrono::milliseconds listenerInterval = SyncListener::kInterval;
    // The listener's reads; the default reads the current wallet.
    std::optional<SyncListener::Sources> listenerSources;
};

class MoneroWallet : public WalletBase {
public:
    using Options = MoneroWalletOptions;
    static constexpr std::chrono::milliseconds kAutoSaveInterval{30000};
    static constexpr std::chrono::milliseconds kHeightRetryDelay{10000};

    MoneroWallet(std::shared_ptr<WalletInfo> walletInfo, std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                 QString password, std::shared_ptr<DerivationInfo> derivationInfo, Options options = {});
    ~MoneroWallet() override;

    // Loads addresses, starts the listener and the auto-save timer.
    QCoro::Task<void> init();

    MoneroWalletAddresses& walletAddresses() override { return *m_walletAddresses; }
    MoneroWalletAddresses& moneroWalletAddresses() { return *m_walletAddresses; }
    bool hasAccountsSupport() const override { return true; }
    bool hasRescan() const override { return true; }
    bool hasCoinControl() const override { return true; }
    bool isEnabledAutoGenerateSubaddress() const override { return autoGenerateSubaddress.get(); }
    void setEnabledAutoGenerateSubaddress(bool enabled) override { autoGenerateSubaddress.set(enabled); }
    reactive::Observable<bool> autoGenerateSubaddress{
        reactive::Name("MoneroWalletBase.isEnabledAutoGenerateSubaddress"), true};
    // The observable fields, one per line as "name: value"; no key or seed is part of it.
    QString toString() const;

    // ---- keys, seeds and messages ----
    MoneroWalletKeys keys() const;
    QString seed() const override;
    QString passphrase() const override;
    QString password() const override { return m_password; }
    std::optional<QString> privateKey() const override { return std::nullopt; }
    WalletKeysData walletKeysData() const override;
    // The first history record's height, else the wallet's refresh height; none without a wallet.
    std::optional<int> restoreHeight() const;
    QCoro::Task<QString> signMessage(QString message, std::optional<QString> address) override;
    QCoro::Task<bool> verifyMessage(QString message, QString signature,
                                    std::optional<QString> address) override;
    // The library's cache as a map with the outputs under "qova:unspent"; {"error": text} on failure.
    QVariantMap getWalletCacheDebug() const;

    // ---- synchronisation ----
    QCoro::Task<void> connectToNode(std::shared_ptr<Node> node) override;
    QCoro::Task<void> startSync() override;
    QCoro::Task<void> save() override;
    QCoro::Task<void> close(bool shouldCleanup) override;
    QCoro::Task<void> rescan(int height) override;
    QCoro::Task<void> changePassword(QString password) override;
    // Moves the wallet's files to the new name (the service's rename calls it).
    QCoro::Task<void> renameWalletFiles(QString newName);
    QCoro::Task<void> setAsRecovered();
    void setExceptionHandler(ExceptionCallback onError) override { m_onError = std::move(onError); }
    QCoro::Task<int> getNodeHeight() const;
    // The listener's report of a new block (public for the tests of what it decides).
    QCoro::Task<void> onNewBlock(int height, int blocksLeft, double progress);
    // The restore-height estimate from the creation date; retries on its own.
    QCoro::Task<void> setHeightFromDate(int tryNum = 0);
    const SyncListener* listener() const { return m_listener.get(); }

    // ---- history and balance ----
    // Never fails: a failure is logged and the history stays as it was.
    QCoro::Task<void> updateTransactions();
    // Replaces the balance when its full, unlocked or frozen amount changed.
    void askForUpdateBalance();
    QCoro::Task<void> updateBalance() override;
    // The current account's transactions, one per id, in the library's order; starts updateTransactions.
    QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>> fetchTransactions() override;
    // The frozen coins of the current account that are not chosen for sending, in piconero.
    std::uint64_t frozenBalance() const;

    // ---- coins ----
    // Reads the current account's outputs and pairs them with their stored records; callers that come
    // while one runs share it. Never fails.
    QCoro::Task<void> updateUnspent();
    const std::vector<std::shared_ptr<MoneroUnspent>>& unspentCoins() const { return m_unspentCoins; }

    // ---- sending ----
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTransaction(std::shared_ptr<const TransactionCredentials> credentials) override;
    // The fixed estimate of the priority; the amount does not change it.
    qint64 calculateEstimatedFee(const TransactionPriority& priority, std::optional<qint64> amount) override;
    // How long a Trezor wallet waits after its first and second failed builds.
    static constexpr std::chrono::milliseconds kTrezorRetryDelays[2] = {std::chrono::milliseconds(0),
                                                                        std::chrono::milliseconds(1000)};

    std::weak_ptr<bool> aliveFlag() const { return m_alive; }
    reactive::Scheduler& scheduler() { return *m_scheduler; }

    const std::shared_ptr<qvbox::Box>& unspentCoinsInfo() const { return m_unspentCoinsInfo; }

    // ---- hardware signers, the air-gapped exchange, background sync (monero_wallet_hardware.cpp) ----
    // The library's Ledger commands go over this connection from now on.
    QCoro::Task<void> setLedgerConnection(std::shared_ptr<LedgerConnection> connection);
    // The Trezor a Trezor-backed wallet signs and syncs key images with, replacing any earlier one.
    void setHardwareWalletService(std::shared_ptr<MoneroTrezorService> service);
    const std::shared_ptr<MoneroTrezorService>& trezorService() const { return m_trezorService; }
    // Has the Trezor give the key images of the wallet's outputs and imports them. Throws
    // HardwareWalletNotConnectedException without a Trezor, MoneroWalletException when the library refuses
    // the device's answer; device failures pass unchanged.
    QCoro::Task<void> syncTrezor();
    // The library's device-commit text signed by the Trezor, as hexadecimal text.
    QCoro::Task<QString> signTrezorTransaction(QString unsignedTransaction);
    // "Outputs (partial)" (not exported before) and "Outputs (all)", in that order.
    QList<QPair<QString, QString>> exportOutputsUR();
    bool importKeyImagesUR(const QString& text);
    bool submitTransactionUR(const QString& text);
    // Only a view-only wallet: when the current account's view-only balance is below the amount, or key
    // images are unknown.
    bool needExportOutputs(const Money& amount) const;
    bool hasUnknownKeyImages() const;
    QCoro::Task<void> startBackgroundSync() override;
    QCoro::Task<void> stopBackgroundSync(QString password) override;
    // What this engine started, not read back from the library.
    bool isBackgroundSyncRunning() const { return m_backgroundSyncRunning; }

private:
    void setListeners();
    void scheduleAutoSave();
    void runAddressUpkeep(bool autoGenerate, const std::optional<MoneroAccount>& account);
    void setBalanceFromAccount(const std::optional<MoneroAccount>& account);
    QDateTime now() const;
    // The work started without being awaited (reactions, the listener's events, timers), counted, so that
    // a close can wait for the last of it: left suspended, it would run on a closed wallet or never end.
    struct DetachedWork {
        int running = 0;
        std::vector<std::coroutine_handle<>> waiters;
    };
    // Runs `task` without being awaited, counted in `work`; a failure is logged with `what`.
    static QCoro::Task<void> startDetached(std::shared_ptr<DetachedWork> work, QCoro::Task<void> task,
                                           QString what);
    void detach(QCoro::Task<void> task, QString what) {
        startDetached(m_detached, std::move(task), std::move(what));
    }
    // Ends once no detached work runs.
    QCoro::Task<void> detachedWorkEnded();
    QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>>
    transactionsOfAccount(std::optional<int> account);
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTransactionOnce(std::shared_ptr<const MoneroTransactionCreationCredentials> credentials);
    QCoro::Task<void> runUpdateUnspent();
    // Deletes those of the current account's `records` whose output is known to be spent and is no current
    // one.
    void refreshUnspentCoinsInfo(const std::vector<std::shared_ptr<MoneroUnspent>>& spent,
                                 const std::vector<UnspentCoinsStore::SharedEntry>& records);
    void addCoinInfo(const MoneroUnspent& output);
    // Gives each output the flags and note of its record (`pairs`, positions in `records`), a new record
    // to each without one, and each record the key image of its output; `frozenRead` is the library's
    // frozen flag of each output.
    void pairWithRecords(const std::vector<std::shared_ptr<MoneroUnspent>>& outputs,
                         const std::vector<char>& frozenRead,
                         const std::vector<UnspentCoinsStore::SharedEntry>& records,
                         const std::vector<std::optional<std::size_t>>& pairs, int account);
    // An output without a record gets the flags a new one starts with.
    static void settleUnpaired(MoneroUnspent& output, bool frozenRead);
    UnspentCoinsInfo coinInfoFor(const MoneroUnspent& output, int account) const;
    QCoro::Task<void> wait(std::chrono::milliseconds delay);

    std::shared_ptr<qvbox::Box> m_unspentCoinsInfo;
    QString m_password;
    Options m_options;
    std::unique_ptr<reactive::Scheduler> m_ownScheduler;
    reactive::Scheduler* m_scheduler = nullptr;
    std::shared_ptr<MoneroTransactionHistory> m_history;
    std::unique_ptr<MoneroWalletAddresses> m_walletAddresses;
    std::unique_ptr<SyncListener> m_listener;
    reactive::Disposer m_accountReaction;
    reactive::Disposer m_autoGenerateReaction;
    reactive::Disposer m_historyReaction;
    bool m_updatingTransactions = false;
    bool m_updateTransactionsAgain = false;
    bool m_syncedSinceStart = false;
    // Shared with the scheduled timers, which stop once it is false.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Shared with the detached work, which may end after the engine.
    std::shared_ptr<DetachedWork> m_detached = std::make_shared<DetachedWork>();
    bool m_autoSaveRunning = false;
    // Set when a close begins: the timers and reads that would start detached work start none.
    bool m_closing = false;
    ExceptionCallback m_onError;
    std::shared_ptr<MoneroTrezorService> m_trezorService;
    bool m_backgroundSyncRunning = false;
    std::unique_ptr<UnspentCoinsStore> m_coinsStore;
    std::vector<std::shared_ptr<MoneroUnspent>> m_unspentCoins;
    // Every output of the last read, spent ones too, in the library's order, and the account read.
    std::vector<std::shared_ptr<MoneroUnspent>> m_readOutputs;
    int m_readAccount = -1;
    // The last pairing of m_unspentCoins with the records of the wallet and account, as the box was at
    // `revision`; none once either may have changed.
    struct Pairing {
        std::uint64_t revision = 0;
        int account = 0;
        QString walletId;
        std::vector<UnspentCoinsStore::SharedEntry> records;
        std::vector<std::optional<std::size_t>> pairs;
    };
    std::optional<Pairing> m_pairing;
    // An unspent update runs; the callers that came meanwhile wait for its end.
    bool m_unspentUpdating = false;
    std::vector<std::coroutine_handle<>> m_unspentWaiters;
};

} // namespace qv::monero
