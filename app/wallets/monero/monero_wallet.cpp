#include "wallets/monero/monero_wallet.h"

#include "core/node.h"
#include "core/qt_timer_scheduler.h"
#include "core/unspent_coins_store.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "core_services/monero_wallet_files.h"
#include "core_services/print_v.h"
#include "core_services/qova_tor_instance.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_ledger.h"
#include "wallets/monero/monero_wallet_api.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace qv::monero {

namespace {

// Deletes a wallet directory with its contents; refuses anything but an absolute path below the
// wallets' own root.
void removeWalletDirectory(const QString& directory) {
    const QString root = QDir(pathForWalletTypeDir(WalletType::monero)).absolutePath();
    if (directory.isEmpty() || QDir::isRelativePath(directory) ||
        !QDir::cleanPath(directory).startsWith(root + QLatin1Char('/')))
        throw MoneroWalletException(QStringLiteral("Refusing to delete %1").arg(directory));
    QDir(directory).removeRecursively();
}

// Copies `from` over `to` (replacing it); throws when the copy fails.
void copyReplacing(const QString& from, const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw MoneroWalletException(QStringLiteral("Cannot copy %1 to %2").arg(from, to));
}

std::shared_ptr<MoneroBalance> accountBalance(int accountIndex) {
    void* const w = currentWallet();
    if (w == nullptr)
        return std::make_shared<MoneroBalance>(0, 0);
    const auto index = static_cast<std::uint32_t>(accountIndex < 0 ? 0 : accountIndex);
    return std::make_shared<MoneroBalance>(DRAZMEL(MONERO_Wallet_balance)(w, index),
                                           DRAZMEL(MONERO_Wallet_unlockedBalance)(w, index));
}

} // namespace

MoneroBalance::MoneroBalance(std::uint64_t fullBalance, std::uint64_t unlockedBalance,
                             std::uint64_t frozenBalance)
    : Balance(Money::fromInt(BigInt(unlockedBalance), walletTypeToCryptoCurrency(WalletType::monero)),
              Money::fromInt(BigInt(fullBalance >= unlockedBalance ? fullBalance - unlockedBalance : 0),
                             walletTypeToCryptoCurrency(WalletType::monero)),
              Money::fromInt(BigInt(frozenBalance), walletTypeToCryptoCurrency(WalletType::monero))),
      m_full(fullBalance), m_unlocked(unlockedBalance), m_frozen(frozenBalance) {}

