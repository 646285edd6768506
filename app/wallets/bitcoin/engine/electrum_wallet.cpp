#include "wallets/bitcoin/engine/electrum_wallet.h"

#include "core/wallet_folders.h"

#include "core/crypto_currency.h"
#include "core_services/network_errors.h"
#include "core_services/print_v.h"
#include "core_services/socket_health_logger.h"

#include <qvreactive/reaction.h>

#include <QCoreApplication>
#include <QCoroTimer>
#include <QPointer>

namespace qv {

namespace {

bool isNotConnected(const SyncStatusPtr& s) {
    return isSyncStatus<NotConnectedSyncStatus>(s);
}

} // namespace

ElectrumWalletBase::ElectrumWalletBase(ElectrumWalletParams p)
    : WalletBase(p.walletInfo, p.derivationInfo, p.walletInfo->type, p.walletInfo->hardwareWalletType),
      m_network(p.network), m_currency(std::move(p.currency)), m_mnemonic(std::move(p.mnemonic)),
      m_passphrase(std::move(p.passphrase)), m_files(p.encryptionFileUtils), m_password(p.password),
      m_addresses(std::move(p.walletAddresses)), m_history(std::make_shared<ElectrumTransactionHistory>(
                                                     p.encryptionFileUtils, p.password, p.walletInfo)),
      m_coinsStore(std::move(p.unspentCoinsInfo)), m_mempoolGet(std::move(p.mempoolGet)),
      m_mempoolApiEnabled(std::move(p.mempoolApiEnabled)), m_client(std::make_unique<ElectrumClient>()) {
    syncStatus.setName(reactive::Name("ElectrumWalletBase.syncStatus"));
    balance.setName(reactive::Name("ElectrumWalletBase.balance"));
    if (!m_network)
        throw ArgumentException(QStringLiteral("A wallet engine needs a network"));
    if (!m_currency)
        m_currency = walletTypeToCryptoCurrency(type(), std::nullopt, m_network->isTestnet);
    m_masterHd = getMasterHD(p.seedBytes, *m_network, hardwareWalletType());
    m_accountHd = getAccountHDWallet(m_currency, *m_network, p.seedBytes, p.xpub, derivationInfo().get(),
                                     hardwareWalletType());
    if (p.seedBytes)
        std::fill(p.seedBytes->begin(), p.seedBytes->end(), std::uint8_t(0));
    if (!m_mempoolGet && p.mempoolService)
        m_mempoolGet = mempoolServiceGet(*p.mempoolService);
    syncStatus.set(std::make_shared<NotConnectedSyncStatus>());
    alwaysScan.set(p.alwaysScan);
    silentPaymentsScanningActive.set(p.alwaysScan.value_or(false));
    balance.set(m_currency, std::make_shared<ElectrumBalance>(
                                p.initialBalance.value_or(ElectrumBalance::zero(m_currency))));
    m_useLightning.set(p.useLightning);
    m_statusReaction =
        reactive::reaction([this] { return syncStatus.get(); },
                           [this](const SyncStatusPtr& status) { syncStatusReaction(status); });
    setTransactionHistory(m_history);
    if (isBitcoin()) {
        m_payingObserver = m_history->transactions.observe(
            [this](const reactive::MapChange<QString, std::shared_ptr<TransactionInfo>>& change) {
                // Most changes are of heights and confirmations, which leave the outputs as they were.
                if (change.oldValue && change.newValue && *change.oldValue && *change.newValue &&
                    (*change.oldValue)->outputAddresses() == (*change.newValue)->outputAddresses() &&
                    bool(std::dynamic_pointer_cast<ElectrumTransactionInfo>(*change.oldValue)) ==
                        bool(std::dynamic_pointer_cast<ElectrumTransactionInfo>(*change.newValue)))
                    return;
                if (change.oldValue)
                    indexPaying(change.key, *change.oldValue, false);
                if (change.newValue)
                    indexPaying(change.key, *change.newValue, true);
            });
    }
    prepareHdForAccount(walletInfo()->currentAccountIndex, m_currency);
}

ElectrumWalletBase::~ElectrumWalletBase() {
    // Work still waiting on the server resumes here, sees the flag and stops before it touches us.
    *m_alive = false;
    killScanWorker();
    m_client->close();
    // Callers joined to a drain this wallet will never finish go on, and find it gone.
    if (!m_drainWaiters->empty())
        resumeDrainWaitersLater(std::move(m_drainWaiters));
    m_updateTimer.reset();
    m_autoSaveTimer.reset();
    wipeSecret(m_mnemonic);
    wipeSecret(m_passphrase);
}

void ElectrumWalletBase::setSyncStatus(SyncStatusPtr status) {
    syncStatus.set(std::move(status));
}

void ElectrumWalletBase::reportError(const QString& text) {
    printV(text);
    if (m_exceptionHandler)
        m_exceptionHandler(std::make_exception_ptr(std::runtime_error(text.toStdString())));
}

void ElectrumWalletBase::onBackgroundFailure(std::exception_ptr error, const QString& during) {
    try {
        std::rethrow_exception(error);
    } catch (const ElectrumServerFaultException& e) {
        printV(during + QStringLiteral(": ") + e.message());
        setSyncStatus(std::make_shared<FailedSyncStatus>(e.message()));
    } catch (const NetworkException& e) {
        printV(during + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    } catch (const RequestFailedTimeoutException& e) {
        printV(during + QStringLiteral(": ") + e.message());
    } catch (const std::exception& e) {
        reportError(during + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

ElectrumBalance ElectrumWalletBase::currentBalance() const {
    const auto entry = balance.get(currency());
    if (const auto* electrum = entry ? dynamic_cast<const ElectrumBalance*>(entry->get()) : nullptr)
        return *electrum;
    return ElectrumBalance::zero(currency());
}

// ---- connection ----

QCoro::Task<void> ElectrumWalletBase::connectToNode(std::shared_ptr<Node> node) {
    const reactive::AsyncAction action(reactive::Name("ElectrumWalletBase.connectToNode"));
    m_node = std::move(node);
    batchSupported.reset();
    if (isSyncStatus<ConnectingSyncStatus>(syncStatus.get()))
        co_return;
    try {
        setSyncStatus(std::make_shared<ConnectingSyncStatus>());
        m_client->close();
        batchSupported.reset();
        m_client->onConnectionStatusChange = [this](ConnectionStatus s) { onConnectionStatusChange(s); };
        co_await m_client->connectToUri(m_node->uri(), m_node->useSSL);
    } catch (const std::exception& e) {
        printV(QStringLiteral("connectToNode ") + QString::fromUtf8(e.what()));
        setSyncStatus(std::make_shared<FailedSyncStatus>());
    }
}

void ElectrumWalletBase::onConnectionStatusChange(ConnectionStatus status) {
    const reactive::Action action(reactive::Name("ElectrumWalletBase._onConnectionStatusChange"));
    const SyncStatusPtr current = syncStatus.get();
    const bool connecting = isSyncStatus<ConnectingSyncStatus>(current);
    switch (status) {
    case ConnectionStatus::connected:
        // A keep-alive ping answered on the connection a sync failed on says nothing of that sync: the
        // failure stays shown until the reconnection that follows it starts anew ("connecting").
        if (isSyncStatus<FailedSyncStatus>(current))
            break;
        if (isNotConnected(current) || connecting)
            setSyncStatus(std::make_shared<ConnectedSyncStatus>());
        break;
    case ConnectionStatus::disconnected:
        if (!isNotConnected(current))
            setSyncStatus(std::make_shared<NotConnectedSyncStatus>());
        break;
    case ConnectionStatus::connecting:
        if (!connecting)
            setSyncStatus(std::make_shared<ConnectingSyncStatus>());
        break;
    case ConnectionStatus::failed:
        if (!isSyncStatus<LostConnectionSyncStatus>(current))
            setSyncStatus(std::make_shared<LostConnectionSyncStatus>());
        break;
    }
}

QCoro::Task<bool> ElectrumWalletBase::checkSocketHealth() {
    const auto log = [this](const char* event, bool reconnected, std::optional<bool> healthy = std::nullopt,
                            std::optional<QString> error = std::nullopt) {
        SocketHealthLogger::instance().logHealthCheck(syncStatus.get()->toString(), QLatin1String(event),
                                                      walletInfo()->name, type(), reconnected, healthy,
                                                      error);
    };
    const auto alive = m_alive;
    try {
        log("socket_health_check_start", false);
        const bool connected = m_client->isConnected();
        const bool consistent = m_client->isInternalStateConsistent();
        if (connected && consistent) {
            std::optional<QString> failure;
            try {
                // Bounded: a server that never answers must not hold the check forever.
                QJsonArray params;
                params.append(QString());
                params.append(QStringLiteral("1.4"));
                const auto result = co_await m_client->callWithTimeout(QStringLiteral("server.version"),
                                                                       params, timings.healthProbe);
                if (!result || result->isNull())
                    failure = QStringLiteral("Call mechanism test returned null");
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
            if (!*alive)
                co_return false;
            if (!failure) {
                log("socket_health_check_server_state_ok", false, true);
                co_return true;
            }
            log("socket_health_check_server_state_failed", false, false, failure);
            co_await performFullReconnection();
            if (!*alive)
                co_return false;
            log("socket_health_check_reconnection_success_for_server_state_failed", true, true);
            co_return true;
        }
        if (!connected)
            log("socket_health_check_socket_not_connected", false, false);
        if (!consistent)
            log("socket_health_check_internal_state_inconsistent", false, false);
        co_await performFullReconnection();
        if (!*alive)
            co_return false;
        log("socket_health_check_reconnection_success_for_unhealthy_basic_check_or_internal_state_"
            "inconsistent",
            true, true);
        co_return true;
    } catch (const std::exception& e) {
        printV(QStringLiteral("checkSocketHealth ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

QCoro::Task<void> ElectrumWalletBase::performFullReconnection() {
    auto& logger = SocketHealthLogger::instance();
    logger.logHealthCheck(syncStatus.get()->toString(), QStringLiteral("full_reconnection_start"),
                          walletInfo()->name, type(), true);
    try {
        m_client->close();
        if (!m_node)
            co_return;
        m_client->onConnectionStatusChange = [this](ConnectionStatus s) { onConnectionStatusChange(s); };
        const auto alive = m_alive;
        co_await m_client->connectToUri(m_node->uri(), m_node->useSSL);
        if (!*alive)
            co_return;
        co_await startSync();
        if (!*alive)
            co_return;
        logger.logHealthCheck(syncStatus.get()->toString(), QStringLiteral("full_reconnection_success"),
                              walletInfo()->name, type(), true, true);
    } catch (const std::exception& e) {
        logger.logHealthCheck(syncStatus.get()->toString(), QStringLiteral("full_reconnection_failed"),
                              walletInfo()->name, type(), false, false, QString::fromUtf8(e.what()));
        setSyncStatus(std::make_shared<FailedSyncStatus>());
    }
}

QCoro::Task<void> ElectrumWalletBase::checkIfBatchSupported() {
    if (batchSupported) {
        printV(QStringLiteral("[BATCH_TEST] Already checked: ") + QVariant(*batchSupported).toString());
        co_return;
    }
    const QStringList hashes = publicScriptHashes().mid(0, 2);
    if (hashes.size() < 2) {
        batchSupported = false;
        printV(QStringLiteral("[BATCH_TEST] Failed: not enough script hashes"));
        co_return;
    }
    printV(QStringLiteral("[BATCH_TEST] Start: hashes=%1, timeout=4000ms").arg(hashes.size()));
    const auto alive = m_alive;
    try {
        // As decoded entries: the first addresses' histories may be long, and only their shape counts.
        const QList<ElectrumResult> answers =
            co_await m_client->getBatchHistoryEntries(hashes, std::chrono::milliseconds(4000));
        if (!*alive)
            co_return;
        // An empty answer (no socket) or one with fewer elements proves nothing: treat it as no.
        bool ok = answers.size() == hashes.size();
        for (const ElectrumResult& a : answers) {
            if (const auto* json = std::get_if<QJsonValue>(&a); json && !json->isArray())
                ok = false;
        }
        batchSupported = ok;
        printV(ok ? QStringLiteral("[BATCH_TEST] Result: supported=true")
                  : QStringLiteral("[BATCH_TEST] Result: supported=false (server returned error)"));
    } catch (const RequestFailedTimeoutException& e) {
        batchSupported = false;
        printV(QStringLiteral("[BATCH_TEST] Timeout: ") + QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        batchSupported = false;
        printV(QStringLiteral("[BATCH_TEST] Exception: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<bool> ElectrumWalletBase::getNodeIsElectrs() {
    if (!m_node)
        co_return false;
    const auto alive = m_alive;
    const QStringList version = co_await m_client->version();
    if (!*alive || !m_node)
        co_return false;
    if (!version.isEmpty() && version.front().toLower().contains(QStringLiteral("electrs"))) {
        m_node->electrsDetected = true;
        m_node->save();
        co_return true;
    }
    m_node->electrsDetected = false;
    co_return false;
}

QCoro::Task<void> ElectrumWalletBase::close(bool) {
    killScanWorker();
    saveChangedAddressBook();
    m_missingHistoryQueue.clear();
    m_accountResolutionAttempts.clear();
    try {
        m_client->close();
        batchSupported.reset();
    } catch (const std::exception& e) {
        printV(QStringLiteral("close ") + QString::fromUtf8(e.what()));
    }
    m_updateTimer.reset();
    m_autoSaveTimer.reset();
    co_return;
}

// ---- synchronisation ----

void ElectrumWalletBase::syncStatusReaction(const SyncStatusPtr& status) {
    printV(QStringLiteral("SYNC_STATUS_CHANGE: ") + status->toString());
    if (isNotConnected(status)) {
        m_scripthashesUpdateSubject.clear();
        // The next connection subscribes to the tip again.
        m_chainTipSubject.reset();
        if (m_reconnectScheduled)
            return;
        m_reconnectScheduled = true;
        QTimer::singleShot(timings.reconnectDelay, this, [this] {
            m_reconnectScheduled = false;
            if (isNotConnected(syncStatus.get()) && m_node)
                [](ElectrumWalletBase* w) -> QCoro::Task<void> {
                    co_await w->m_client->connectToUri(w->m_node->uri(), w->m_node->useSSL.value_or(false));
                }(this);
        });
        return;
    }
    if (isSyncStatus<SyncedTipSyncStatus>(status)) {
        QTimer::singleShot(timings.syncedTipDelay, this, [this, status] {
            if (syncStatus.get() == status)
                setSyncStatus(std::make_shared<SyncedSyncStatus>());
        });
    }
}

QCoro::Task<std::optional<qint64>> ElectrumWalletBase::getUpdatedChainTip() {
    const auto alive = m_alive;
    const auto header = co_await m_client->getCurrentBlockChainTipHeader();
    const auto tip = header ? std::optional<qint64>(header->height) : std::nullopt;
    if (!*alive)
        co_return tip;
    m_tipSeen = header;
    if (tip && *tip > 0)
        m_currentChainTip = *tip;
    co_return tip;
}

QCoro::Task<void> ElectrumWalletBase::startSync() {
    const reactive::AsyncAction action(reactive::Name("ElectrumWalletBase.startSync"));
    const QDateTime started = now();
    if (m_syncInProgress) {
        if (!m_lastSyncStart || m_lastSyncStart->msecsTo(started) <= timings.stuckSync.count()) {
            printV(QStringLiteral("startSync: already syncing, skipping"));
            co_return;
        }
        printV(QStringLiteral("startSync: previous sync appears stuck, allowing a new one"));
    }
    m_syncInProgress = true;
    m_lastSyncStart = started;
    const auto alive = m_alive;
    try {
        if (!m_syncStartedAt) {
            m_syncStartedAt = started;
            printV(QStringLiteral("[ELECTRUM_WALLET SYNC] Starting: ") + started.toString(Qt::ISODateWithMs));
        }
        setSyncStatus(std::make_shared<SyncronizingSyncStatus>());
        if (hasSilentPaymentsScanning()) {
            silentPaymentsScanningActive.set(alwaysScan.get().value_or(false));
            co_await setInitialHeight();
            if (!*alive)
                co_return;
            // Blocks that paid the wallet before are scanned again, at most once a minute, so that
            // what was spent since leaves the coins.
            if (!m_lastSilentRescanAt || m_lastSilentRescanAt->msecsTo(now()) >= 60000) {
                m_lastSilentRescanAt = now();
                const QList<int> heights = silentRescanHeights();
                if (!heights.isEmpty())
                    setListeners(int(walletInfo()->restoreHeight), std::nullopt, false, heights);
            }
        }
        co_await subscribeForUpdates();
        if (!*alive)
            co_return;
        co_await checkIfBatchSupported();
        if (!*alive)
            co_return;
        co_await updateTransactions();
        if (!*alive)
            co_return;
        co_await settleHandedOver();
        if (!*alive)
            co_return;
        co_await updateAllUnspents();
        if (!*alive)
            co_return;
        // A false balance fails this sync below instead of ending it as synced.
        co_await refreshBalance(true);
        if (!*alive)
            co_return;
        if (m_lastHistoryPassWhole && !isSyncStatus<LostConnectionSyncStatus>(syncStatus.get())) {
            co_await settleRebuiltState();
            if (!*alive)
                co_return;
        }
        // Litecoin keeps its MWEB switch in the same flag; only a wallet that scans for silent payments
        // hands its statuses to the scan.
        if (alwaysScan.get().value_or(false) && hasSilentPaymentsScanning()) {
            // The scan sets the statuses from here on.
            setSilentPaymentsScanning(true);
        } else if (isSyncStatus<LostConnectionSyncStatus>(syncStatus.get())) {
            m_syncStartedAt.reset();
        } else {
            const qint64 took = m_syncStartedAt ? m_syncStartedAt->msecsTo(now()) : 0;
            printV(QStringLiteral("[ELECTRUM_WALLET SYNC] Finished: %1, took %2 ms")
                       .arg(now().toString(Qt::ISODateWithMs))
                       .arg(took));
            m_syncStartedAt.reset();
            setSyncStatus(std::make_shared<SyncedSyncStatus>());
        }
        co_await updateFeeRates();
        if (!*alive)
            co_return;
        if (!m_updateTimer) {
            m_updateTimer = std::make_unique<QTimer>();
            m_updateTimer->setInterval(timings.feeRefresh);
            QObject::connect(m_updateTimer.get(), &QTimer::timeout, this, [this] { updateFeeRates(); });
            m_updateTimer->start();
        }
        resolveQueuedTransactionDetails();
    } catch (const ElectrumServerFaultException& e) {
        if (!*alive)
            co_return;
        // A server's bad answer fails this sync and says why; it is no fault of the wallet.
        printV(QStringLiteral("startSync ") + e.message());
        m_syncStartedAt.reset();
        setSyncStatus(std::make_shared<FailedSyncStatus>(e.message()));
    } catch (const std::exception& e) {
        if (!*alive)
            co_return;
        printV(QStringLiteral("startSync ") + QString::fromUtf8(e.what()));
        m_syncStartedAt.reset();
        setSyncStatus(std::make_shared<FailedSyncStatus>());
    }
    if (*alive)
        m_syncInProgress = false;
}

QCoro::Task<void> ElectrumWalletBase::settleRebuiltState() {
    const QString name = walletInfo()->name;
    if (!isRebuiltFromKeys(name, type()))
        co_return;
    // The found state is on the disk before the mark goes: a kill in between keeps the backup as it was.
    const auto alive = m_alive;
    try {
        co_await save();
        if (!*alive)
            co_return;
        clearRebuiltFromKeys(name, type());
        printV(QStringLiteral("The wallet \"%1\" rebuilt from its keys has synced: its backup copy is kept "
                              "up to date again")
                   .arg(name));
    } catch (const std::exception& e) {
        printV(QStringLiteral("The synced state of \"%1\" was not saved; its backup copy stays as it was: %2")
                   .arg(name, QString::fromUtf8(e.what())),
               {}, LogLevel::error);
    }
}

QCoro::Task<void> ElectrumWalletBase::subscribeForUpdates() {
    // Only the Bitcoin engine names this one.
    std::optional<reactive::AsyncAction> action;
    if (type() == WalletType::bitcoin)
        action.emplace(reactive::Name("BitcoinWalletBase.subscribeForUpdates"));
    for (const AddressRecordPtr& record : m_addresses->allAddresses()) {
        if (record->type == BitcoinAddressType::mweb)
            continue;
        const QString scriptHash = record->getScriptHash(*m_network);
        if (scriptHash.isEmpty() || m_scripthashesUpdateSubject.contains(scriptHash))
            continue;
        auto subject = m_client->scripthashUpdate(scriptHash);
        if (!subject) {
            printV(QStringLiteral("failed scripthashUpdate: not connected"));
            continue;
        }
        m_scripthashesUpdateSubject[scriptHash] = subject;
        const auto alive = m_alive;
        // The client keeps the reply to the subscribe request itself from the stream: every event
        // here is a change the server announced.
        subject->listen([this, alive, record](const QJsonValue&) {
            [](ElectrumWalletBase* w, std::shared_ptr<bool> alive,
               AddressRecordPtr record) -> QCoro::Task<void> {
                try {
                    auto coins = co_await w->fetchUnspent(record);
                    if (!*alive)
                        co_return;
                    if (coins)
                        co_await w->updateCoins(*coins);
                    co_await w->updateBalance();
                    if (!*alive)
                        co_return;
                    // A status changes when a block takes the address's transaction: its confirmations
                    // count from that block, which the tip of the last sync does not know yet.
                    co_await w->getUpdatedChainTip();
                    if (!*alive)
                        co_return;
                    co_await w->fetchAddressHistory(record, w->getCurrentChainTip());
                    if (!*alive)
                        co_return;
                    co_await w->resolveQueuedTransactionDetails();
                } catch (const std::exception&) {
                    if (*alive)
                        w->onBackgroundFailure(std::current_exception(), QStringLiteral("sub error"));
                }
            }(this, alive, record);
        });
    }
    co_return;
}

QCoro::Task<void> ElectrumWalletBase::updateTransactions() {
    printV(QStringLiteral("updateTransactions() called!"));
    if (m_isTransactionUpdating) {
        printV(QStringLiteral("updateTransactions: already running, skipping"));
        co_return;
    }
    m_isTransactionUpdating = true;
    m_lastHistoryPassWhole = false;
    const int failuresBefore = m_historyLookupFailures;
    const auto alive = m_alive;
    std::exception_ptr fault;
    try {
        co_await getUpdatedChainTip();
        if (!*alive)
            co_return;
        const qint64 tip = m_currentChainTip;
        bool changed = false;
        for (const auto& record : m_history->records()) {
            const int height = record->height().value_or(0);
            if (height <= 0 || tip <= 0)
                continue;
            const int confirmations = int(std::max<qint64>(0, tip - height + 1));
            if (confirmations != record->confirmations()) {
                auto fresh = ElectrumTransactionHistory::copyOf(*record);
                fresh->setConfirmations(confirmations);
                fresh->setIsPending(confirmations == 0);
                m_history->addOne(fresh);
                changed = true;
            }
        }
        if (changed)
            co_await m_history->save();
        if (!*alive)
            co_return;
        co_await fetchTransactions();
        if (!*alive)
            co_return;
        m_addresses->updateReceiveAddresses();
        m_lastHistoryPassWhole = m_historyLookupFailures == failuresBefore;
    } catch (const ElectrumServerFaultException&) {
        fault = std::current_exception();
    } catch (const std::exception& e) {
        printV(QStringLiteral("updateTransactions ") + QString::fromUtf8(e.what()));
    }
    if (*alive)
        m_isTransactionUpdating = false;
    // The sync with a server that broke the protocol fails visibly.
    if (fault)
        std::rethrow_exception(fault);
}

QCoro::Task<void> ElectrumWalletBase::resolveQueuedTransactionDetails() {
    if (m_draining) {
        // Named: g++ 12 destroys a co_await expression's temporaries twice.
        DrainWaiter waiter{m_drainWaiters};
        co_await waiter;
        co_return;
    }
    if (m_missingHistoryQueue.empty())
        co_return;
    m_draining = true;
    const auto alive = m_alive;
    try {
        co_await drainMissingHistoryQueue();
    } catch (const std::exception&) {
        if (*alive)
            onBackgroundFailure(std::current_exception(), QStringLiteral("resolving deferred transactions"));
    }
    if (!*alive)
        co_return;
    m_draining = false;
    // Those who wait from now on wait for the next drain.
    if (!m_drainWaiters->empty())
        resumeDrainWaitersLater(std::exchange(m_drainWaiters, std::make_shared<DrainWaitList>()));
}

void ElectrumWalletBase::DrainWaiter::await_suspend(std::coroutine_handle<> h) {
    handle = h;
    entry = list->insert(list->end(), this);
    listed = true;
}

ElectrumWalletBase::DrainWaiter::~DrainWaiter() {
    if (listed)
        list->erase(entry);
}

void ElectrumWalletBase::resumeDrainWaitersLater(std::shared_ptr<DrainWaitList> waiters) {
    // The application object outlives every wallet, so the resumption still comes when the wallet is
    // destroyed meanwhile. Resuming one may destroy another waiting frame, which leaves the list itself.
    QCoreApplication* const app = QCoreApplication::instance();
    if (!app)
        return; // no event loop: nothing would ever resume them
    QMetaObject::invokeMethod(
        app,
        [waiters = std::move(waiters)] {
            while (!waiters->empty()) {
                DrainWaiter* waiter = waiters->front();
                waiters->pop_front();
                waiter->listed = false;
                waiter->handle.resume();
            }
        },
        Qt::QueuedConnection);
}

std::vector<std::shared_ptr<ElectrumTransactionInfo>>
ElectrumWalletBase::currentAccountBitcoinTransactions() const {
    auto all = m_history->records();
    if (!hasAccountsSupport())
        return all;
    const int account = walletInfo()->currentAccountIndex;
    const AddressTextSet& own = ownAddressSets().of(account);
    std::vector<std::shared_ptr<ElectrumTransactionInfo>> out;
    for (auto& record : all) {
        bool keep = false;
        if (record->additionalInfo().value(QStringLiteral("isLightning")).toBool() ||
            record->isReceivedSilentPayment)
            keep = account == 0;
        else if (record->accountIndex)
            keep = *record->accountIndex == account;
        else {
            const auto touches = [&](const std::optional<QStringList>& list) {
                return list && std::ranges::any_of(*list, [&](const QString& a) { return own.contains(a); });
            };
            keep = touches(record->inputAddresses()) || touches(record->outputAddresses());
        }
        if (keep)
            out.push_back(std::move(record));
    }
    return out;
}

// ---- fees ----

qint64 ElectrumWalletBase::feeAmountWithFeeRate(int rate, int inputsCount, int outputsCount,
                                                std::optional<qint64> size) const {
    return qv::feeAmountWithFeeRate(rate, inputsCount, outputsCount, size);
}

qint64 ElectrumWalletBase::calculateEstimatedFeeWithFeeRate(int rate, qint64 amount) const {
    QList<RoughCoin> coins;
    for (const auto& coin : unspentCoinsForCurrentAccount())
        coins.append(RoughCoin{coin->value(), coin->isSending()});
    return qv::calculateEstimatedFeeWithFeeRate(rate, amount, coins);
}

bool ElectrumWalletBase::mempoolEnabled() const {
    return m_mempoolGet && (!m_mempoolApiEnabled || m_mempoolApiEnabled());
}

QCoro::Task<void> ElectrumWalletBase::updateFeeRates() {
    const reactive::AsyncAction action(reactive::Name("ElectrumWalletBase.updateFeeRates"));
    FeeRateSource::Inputs inputs;
    inputs.mempoolAllowed = mempoolEnabled() && type() == WalletType::bitcoin;
    inputs.isTestnet = isTestnet();
    inputs.client = m_client.get();
    if (inputs.mempoolAllowed) {
        auto get = m_mempoolGet;
        inputs.mempool = [get]() { return get(QStringLiteral("/api/v1/fees/recommended")); };
    }
    const auto alive = m_alive;
    const QList<int> rates = co_await FeeRateSource::refresh(std::move(inputs), feeRates.get());
    if (*alive)
        reactive::runInAction([&] { feeRates.set(rates); });
}

} // namespace qv
