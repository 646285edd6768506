#include "wallets/monero/monero_wallet.h"

#include "core/node.h"
#include "core/qt_timer_scheduler.h"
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
#include <QtConcurrent/QtConcurrentRun>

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
    if (m_options.scheduler == nullptr) {
        m_ownScheduler = std::make_unique<QtTimerScheduler>();
        m_scheduler = m_ownScheduler.get();
    } else {
        m_scheduler = m_options.scheduler;
    }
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
                               startDetached(updateTransactions(), QStringLiteral("updateTransactions"));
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

QCoro::Task<void> MoneroWallet::startDetached(QCoro::Task<void> task, QString what) {
    try {
        co_await task;
    } catch (const std::exception& e) {
        printV(what + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

void MoneroWallet::setBalanceFromAccount(const std::optional<MoneroAccount>& account) {
    balance.set(currency(), accountBalance(account ? account->id : 0));
}

void MoneroWallet::runAddressUpkeep(bool autoGenerate, const std::optional<MoneroAccount>& account) {
    const int index = account ? account->id : 0;
    if (autoGenerate)
        startDetached(m_walletAddresses->updateUnusedSubaddress(index, account ? account->label : QString()),
                      QStringLiteral("updateUnusedSubaddress"));
    else
        startDetached(m_walletAddresses->updateSubaddressList(index), QStringLiteral("updateSubaddressList"));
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
                startDetached(self->save(), QStringLiteral("auto-save"));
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
            startDetached(onNewBlock(height, left, progress), QStringLiteral("onNewBlock"));
        },
        [this] {
            [](MoneroWallet* self) -> QCoro::Task<void> {
                const std::shared_ptr<bool> alive = self->m_alive;
                try {
                    co_await self->updateTransactions();
                    if (*alive)
                        self->askForUpdateBalance();
                } catch (const std::exception& e) {
                    printV(QStringLiteral("onNewTransaction: ") + QString::fromUtf8(e.what()));
                }
            }(this);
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
        if (tryNum <= 3) {
            printV(QStringLiteral("Failed to set height from date, retrying... %1").arg(tryNum));
            std::weak_ptr<bool> alive = m_alive;
            m_scheduler->schedule(kHeightRetryDelay, [this, alive, tryNum] {
                const auto flag = alive.lock();
                if (flag && *flag)
                    startDetached(setHeightFromDate(tryNum + 1), QStringLiteral("setHeightFromDate"));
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
    co_await m_walletAddresses->updateUsedSubaddress();
    if (autoGenerateSubaddress.get()) {
        const auto account = m_walletAddresses->account.get();
        int index = 0;
        QString label;
        if (account) {
            index = account->id;
            label = account->label;
        }
        co_await m_walletAddresses->updateUnusedSubaddress(index, label);
    }
    co_await m_walletAddresses->updateAddressesInBox();
    const std::shared_ptr<bool> alive = m_alive;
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
    if (m_listener)
        m_listener->stop();
    m_listener.reset();
    m_accountReaction = {};
    m_historyReaction = {};
    m_autoSaveRunning = false;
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

QCoro::Task<void> MoneroWallet::updateTransactions() {
    if (m_updatingTransactions)
        co_return;
    m_updatingTransactions = true;
    // The history rows are read by the payments side; here only the guard is kept.
    m_updatingTransactions = false;
}

void MoneroWallet::askForUpdateBalance() {
    setBalanceFromAccount(m_walletAddresses->account.get());
}

QCoro::Task<void> MoneroWallet::updateBalance() {
    askForUpdateBalance();
    co_return;
}

QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>> MoneroWallet::fetchTransactions() {
    co_return m_history->transactions.values();
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
MoneroWallet::createTransaction(std::shared_ptr<const TransactionCredentials> credentials) {
    (void)credentials;
    throw MoneroTransactionCreationException(QStringLiteral("Sending Monero is not available in this build"));
    co_return std::shared_ptr<PendingTransaction>{};
}

qint64 MoneroWallet::calculateEstimatedFee(const TransactionPriority& priority,
                                           std::optional<qint64> amount) {
    (void)priority;
    (void)amount;
    throw MoneroTransactionCreationException(
        QStringLiteral("Monero fee estimates are not available in this build"));
}

} // namespace qv::monero
