// Silent payments of the Bitcoin engine: the scan switch, the scan worker's start and the handling of
// what it posts, and the silent-payment coins that live on the history's transaction records.

#include "wallets/bitcoin/engine/electrum_wallet.h"

#include "core/app_directory.h"
#include "core/crypto_currency.h"
#include "core_services/native/spekra_binding.h"
#include "core_services/print_v.h"
#include "core_services/qova_tor_instance.h"

#include <QJsonArray>

namespace qv {

namespace {

SyncStatusPtr statusOf(const ScanSyncResponse& r) {
    switch (r.kind) {
    case ScanSyncResponse::Kind::startingScan:
        return std::make_shared<StartingScanSyncStatus>(r.height);
    case ScanSyncResponse::Kind::syncing:
        return std::make_shared<SyncingSyncStatus>(r.blocksLeft, r.progress);
    case ScanSyncResponse::Kind::synced:
        return std::make_shared<SyncedSyncStatus>();
    case ScanSyncResponse::Kind::syncedTip:
        return std::make_shared<SyncedTipSyncStatus>(r.height);
    case ScanSyncResponse::Kind::lostConnection:
        break;
    }
    return std::make_shared<LostConnectionSyncStatus>();
}

SilentPaymentScanSession::ScanFunction libraryScanner() {
    auto binding = std::make_shared<SpekraBinding>();
    return [binding](const QList<QStringList>& outputs, const QString& tweak, const Receiver& receiver) {
        return binding->scanOutputs(outputs, tweak, receiver);
    };
}

} // namespace

bool ElectrumWalletBase::hasSilentPaymentsScanning() const {
    return isBitcoin() && !keys().privateKey.isEmpty();
}

std::vector<std::shared_ptr<BitcoinSilentPaymentsUnspent>> ElectrumWalletBase::silentPaymentCoins() const {
    std::vector<std::shared_ptr<BitcoinSilentPaymentsUnspent>> coins;
    m_history->forEachRecord([&](const ElectrumTransactionInfo& record) {
        for (const QJsonValue& entry : record.unspents) {
            try {
                auto coin = BitcoinSilentPaymentsUnspent::fromJSON(entry.toObject(), m_network);
                coin->confirmations = record.confirmations();
                coins.push_back(std::move(coin));
            } catch (const std::exception& e) {
                printV(QStringLiteral("silent payment coin of %1: %2")
                           .arg(record.id(), QString::fromUtf8(e.what())));
            }
        }
    });
    return coins;
}

QList<int> ElectrumWalletBase::silentRescanHeights() const {
    QList<int> heights;
    for (const auto& record : m_history->records()) {
        const int height = record->height().value_or(0);
        if (height <= 0 || heights.contains(height))
            continue;
        const bool tweaked = std::ranges::any_of(record->unspents, [](const QJsonValue& u) {
            return u.toObject().value(QStringLiteral("silent_payment_tweak")).isString();
        });
        if (tweaked)
            heights.append(height);
    }
    std::sort(heights.begin(), heights.end());
    return heights;
}

void ElectrumWalletBase::killScanWorker() {
    if (m_scanWorker)
        m_scanWorker->kill();
    m_scanWorker.reset();
}

QCoro::Task<void> ElectrumWalletBase::setSilentPaymentsScanning(bool active) {
    const reactive::AsyncAction action(reactive::Name("ElectrumWalletBase.setSilentPaymentsScanning"));
    silentPaymentsScanningActive.set(active);
    if (!active) {
        alwaysScan.set(false);
        killScanWorker();
        if (!m_client->isConnected())
            setSyncStatus(std::make_shared<NotConnectedSyncStatus>());
        else if (!m_syncInProgress)
            setSyncStatus(std::make_shared<SyncedSyncStatus>());
        co_return;
    }
    setSyncStatus(std::make_shared<AttemptingScanSyncStatus>());
    const auto alive = m_alive;
    const auto tip = co_await getUpdatedChainTip();
    if (!*alive)
        co_return;
    if (!tip) {
        // No tip, no range to scan: the server is gone.
        setSyncStatus(std::make_shared<LostConnectionSyncStatus>());
        co_return;
    }
    const qint64 restoreHeight = walletInfo()->restoreHeight;
    if (*tip == restoreHeight)
        setSyncStatus(std::make_shared<SyncedTipSyncStatus>(int(restoreHeight)));
    else if (restoreHeight < *tip)
        co_await setListeners(int(restoreHeight), int(*tip));
}

QCoro::Task<void> ElectrumWalletBase::setListeners(int height, std::optional<int> chainTipParam,
                                                   bool doSingleScan, QList<int> rescanHeights) {
    const reactive::AsyncAction action(reactive::Name("ElectrumWalletBase._setListeners"));
    const auto owner = m_addresses->silentAddress.get();
    const auto& master = masterHd();
    if (!isBitcoin() || isHardwareWallet() || mnemonic().value_or(QString()).isEmpty() || !owner || !master ||
        !master->isPrivate())
        co_return;
    const auto alive = m_alive;
    std::optional<int> tip = chainTipParam;
    if (!tip) {
        const auto fetched = co_await getUpdatedChainTip();
        if (!*alive)
            co_return;
        if (fetched)
            tip = int(*fetched);
    }
    if (!tip) {
        printV(QStringLiteral("setListeners: no chain tip"));
        co_return;
    }
    if (*tip == height) {
        setSyncStatus(std::make_shared<SyncedSyncStatus>());
        co_return;
    }
    const bool rescanMode = !rescanHeights.isEmpty();
    if (!rescanMode)
        setSyncStatus(std::make_shared<AttemptingScanSyncStatus>());
    killScanWorker();

    ScanData data;
    data.height = height;
    data.network = m_network;
    data.chainTip = *tip;
    for (const auto& record : m_addresses->silentAddressRecords.values()) {
        if (record->type == BitcoinAddressType::p2sp && record->index >= 1 &&
            !data.labelIndexes.contains(record->index))
            data.labelIndexes.append(record->index);
    }
    data.receivers = silentPaymentReceivers(owner->keys(), *master, isTestnet(), data.labelIndexes);
    data.doSingleScan = doSingleScan;
    data.rescanHeights = rescanHeights;
    data.debugLogPath = silentPaymentScan.debugLogPath.value_or(
        getAppDir().absoluteFilePath(QStringLiteral("logs/debug.log")));
    data.blockExplorer = silentPaymentScan.blockExplorer;
    data.connectTimeout = silentPaymentScan.connectTimeout;
    data.pingInterval = silentPaymentScan.pingInterval;
    if (const auto tor = sharedTorInstance(); tor && tor->started())
        data.torSocksPort = tor->port();
    const bool nodeScans = co_await getNodeSupportsSilentPayments();
    if (!*alive)
        co_return;
    if (nodeScans && m_node)
        data.node = ScanNode{m_node->uri()};

    SilentPaymentScanSession::ScanFunction scan;
    try {
        scan = silentPaymentScan.scanner ? silentPaymentScan.scanner() : libraryScanner();
    } catch (const std::exception& e) {
        reportError(QStringLiteral("silent payment scanner: ") + QString::fromUtf8(e.what()));
        if (!rescanMode)
            setSyncStatus(std::make_shared<LostConnectionSyncStatus>());
        co_return;
    }
    // Another start may have come while the node was asked: the last one wins.
    killScanWorker();
    m_scanWorker = std::make_unique<ScanWorker>(std::move(data), std::move(scan));
    QObject::connect(m_scanWorker.get(), &ScanWorker::syncResponse, this,
                     [this, rescanMode](const ScanSyncResponse& r) { onScanSyncResponse(r, rescanMode); });
    QObject::connect(
        m_scanWorker.get(), &ScanWorker::transactionsFound, this,
        [this](const QList<FoundSilentPaymentTransaction>& found) { onSilentPaymentsFound(found); });
}

QCoro::Task<bool> ElectrumWalletBase::getNodeSupportsSilentPayments() {
    if (!m_node)
        co_return false;
    const auto alive = m_alive;
    const auto node = m_node;
    const bool electrs = co_await getNodeIsElectrs();
    if (!electrs)
        co_return false;
    bool supports = false;
    try {
        const auto answer = co_await m_client->getTweaks();
        supports = answer && !answer->isNull() && !answer->isUndefined();
    } catch (const std::exception& e) {
        printV(QStringLiteral("getNodeSupportsSilentPayments: ") + QString::fromUtf8(e.what()));
    }
    if (!*alive)
        co_return false;
    node->silentPaymentsDetected = supports;
    node->save();
    co_return supports;
}

void ElectrumWalletBase::onScanSyncResponse(const ScanSyncResponse& response, bool rescanMode) {
    if (!rescanMode)
        setSyncStatus(statusOf(response));
    walletInfo()->updateRestoreHeight(response.height);
}

QCoro::Task<void> ElectrumWalletBase::onSilentPaymentsFound(QList<FoundSilentPaymentTransaction> found) {
    const auto alive = m_alive;
    const auto c = currency();
    bool added = false;
    for (const FoundSilentPaymentTransaction& tx : found) {
        QJsonArray unspentsJson;
        std::vector<std::shared_ptr<BitcoinSilentPaymentsUnspent>> unspents;
        qint64 unspentValue = 0;
        for (const FoundSilentPaymentOutput& o : tx.outputs) {
            // A spent output counts in the transaction's amount, but is no coin of the wallet.
            if (o.spent)
                continue;
            auto record = std::make_shared<BitcoinSilentPaymentAddressRecord>(o.address, 0, m_network,
                                                                              BitcoinAddressType::p2tr);
            record->silentPaymentTweak = o.tweak;
            record->setIsUsed(true);
            record->txCount = 1;
            record->balance = o.amount;
            record->spendDerivationPath = o.spendDerivationPath;
            auto coin = std::make_shared<BitcoinSilentPaymentsUnspent>(record, tx.id, o.amount, o.outputIndex,
                                                                       o.tweak, o.label);
            unspentValue += o.amount;
            unspentsJson.append(coin->toJSON());
            unspents.push_back(std::move(coin));
        }
        if (const auto found = m_history->find(tx.id)) {
            const auto stored = ElectrumTransactionHistory::copyOf(*found);
            stored->setAmount(Money(tx.amount, c));
            stored->setConfirmations(tx.confirmations);
            stored->setHeight(tx.height);
            stored->setDate(tx.date);
            stored->isReceivedSilentPayment = true;
            stored->setDirection(TransactionDirection::incoming);
            stored->setIsPending(false);
            stored->unspents = unspentsJson;
            m_history->addOne(stored);
            continue;
        }
        for (const auto& coin : unspents)
            updateSilentAddressRecord(*coin);
        ElectrumTransactionInfo::Options options;
        options.height = tx.height;
        options.isReplaced = false;
        options.unspents = unspentsJson;
        options.isReceivedSilentPayment = true;
        m_history->addOne(std::make_shared<ElectrumTransactionInfo>(
            type(), tx.id, Money(tx.amount, c), Money(0, c), TransactionDirection::incoming, false, tx.date,
            tx.confirmations, options));
        // Only what the wallet can still spend grows its balance.
        const ElectrumBalance before = currentBalance();
        balance.set(c, std::make_shared<ElectrumBalance>(
                           Money(before.confirmed().amount().convert_to<qint64>() + unspentValue, c),
                           before.unconfirmed(), before.frozen()));
        added = true;
    }
    co_await m_history->save();
    if (!*alive)
        co_return;
    if (added) {
        co_await save();
        if (!*alive)
            co_return;
    }
    co_await updateAllUnspents();
}

void ElectrumWalletBase::updateSilentAddressRecord(const BitcoinSilentPaymentsUnspent& unspent) {
    const auto owner = m_addresses->silentAddress.get();
    if (owner) {
        // On the wallet's own network: a test-network record must match its "tsp" text.
        const QString receivedOn = owner->addressForLabelTweak(unspent.silentPaymentLabel);
        for (const auto& record : m_addresses->silentAddressRecords.values()) {
            if (!receivedOn.isEmpty() && record->address == receivedOn) {
                record->txCount += 1;
                record->balance += unspent.value();
                break;
            }
        }
    }
    if (const auto own = unspent.silentRecord())
        m_addresses->addSilentAddresses({own});
}

QCoro::Task<void> ElectrumWalletBase::rescan(int height, bool doSingleScan) {
    const reactive::AsyncAction action(reactive::Name("ElectrumWalletBase.rescan"));
    if (!hasSilentPaymentsScanning())
        co_return;
    silentPaymentsScanningActive.set(true);
    co_await setListeners(height, std::nullopt, doSingleScan);
}

QCoro::Task<void> ElectrumWalletBase::setInitialHeight() {
    if (m_chainTipSubject)
        co_return;
    const auto alive = m_alive;
    co_await getUpdatedChainTip();
    if (!*alive || m_chainTipSubject)
        co_return;
    if (m_currentChainTip == 0 && walletInfo()->restoreHeight == 0)
        walletInfo()->updateRestoreHeight(0);
    m_chainTipSubject = m_client->chainTipSubscribe();
    if (!m_chainTipSubject)
        co_return;
    m_chainTipSubject->listen([this, alive](const QJsonValue& header) {
        if (!*alive)
            return;
        bool ok = false;
        const qint64 height = header[QStringLiteral("height")].toVariant().toLongLong(&ok);
        if (!ok)
            return;
        m_currentChainTip = height;
        if (alwaysScan.get().value_or(false) && isSyncStatus<SyncedSyncStatus>(syncStatus.get()))
            setListeners(int(walletInfo()->restoreHeight));
    });
}

} // namespace qv