QString MoneroWallet::toString() const {
    const auto xmr = [](std::uint64_t piconero) {
        return Money::fromInt(BigInt(piconero), walletTypeToCryptoCurrency(WalletType::monero)).toString();
    };
    // Read in the order listed.
    const bool autoGenerate = autoGenerateSubaddress.get();
    const SyncStatusPtr status = syncStatus.get();
    QStringList entries;
    for (const auto& [currency, amount] : balance.entries()) {
        const auto* monero = dynamic_cast<const MoneroBalance*>(amount.get());
        entries << currency->title() + QStringLiteral(": ") +
                       (monero ? QStringLiteral("full %1, unlocked %2, frozen %3")
                                     .arg(xmr(monero->fullBalance()), xmr(monero->unlockedBalance()),
                                          xmr(monero->frozenBalance()))
                               : amount->available().toString());
    }
    return QStringLiteral("isEnabledAutoGenerateSubaddress: ") +
           (autoGenerate ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral("\nsyncStatus: ") + (status ? status->toString() : QStringLiteral("null")) +
           QStringLiteral("\nbalance: {") + entries.join(QStringLiteral(", ")) + QStringLiteral("}\n");
}

void MoneroTransactionHistory::addOne(std::shared_ptr<TransactionInfo> transaction) {
    if (!transaction)
        return;
    const QString id = transaction->id();
    transactions.set(id, std::move(transaction));
}

void MoneroTransactionHistory::addMany(const std::vector<std::shared_ptr<TransactionInfo>>& list) {
    for (const auto& transaction : list)
        addOne(transaction);
}

MoneroWallet::MoneroWallet(std::shared_ptr<WalletInfo> walletInfo,
                           std::shared_ptr<qvbox::Box> unspentCoinsInfo, QString password,
                           std::shared_ptr<DerivationInfo> derivationInfo, Options options)
    : WalletBase(walletInfo, std::move(derivationInfo), WalletType::monero,
                 walletInfo ? walletInfo->hardwareWalletType : std::nullopt),
      m_unspentCoinsInfo(std::move(unspentCoinsInfo)), m_password(std::move(password)),
      m_options(std::move(options)) {
    if (m_unspentCoinsInfo)
        m_coinsStore = std::make_unique<UnspentCoinsStore>(m_unspentCoinsInfo);
    if (m_options.scheduler == nullptr) {
        m_ownScheduler = std::make_unique<QtTimerScheduler>();
        m_scheduler = m_ownScheduler.get();
    } else {
        m_scheduler = m_options.scheduler;
    }
    syncStatus.setName(reactive::Name("MoneroWalletBase.syncStatus"));
    balance.setName(reactive::Name("MoneroWalletBase.balance"));
    syncStatus.set(std::make_shared<NotConnectedSyncStatus>());
    m_history = std::make_shared<MoneroTransactionHistory>();
    m_walletAddresses = std::make_unique<MoneroWalletAddresses>(this->walletInfo(), m_history);
    balance.set(currency(), accountBalance(0));

    m_accountReaction =
        reactive::reaction([this] { return m_walletAddresses->account.get(); },
                           [this](std::optional<MoneroAccount> account) {
                               if (account)
                                   setBalanceFromAccount(account);
                               runAddressUpkeep(autoGenerateSubaddress.get(), account);
                               detach(updateTransactions(), QStringLiteral("updateTransactions"));
                           });
    m_autoGenerateReaction = reactive::reaction(
        [this] { return autoGenerateSubaddress.get(); },
        [this](bool enabled) { runAddressUpkeep(enabled, m_walletAddresses->account.get()); });
    m_historyReaction = reactive::reaction([this] { return m_history->revision.get(); },
                                           [this](std::uint64_t) {
                                               runAddressUpkeep(autoGenerateSubaddress.get(),
                                                                m_walletAddresses->account.get());
                                           });
    setTransactionHistory(m_history);
}

MoneroWallet::~MoneroWallet() {
    *m_alive = false;
    m_listener.reset();
}

QDateTime MoneroWallet::now() const {
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTime();
}

QCoro::Task<void> MoneroWallet::startDetached(std::shared_ptr<DetachedWork> work, QCoro::Task<void> task,
                                              QString what) {
    ++work->running;
    try {
        co_await task;
    } catch (const std::exception& e) {
        printV(what + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    } catch (...) {
        // Whatever was thrown, the count must drop: a close waits for it.
        printV(what + QStringLiteral(": failed with an error of an unknown kind"));
    }
    if (--work->running == 0) {
        const std::vector<std::coroutine_handle<>> waiters = std::move(work->waiters);
        work->waiters.clear();
        for (const std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }
}

QCoro::Task<void> MoneroWallet::detachedWorkEnded() {
    struct Ended {
        DetachedWork* work;
        bool await_ready() const noexcept { return work->running == 0; }
        void await_suspend(std::coroutine_handle<> handle) const { work->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
    const std::shared_ptr<DetachedWork> work = m_detached;
    co_await Ended{work.get()};
}

void MoneroWallet::setBalanceFromAccount(const std::optional<MoneroAccount>& account) {
    balance.set(currency(), accountBalance(account ? account->id : 0));
}

void MoneroWallet::runAddressUpkeep(bool autoGenerate, const std::optional<MoneroAccount>& account) {
    const int index = account ? account->id : 0;
    if (autoGenerate)
        detach(m_walletAddresses->updateUnusedSubaddress(index, account ? account->label : QString()),
                      QStringLiteral("updateUnusedSubaddress"));
    else
        detach(m_walletAddresses->updateSubaddressList(index), QStringLiteral("updateSubaddressList"));
}

QCoro::Task<void> MoneroWallet::init() {
    co_await m_walletAddresses->init();
    setBalanceFromAccount(m_walletAddresses->account.get());
    setListeners();
    co_await updateTransactions();
    if (walletInfo()->isRecovery) {
        setRecoveringFromSeed(true);
        if (getCurrentHeight() <= 1) {
            setRefreshFromBlockHeight(static_cast<int>(walletInfo()->restoreHeight));
            setupBackgroundSync(m_password, currentWallet());
        }
    }
    scheduleAutoSave();
    co_await m_walletAddresses->subaddressList.update(m_walletAddresses->currentAccountIndex());
}

void MoneroWallet::scheduleAutoSave() {
    if (m_autoSaveRunning)
        return;
    m_autoSaveRunning = true;
    std::weak_ptr<bool> alive = m_alive;
    struct Loop {
        static void arm(MoneroWallet* self, std::weak_ptr<bool> alive) {
            self->m_scheduler->schedule(kAutoSaveInterval, [self, alive] {
                const auto flag = alive.lock();
                if (!flag || !*flag || !self->m_autoSaveRunning)
                    return;
                self->detach(self->save(), QStringLiteral("auto-save"));
                arm(self, alive);
            });
        }
    };
    Loop::arm(this, alive);
}

void MoneroWallet::setListeners() {
    m_listener.reset();
    SyncListener::Sources sources =
        m_options.listenerSources ? *m_options.listenerSources : SyncListener::Sources::native();
    m_listener = std::make_unique<SyncListener>(
        [this](int height, int left, double progress) {
            detach(onNewBlock(height, left, progress), QStringLiteral("onNewBlock"));
        },
        [this] {
            detach(
                [](MoneroWallet* self) -> QCoro::Task<void> {
                    const std::shared_ptr<bool> alive = self->m_alive;
                    co_await self->updateTransactions();
                    if (*alive)
                        self->askForUpdateBalance();
                }(this),
                QStringLiteral("onNewTransaction"));
        },
        *m_scheduler, std::move(sources), m_options.listenerInterval);
}

QCoro::Task<void> MoneroWallet::connectToNode(std::shared_ptr<Node> node) {
    try {
        QString proxy;
        const QovaTorInstancePtr tor = sharedTorInstance();
        if (tor && tor->enabled())
            proxy = QStringLiteral("127.0.0.1:%1").arg(tor->port());
        else if (node && node->socksProxyAddress)
            proxy = *node->socksProxyAddress;
        if (tor)
            printV(QStringLiteral("tor: bootstrapped %1, enabled %2, port %3, started %4")
                       .arg(tor->bootstrapped())
                       .arg(tor->enabled())
                       .arg(tor->port())
                       .arg(tor->started()));
        syncStatus.set(std::make_shared<ConnectingSyncStatus>());
        if (!node)
            throw MoneroWalletException(QStringLiteral("no node"));
        const std::shared_ptr<bool> alive = m_alive;
        co_await setupNodeSync(node->uriRaw(), node->login.value_or(QString()),
                               node->password.value_or(QString()), proxy, node->useSSL.value_or(false));
        if (!*alive)
            co_return;
        setTrustedDaemon(node->trusted);
        syncStatus.set(std::make_shared<ConnectedSyncStatus>());
    } catch (const std::exception& e) {
        printV(QStringLiteral("connectToNode: ") + QString::fromUtf8(e.what()));
        syncStatus.set(std::make_shared<FailedSyncStatus>());
    }
}

QCoro::Task<void> MoneroWallet::startSync() {
    auto heightIsFine = [this] { return walletInfo()->isRecovery || getCurrentHeight() > 1000; };
    if (!heightIsFine()) {
        bool reset = true;
        try {
            co_await resetCache(walletInfo()->name);
        } catch (const std::exception& e) {
            printV(QStringLiteral("resetCache: ") + QString::fromUtf8(e.what()));
            reset = false;
        }
        (void)reset;
        if (!heightIsFine()) {
            try {
                co_await setHeightFromDate();
            } catch (const std::exception& e) {
                printV(QStringLiteral("setHeightFromDate: ") + QString::fromUtf8(e.what()));
            }
        }
    }
    try {
        syncStatus.set(std::make_shared<AttemptingSyncStatus>());
        startRefreshSync();
        setListeners();
    } catch (const std::exception& e) {
        syncStatus.set(std::make_shared<FailedSyncStatus>());
        printV(QStringLiteral("startSync: ") + QString::fromUtf8(e.what()));
        throw;
    }
}

QCoro::Task<void> MoneroWallet::setHeightFromDate(int tryNum) {
    if (walletInfo()->isRecovery)
        co_return;
    try {
        const QDateTime from = walletInfo()->date().addDays(-14);
        const double days = static_cast<double>(from.secsTo(now())) / 86400.0;
        const int distance = std::max(1, static_cast<int>(std::lround(days))) * 720;
        const int nodeHeight = getNodeHeightSync();
        if (nodeHeight <= 0)
            throw MoneroWalletException(QStringLiteral("nodeHeight is <= 0!"));
        const int height = nodeHeight - distance;
        if (height < 1)
            throw MoneroWalletException(QStringLiteral("height is <= 0"));
        setRefreshFromBlockHeight(height);
    } catch (const std::exception& e) {
        if (tryNum <= 3 && !m_closing) {
            printV(QStringLiteral("Failed to set height from date, retrying... %1").arg(tryNum));
            std::weak_ptr<bool> alive = m_alive;
            // A close that begins during the wait ends the retries: it does not wait for a timer.
            m_scheduler->schedule(kHeightRetryDelay, [this, alive, tryNum] {
                const auto flag = alive.lock();
                if (flag && *flag && !m_closing)
                    detach(setHeightFromDate(tryNum + 1), QStringLiteral("setHeightFromDate"));
            });
        } else {
            printV(QStringLiteral("setHeightFromDate: ") + QString::fromUtf8(e.what()));
        }
    }
    setRecoveringFromSeed(true);
    setupBackgroundSync(m_password, currentWallet());
}

QCoro::Task<void> MoneroWallet::onNewBlock(int height, int blocksLeft, double progress) {
    printV(QStringLiteral("onNewBlock: %1, %2, %3").arg(height).arg(blocksLeft).arg(progress));
    // Started without being awaited: the engine may be gone when an await resumes.
    const std::shared_ptr<bool> alive = m_alive;
    try {
        auto updateStep = [](MoneroWallet* self) -> QCoro::Task<void> {
            const std::shared_ptr<bool> stillAlive = self->m_alive;
            co_await self->updateTransactions();
            if (!*stillAlive)
                co_return;
            self->askForUpdateBalance();
            co_await self->m_walletAddresses->accountList.update();
        };
        if (walletInfo()->isRecovery) {
            QCoro::Task<void> step = updateStep(this);
            co_await step;
            if (!*alive)
                co_return;
        }
        if (blocksLeft >= 100) {
            syncStatus.set(std::make_shared<SyncingSyncStatus>(blocksLeft, progress));
            co_return;
        }
        QCoro::Task<void> step = updateStep(this);
        co_await step;
        if (!*alive)
            co_return;
        syncStatus.set(std::make_shared<SyncedSyncStatus>());
        if (!m_syncedSinceStart) {
            m_syncedSinceStart = true;
            co_await save();
            if (!*alive)
                co_return;
        }
        if (walletInfo()->isRecovery)
            co_await setAsRecovered();
    } catch (const std::exception& e) {
        printV(QStringLiteral("onNewBlock: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> MoneroWallet::setAsRecovered() {
    walletInfo()->isRecovery = false;
    walletInfo()->save();
    co_return;
}

QCoro::Task<int> MoneroWallet::getNodeHeight() const {
    const int height = co_await monero::getNodeHeight();
    co_return height;
}

QCoro::Task<void> MoneroWallet::save() {
    // Taken before the first wait: the engine may be gone when a wait ends.
    const std::shared_ptr<bool> alive = m_alive;
    co_await m_walletAddresses->updateUsedSubaddress();
    if (!*alive)
        co_return;
    if (autoGenerateSubaddress.get()) {
        const auto account = m_walletAddresses->account.get();
        int index = 0;
        QString label;
        if (account) {
            index = account->id;
            label = account->label;
        }
        co_await m_walletAddresses->updateUnusedSubaddress(index, label);
        if (!*alive)
            co_return;
    }
    co_await m_walletAddresses->updateAddressesInBox();
    if (!*alive)
        co_return;
    const QString name = walletInfo()->name;
    co_await store();
    if (!*alive)
        co_return;
    try {
        co_await backupWalletFiles(name);
    } catch (const std::exception& e) {
        printV(QStringLiteral("backupWalletFiles: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> MoneroWallet::close(bool shouldCleanup) {
    (void)shouldCleanup;
    // Nothing new is started once the listener, the reactions, the saves and the retries stop, and what
    // runs (a history read a block started, a save) ends before the wallet goes.
    m_closing = true;
    if (m_listener)
        m_listener->stop();
    m_listener.reset();
    m_accountReaction = {};
    m_historyReaction = {};
    m_autoSaveRunning = false;
    co_await detachedWorkEnded();
    if (isHardwareWallet()) {
        ledger::disableLedgerExchange();
        const QString key =
            pathForWalletDir(walletInfo()->name, WalletType::monero) + QLatin1Char('/') + walletInfo()->name;
        auto& opened = openedWalletsByPath();
        if (const auto found = opened.find(key); found != opened.end()) {
            printV("closing wallet");
            void* const wallet = found->second;
            opened.erase(found);
            clearWalletCaches(key);
            co_await closeWalletOnWorker(walletManager(), wallet, true);
            if (currentWallet() == wallet)
                setCurrentWallet(nullptr);
            printV("wallet closed");
        }
    }
    if (currentWallet() != nullptr)
        clearWalletCaches(currentWalletKey());
}

QCoro::Task<void> MoneroWallet::rescan(int height) {
    walletInfo()->restoreHeight = height;
    walletInfo()->isRecovery = true;
    setRefreshFromBlockHeight(height);
    setupBackgroundSync(m_password, currentWallet());
    rescanBlockchainAsync();
    co_await startSync();
    askForUpdateBalance();
    co_await m_walletAddresses->accountList.update();
    co_await updateTransactions();
    co_await save();
    walletInfo()->save();
}

QCoro::Task<void> MoneroWallet::changePassword(QString password) {
    setPasswordSync(password);
    // Background sync is set up again with the engine's password later: it must be the new one.
    m_password = password;
    co_return;
}

QCoro::Task<void> MoneroWallet::renameWalletFiles(QString newName) {
    const QString currentName = walletInfo()->name;
    // The copies below replace what they find: a rename onto a wallet that is there (itself included)
    // would overwrite its keys, so it is refused before anything is closed or touched.
    if (newName == currentName ||
        QFileInfo::exists(pathForWalletTypeDir(WalletType::monero) + QLatin1Char('/') + newName))
        throw MoneroWalletException(
            QStringLiteral("Cannot rename wallet: \"%1\" already exists").arg(newName));
    const QString oldDirectory = pathForWalletDir(currentName, WalletType::monero);
    const QString oldKey = oldDirectory + QLatin1Char('/') + currentName;
    auto& opened = openedWalletsByPath();
    if (const auto found = opened.find(oldKey); found != opened.end()) {
        printV("closing wallet");
        void* const wallet = found->second;
        opened.erase(found);
        co_await closeWalletOnWorker(walletManager(), wallet, true);
        if (currentWallet() == wallet)
            setCurrentWallet(nullptr);
        printV("wallet closed");
    }
    clearWalletCaches(oldKey);
    bool directoryLayoutDone = false;
    try {
        const QString newDirectory = pathForWalletDir(newName, WalletType::monero);
        for (const char* ending : {"", ".keys", ".address.txt", ".background", ".polyseed"}) {
            const QString from = oldDirectory + QLatin1Char('/') + currentName + QLatin1String(ending);
            if (QFileInfo::exists(from))
                copyReplacing(from, newDirectory + QLatin1Char('/') + newName + QLatin1String(ending));
        }
        removeWalletDirectory(oldDirectory);
        directoryLayoutDone = true;
    } catch (const std::exception& e) {
        printV(QStringLiteral("renameWalletFiles: ") + QString::fromUtf8(e.what()));
    }
    if (directoryLayoutDone) {
        bool backedUp = true;
        try {
            co_await backupWalletFiles(newName);
        } catch (const std::exception& e) {
            printV(QStringLiteral("renameWalletFiles: ") + QString::fromUtf8(e.what()));
            backedUp = false;
        }
        if (backedUp)
            co_return;
    }
    const QString oldPath = pathForWallet(currentName, WalletType::monero);
    const QString newPath = pathForWallet(newName, WalletType::monero);
    for (const char* ending : {"", ".keys", ".address.txt", ".polyseed"}) {
        const QString from = oldPath + QLatin1String(ending);
        if (QFileInfo::exists(from))
            copyReplacing(from, newPath + QLatin1String(ending));
    }
    removeWalletDirectory(oldDirectory);
}

// ---- history and balance ----

QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>>
MoneroWallet::transactionsOfAccount(std::optional<int> account) {
    const std::shared_ptr<bool> alive = m_alive;
    const std::vector<Transaction> all = co_await getAllTransactions();
    if (!*alive)
        co_return {};
    const int wanted = account.value_or(0);
    std::vector<std::shared_ptr<TransactionInfo>> out;
    const CryptoCurrency::Ptr xmr = currency();
    for (const Transaction& transaction : all)
        if (transaction.accountIndex == wanted)
            out.push_back(std::make_shared<MoneroTransactionInfo>(transaction, xmr));
    co_return out;
}

QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>> MoneroWallet::fetchTransactions() {
    const std::shared_ptr<bool> alive = m_alive;
    co_await refreshTransactions();
    if (!*alive)
        co_return {};
    const auto account = m_walletAddresses->account.get();
    const std::optional<int> index = account ? std::optional<int>(account->id) : std::nullopt;
    const std::vector<std::shared_ptr<TransactionInfo>> rows = co_await transactionsOfAccount(index);
    if (!*alive)
        co_return {};
    // One record per id; a later row of the same id takes the earlier one's place.
    std::vector<std::shared_ptr<TransactionInfo>> out;
    QHash<QString, std::size_t> position;
    for (const auto& row : rows) {
        const auto found = position.constFind(row->id());
        if (found != position.constEnd()) {
            out[found.value()] = row;
        } else {
            position.insert(row->id(), out.size());
            out.push_back(row);
        }
    }
    // The update's own read comes here too; it asks for nothing more. Neither does a read during a close,
    // which would otherwise start an update that the close no longer waits for.
    if (!m_updatingTransactions && !m_closing)
        detach(updateTransactions(), QStringLiteral("updateTransactions"));
    co_return out;
}

QCoro::Task<void> MoneroWallet::updateTransactions() {
    // A call while one runs (a payment committed during a read) is not dropped: the running one reads
    // once more when it ends, so what changed meanwhile shows.
    if (m_updatingTransactions) {
        m_updateTransactionsAgain = true;
        co_return;
    }
    m_updatingTransactions = true;
    const std::shared_ptr<bool> alive = m_alive;
    do {
        m_updateTransactionsAgain = false;
        try {
            const std::vector<std::shared_ptr<TransactionInfo>> fresh = co_await fetchTransactions();
            if (!*alive)
                co_return;
            QSet<QString> ids;
            for (const auto& row : fresh)
                ids.insert(row->id());
            reactive::runInAction([&] {
                for (const QString& id : m_history->transactions.keys())
                    if (!ids.contains(id))
                        m_history->transactions.remove(id);
                m_history->addMany(fresh);
            });
            co_await m_history->save();
        } catch (const std::exception& e) {
            printV(QStringLiteral("updateTransactions: ") + QString::fromUtf8(e.what()));
        }
        if (!*alive)
            co_return;
    } while (m_updateTransactionsAgain);
    m_updatingTransactions = false;
}

std::uint64_t MoneroWallet::frozenBalance() const {
    if (!m_coinsStore)
        return 0;
    const QString id = walletInfo()->id;
    const int account = m_walletAddresses->currentAccountIndex();
    std::uint64_t total = 0;
    m_coinsStore->forEachOf(id, [&total, account](std::int64_t, const UnspentCoinsInfo& record) {
        if (record.accountIndex == account && record.isFrozen && !record.isSending)
            total += static_cast<std::uint64_t>(record.value());
    });
    return total;
}

void MoneroWallet::askForUpdateBalance() {
    void* const w = currentWallet();
    const auto account = static_cast<std::uint32_t>(m_walletAddresses->currentAccountIndex());
    const std::uint64_t full = w == nullptr ? 0 : DRAZMEL(MONERO_Wallet_balance)(w, account);
    const std::uint64_t unlocked = w == nullptr ? 0 : DRAZMEL(MONERO_Wallet_unlockedBalance)(w, account);
    const std::uint64_t frozen = frozenBalance();
    const auto current = balance.get(currency());
    if (current) {
        const auto known = std::dynamic_pointer_cast<MoneroBalance>(*current);
        if (known && known->fullBalance() == full && known->unlockedBalance() == unlocked &&
            known->frozenBalance() == frozen)
            return;
    }
    balance.set(currency(), std::make_shared<MoneroBalance>(full, unlocked, frozen));
}

QCoro::Task<void> MoneroWallet::updateBalance() {
    askForUpdateBalance();
    co_return;
}

// ---- coins ----

namespace {

// Resumes the waiting coroutines once the update they joined ends.
struct JoinUpdate {
    std::vector<std::coroutine_handle<>>* waiters;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const { waiters->push_back(handle); }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<void> MoneroWallet::updateUnspent() {
    if (m_unspentUpdating) {
        co_await JoinUpdate{&m_unspentWaiters};
        co_return;
    }
    m_unspentUpdating = true;
    const std::shared_ptr<bool> alive = m_alive;
    co_await runUpdateUnspent();
    if (!*alive)
        co_return;
    m_unspentUpdating = false;
    const std::vector<std::coroutine_handle<>> waiters = std::move(m_unspentWaiters);
    m_unspentWaiters.clear();
    for (const std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

QCoro::Task<void> MoneroWallet::runUpdateUnspent() {
    const std::shared_ptr<bool> alive = m_alive;
    try {
        refreshCoins();
        std::vector<std::shared_ptr<MoneroUnspent>> fresh;
        // The frozen flag the library gave each of `fresh`: a kept object still holds its last update's.
        std::vector<char> frozenRead;
        // Outputs of the account that the library knows are spent: only their records may go.
        std::vector<std::shared_ptr<MoneroUnspent>> spent;
        const int account = m_walletAddresses->currentAccountIndex();
        {
            AsyncMutex::Lock held = co_await coinsMutex().lock();
            if (!*alive)
                co_return;
            // The library lists the coins of a wallet that did not change in the same order: each is
            // compared with the output read at its place last time and, when the same, that one is kept,
            // with no texts made for it.
            std::vector<std::shared_ptr<MoneroUnspent>> lastRead = std::move(m_readOutputs);
            m_readOutputs.clear();
            if (m_readAccount != account)
                lastRead.clear();
            m_readAccount = account;
            const int count = countOfCoins();
            for (int i = 0; i < count; ++i) {
                void* const coin = getCoin(i);
                if (coin == nullptr ||
                    static_cast<int>(DRAZMEL(MONERO_CoinsInfo_subaddrAccount)(coin)) != account)
                    continue;
                LibraryText address(DRAZMEL(MONERO_CoinsInfo_address)(coin));
                LibraryText hash(DRAZMEL(MONERO_CoinsInfo_hash)(coin));
                LibraryText keyImage(DRAZMEL(MONERO_CoinsInfo_keyImage)(coin));
                const auto value = static_cast<qint64>(DRAZMEL(MONERO_CoinsInfo_amount)(coin));
                const bool frozen = DRAZMEL(MONERO_CoinsInfo_frozen)(coin);
                const bool isSpent = DRAZMEL(MONERO_CoinsInfo_spent)(coin);
                const bool unlocked = DRAZMEL(MONERO_CoinsInfo_unlocked)(coin);
                const std::size_t at = m_readOutputs.size();
                std::shared_ptr<MoneroUnspent> output =
                    at < lastRead.size() && lastRead[at]->readsAs(address.get(), hash.get(), keyImage.get(),
                                                                  value, isSpent, unlocked)
                        ? lastRead[at]
                        : std::make_shared<MoneroUnspent>(address.take(), hash.take(), keyImage.take(), value,
                                                          frozen, isSpent, unlocked);
                m_readOutputs.push_back(output);
                if (isSpent) {
                    spent.push_back(std::move(output));
                } else {
                    fresh.push_back(std::move(output));
                    frozenRead.push_back(frozen);
                }
            }
        }
        const SpendFlags* spends = &cachedSpendFlags();
        for (const auto& output : fresh) {
            if (output->hashText().isEmpty()) {
                output->setIsChange(false);
                output->setChangeFlagsVersion(0);
                continue;
            }
            // A kept output whose flag came from these same flags, unchanged since: it holds.
            if (spends->version() != 0 && output->changeFlagsVersion() == spends->version())
                continue;
            // Most are in the history read already: those need no wait.
            if (const std::optional<bool> isSpend = spends->of(output->hashText())) {
                output->setIsChange(*isSpend);
                output->setChangeFlagsVersion(spends->version());
                continue;
            }
            output->setChangeFlagsVersion(0);
            try {
                const Transaction transaction = co_await getTransaction(output->hash());
                output->setIsChange(transaction.isSpend);
            } catch (const std::exception& e) {
                output->setIsChange(false);
                printV(QStringLiteral("isChange lookup failed for ") + output->hash() + QStringLiteral(": ") +
                       QString::fromUtf8(e.what()));
            }
            if (!*alive)
                co_return;
            spends = &cachedSpendFlags();
        }
        // Made for the list being replaced; taken only when this update pairs the same outputs again.
        std::optional<Pairing> last = std::move(m_pairing);
        m_pairing.reset();
        const bool sameOutputs =
            fresh.size() == m_unspentCoins.size() &&
            std::equal(fresh.begin(), fresh.end(), m_unspentCoins.begin(),
                       [](const auto& a, const auto& b) { return a.get() == b.get(); });
        m_unspentCoins = fresh;
        if (!m_coinsStore) {
            for (std::size_t i = 0; i < fresh.size(); ++i)
                settleUnpaired(*fresh[i], frozenRead[i] != 0);
        } else if (m_unspentCoinsInfo->size() == 0) {
            for (std::size_t i = 0; i < fresh.size(); ++i) {
                settleUnpaired(*fresh[i], frozenRead[i] != 0);
                addCoinInfo(*fresh[i]);
            }
        } else {
            const QString id = walletInfo()->id;
            const std::uint64_t revision = m_coinsStore->revision();
            Pairing pairing;
            // Nothing written to the records since the same outputs were paired with them: the same pairs.
            if (last && sameOutputs && last->revision == revision && last->account == account &&
                last->walletId == id) {
                pairing = std::move(*last);
            } else {
                // One read of the wallet's records serves the pairing and the clean-up.
                for (auto& entry : m_coinsStore->sharedEntriesOf(id))
                    if (entry.second->accountIndex == account)
                        pairing.records.push_back(std::move(entry));
                pairing.pairs = pairCoinRecordPositions(fresh, pairing.records);
            }
            pairWithRecords(fresh, frozenRead, pairing.records, pairing.pairs, account);
            refreshUnspentCoinsInfo(spent, pairing.records);
            // Kept only when this update wrote nothing: a write leaves the records read here behind.
            if (m_coinsStore->revision() == revision) {
                pairing.revision = revision;
                pairing.account = account;
                pairing.walletId = id;
                m_pairing = std::move(pairing);
            }
        }
        askForUpdateBalance();
    } catch (const std::exception& e) {
        printV(QStringLiteral("updateUnspent: ") + QString::fromUtf8(e.what()));
        if (*alive && m_onError)
            m_onError(std::current_exception());
    }
}

void MoneroWallet::settleUnpaired(MoneroUnspent& output, bool frozenRead) {
    // As a new output of these fields starts: a kept one may hold an earlier record's choices.
    output.setFrozenAsRead(frozenRead);
    output.setIsSending(true);
    if (!output.note().isEmpty())
        output.setNote(QString());
}

void MoneroWallet::pairWithRecords(const std::vector<std::shared_ptr<MoneroUnspent>>& outputs,
                                   const std::vector<char>& frozenRead,
                                   const std::vector<UnspentCoinsStore::SharedEntry>& records,
                                   const std::vector<std::optional<std::size_t>>& pairs, int account) {
    std::vector<UnspentCoinsInfo> added;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        MoneroUnspent& output = *outputs[i];
        const bool libraryFrozen = frozenRead[i] != 0;
        if (!pairs[i]) {
            settleUnpaired(output, libraryFrozen);
            added.push_back(coinInfoFor(output, account));
            continue;
        }
        const auto& [key, stored] = records[*pairs[i]];
        const UnspentCoinsInfo& record = *stored;
        // The library's coin follows the stored flag; one that already matches needs no worker call.
        if (libraryFrozen != record.isFrozen)
            output.setIsFrozen(record.isFrozen);
        else
            output.setFrozenAsRead(libraryFrozen);
        output.setIsSending(record.isSending);
        if (!sameUnits(output.note(), record.note))
            output.setNote(record.note);
        if (!sameUnits(record.keyImageText(), output.keyImageText())) {
            UnspentCoinsInfo updated(record.walletId, record.hash(), record.isFrozen, record.isSending,
                                     record.note, record.address(), record.value(), record.vout(),
                                     record.isChange, record.accountIndex, record.isSilentPayment,
                                     output.keyImage());
            m_coinsStore->put(key, updated);
        }
    }
    if (!added.empty())
        m_coinsStore->addAll(added);
}

void MoneroWallet::refreshUnspentCoinsInfo(const std::vector<std::shared_ptr<MoneroUnspent>>& spent,
                                           const std::vector<UnspentCoinsStore::SharedEntry>& records) {
    try {
        // Only a record of an output seen spent may go: with none, there is nothing to look for.
        if (spent.empty())
            return;
        QSet<CoinIdentity> gone;
        for (const auto& output : spent)
            gone.insert(coinIdentity(*output));
        QSet<CoinIdentity> current;
        for (const auto& output : m_unspentCoins)
            current.insert(coinIdentity(*output));
        std::vector<std::int64_t> removed;
        for (const auto& [key, record] : records) {
            const CoinIdentity coin = coinIdentity(*record);
            // A record without a current output is kept until its output is seen spent: after a rescan or a
            // skipped refresh the library may not list the output yet, and its frozen flag must survive.
            if (gone.contains(coin) && !current.contains(coin))
                removed.push_back(key);
        }
        if (!removed.empty())
            m_coinsStore->removeAll(removed);
    } catch (const std::exception& e) {
        printV(QStringLiteral("refreshUnspentCoinsInfo: ") + QString::fromUtf8(e.what()));
    }
}

void MoneroWallet::addCoinInfo(const MoneroUnspent& output) {
    m_coinsStore->add(coinInfoFor(output, m_walletAddresses->currentAccountIndex()));
}

UnspentCoinsInfo MoneroWallet::coinInfoFor(const MoneroUnspent& output, int account) const {
    return UnspentCoinsInfo(walletInfo()->id, output.hash(), output.isFrozen(), output.isSending(),
                            output.note(), output.address(), output.value(), 0, output.isChange(), account,
                            false, output.keyImage());
}

// ---- sending ----

QCoro::Task<void> MoneroWallet::wait(std::chrono::milliseconds delay) {
    struct Delay {
        reactive::Scheduler* scheduler;
        std::chrono::milliseconds delay;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const {
            scheduler->schedule(delay, [handle] { handle.resume(); });
        }
        void await_resume() const noexcept {}
    };
    co_await Delay{m_scheduler, delay};
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
MoneroWallet::createTransaction(std::shared_ptr<const TransactionCredentials> credentials) {
    auto moneroCredentials =
        std::dynamic_pointer_cast<const MoneroTransactionCreationCredentials>(credentials);
    if (!moneroCredentials)
        throw MoneroTransactionCreationException(QStringLiteral("Not a Monero payment"));
    if (hardwareWalletType() != HardwareWalletType::trezor) {
        auto pending = co_await createTransactionOnce(moneroCredentials);
        co_return pending;
    }
    const std::shared_ptr<bool> alive = m_alive;
    // A Trezor build fails now and then while the device and the wallet catch up with each other.
    for (int attempt = 1;; ++attempt) {
        std::optional<QString> failure;
        try {
            auto pending = co_await createTransactionOnce(moneroCredentials);
            co_return pending;
        } catch (const std::exception& e) {
            if (attempt >= 3)
                throw;
            failure = QString::fromUtf8(e.what());
        }
        printV(QStringLiteral("createTransaction attempt %1 failed: %2").arg(attempt).arg(*failure));
        co_await save();
        if (!*alive)
            throw MoneroTransactionCreationException(QStringLiteral("The wallet was closed"));
        co_await wait(kTrezorRetryDelays[attempt - 1]);
        if (!*alive)
            throw MoneroTransactionCreationException(QStringLiteral("The wallet was closed"));
    }
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
MoneroWallet::createTransactionOnce(std::shared_ptr<const MoneroTransactionCreationCredentials> credentials) {
    void* const w = currentWallet();
    if (w == nullptr)
        throw MoneroTransactionCreationException(QStringLiteral("No wallet is open"));
    const int account = m_walletAddresses->currentAccountIndex();
    const std::uint64_t unlocked =
        DRAZMEL(MONERO_Wallet_unlockedBalance)(w, static_cast<std::uint32_t>(account));
    if (!isSyncStatus<SyncedSyncStatus>(syncStatus.get()))
        throw MoneroTransactionCreationException(QStringLiteral("The wallet is not synced."));
    const std::shared_ptr<bool> alive = m_alive;
    co_await updateUnspent();
    if (!*alive)
        throw MoneroTransactionCreationException(QStringLiteral("The wallet was closed"));
    std::vector<QString> preferred;
    for (const auto& output : m_unspentCoins)
        if (output->isSending() && output->keyImage() && !output->keyImage()->isEmpty())
            preferred.push_back(*output->keyImage());

    const auto& outputs = credentials->outputs;
    const int priority = credentials->priority != nullptr ? credentials->priority->raw() : 0;
    auto destinationOf = [](const OutputInfo& output) {
        return output.isParsedAddress && output.extractedAddress ? *output.extractedAddress : output.address;
    };
    if (outputs.empty())
        throw MoneroTransactionCreationException(QStringLiteral("Amount must be greater than 0."));
    PendingTransactionDescription description;
    if (outputs.size() > 1) {
        const QString notEnough = QStringLiteral("You do not have enough XMR to send this amount.");
        BigInt total = 0;
        std::vector<MoneroOutput> destinations;
        for (const OutputInfo& output : outputs) {
            if (output.sendAll || output.cryptoAmount.amount() <= 0)
                throw MoneroTransactionCreationException(notEnough);
            total += output.cryptoAmount.amount();
            destinations.push_back(MoneroOutput{destinationOf(output), output.cryptoAmount.toString()});
        }
        if (BigInt(unlocked) < total)
            throw MoneroTransactionCreationException(notEnough);
        description = co_await createTransactionMultDest(account, std::move(destinations), priority);
    } else {
        const OutputInfo& output = outputs.front();
        if (!output.sendAll && output.cryptoAmount.amount() <= 0)
            throw MoneroTransactionCreationException(QStringLiteral("Amount must be greater than 0."));
        const std::optional<QString> amount =
            output.sendAll ? std::nullopt : std::optional<QString>(output.cryptoAmount.toString());
        description = co_await createTransactionSync(account, destinationOf(output), amount,
                                                     std::move(preferred), priority);
    }
    if (!*alive)
        throw MoneroTransactionCreationException(QStringLiteral("The wallet was closed"));
    if (description.txCount != 1)
        throw MoneroTransactionCreationException(
            QStringLiteral("This payment would be split into %1 transactions. Send smaller transaction to "
                           "yourself first.")
                .arg(description.txCount));
    co_return std::make_shared<PendingMoneroTransaction>(std::move(description), this);
}

qint64 MoneroWallet::calculateEstimatedFee(const TransactionPriority& priority,
                                           std::optional<qint64> amount) {
    (void)amount;
    return estimatedFeeFor(priority);
}

} // namespace qv::monero
