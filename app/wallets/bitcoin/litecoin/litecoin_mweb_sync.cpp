// The MWEB side of a Litecoin wallet: following the daemon (start, status tick, status mirror, stop,
// rescan) and keeping the outputs it reports (the box, history entries, coins, spends and balances).

#include "wallets/bitcoin/litecoin/litecoin_wallet.h"

#include "core_services/print_v.h"
#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"
#include "wallets/bitcoin/spend/pending_bitcoin_transaction.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <set>

namespace qv {

namespace {

bool isOutputId(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[a-f0-9]{64}$"));
    return pattern.match(text).hasMatch();
}

bool mentionsMweb(const std::optional<QStringList>& list) {
    return list &&
           std::ranges::any_of(*list, [](const QString& a) { return a.contains(QLatin1String("mweb")); });
}

QString what(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

std::optional<MwebUtxo> readUtxo(const qvbox::Box& box, const std::string& key) {
    std::optional<MwebUtxo> out;
    try {
        if (const auto value = box.get(key))
            if (const auto record = value->as<MwebUtxo>())
                out = *record;
    } catch (const std::exception& e) {
        printV(QStringLiteral("the MWEB output %1 cannot be read: %2")
                   .arg(QString::fromStdString(key), what(e)));
    }
    return out;
}

void putUtxo(qvbox::Box& box, const MwebUtxo& utxo) {
    box.put(utxo.outputId.toStdString(), qvbox::Value::object(utxo));
}

} // namespace

std::shared_ptr<const std::vector<MwebUtxo>> LitecoinWallet::mwebUtxos() const {
    const auto& box = m_mwebUtxosBox;
    if (!box)
        return std::make_shared<const std::vector<MwebUtxo>>();
    // Decoding thousands of records is most of a balance update's work: they are decoded again only
    // once the box has changed.
    if (m_utxoCache.records && m_utxoCache.box == box.get() && m_utxoCache.revision == box->revision())
        return m_utxoCache.records;
    auto records = std::make_shared<std::vector<MwebUtxo>>();
    for (const auto& value : box->values())
        if (const auto record = value.as<MwebUtxo>())
            records->push_back(*record);
    m_utxoCache = {box.get(), box->revision(), records, nullptr};
    return records;
}

std::shared_ptr<const std::vector<std::string>> LitecoinWallet::unspentMinedIds() const {
    const auto utxos = mwebUtxos();
    if (m_utxoCache.records == utxos && m_utxoCache.unspentMinedIds)
        return m_utxoCache.unspentMinedIds;
    auto ids = std::make_shared<std::vector<std::string>>();
    for (const auto& utxo : *utxos)
        if (utxo.height > 0 && !utxo.spent)
            ids->push_back(utxo.outputId.toStdString());
    if (m_utxoCache.records == utxos)
        m_utxoCache.unspentMinedIds = ids;
    return ids;
}

bool LitecoinWallet::followsMweb() const {
    return m_mwebEnabled && !m_mweb->unavailableReason();
}

bool LitecoinWallet::isMwebStatus(const std::type_info& kind) const {
    const SyncStatusPtr status = mwebSyncStatus.get();
    return status && typeid(*status) == kind;
}

void LitecoinWallet::runDetached(std::function<QCoro::Task<void>()> work, QString failure) {
    [](std::function<QCoro::Task<void>()> w, QString f) -> QCoro::Task<void> {
        try {
            auto task = w();
            co_await task;
        } catch (const std::exception& e) {
            printV(f + what(e));
        }
    }(std::move(work), std::move(failure));
}

QHash<QString, AddressRecordPtr> LitecoinWallet::addressRecordsByText() const {
    // The first record of each address, as a scan of the list in order would find it.
    QHash<QString, AddressRecordPtr> out;
    const auto records = m_addresses->allAddresses();
    out.reserve(qsizetype(records.size()));
    for (const auto& record : records)
        if (!out.contains(record->address))
            out.insert(record->address, record);
    return out;
}

AddressRecordPtr LitecoinWallet::addressRecordOf(const QString& address) const {
    for (const auto& record : m_addresses->allAddresses())
        if (record->address == address)
            return record;
    return nullptr;
}

// ---- following the daemon ---------------------------------------------------------------------

QCoro::Task<void> LitecoinWallet::startSync() {
    const reactive::AsyncAction action(reactive::Name("LitecoinWalletBase.startSync"));
    if (!m_mwebEnabled) {
        auto stopping = m_mweb->stop();
        co_await stopping;
        co_await ElectrumSpendingWallet::startSync();
        co_return;
    }
    if (const auto reason = m_mweb->unavailableReason()) {
        mwebSyncStatus.set(std::make_shared<MwebUnavailableSyncStatus>(*reason));
        co_await ElectrumSpendingWallet::startSync();
        co_return;
    }
    if (isMwebStatus(typeid(SyncronizingSyncStatus)))
        co_return;
    m_syncTimer.cancel();
    mwebSyncStatus.set(std::make_shared<SyncronizingSyncStatus>());
    const auto alive = m_mwebAlive;
    std::optional<QString> failure;
    try {
        try {
            co_await subscribeForUpdates();
        } catch (const std::exception& e) {
            printV(QStringLiteral("failed to subscribe for updates: ") + what(e));
        }
        if (!*alive)
            co_return;
        co_await checkIfBatchSupported();
        if (!*alive)
            co_return;
        runDetached([this] { return updateFeeRates(); }, QStringLiteral("fee rates: "));
        m_feeRatesTimer.start(*m_scheduler, kMwebFeeRatesTick, true, [this] {
            runDetached([this] { return updateFeeRates(); }, QStringLiteral("fee rates: "));
        });
        co_await m_addresses->ensureMwebAddressUpToIndexExists(LitecoinWalletAddresses::mwebAddressesToSync);
        if (!*alive)
            co_return;
        co_await processMwebUtxos();
        if (!*alive)
            co_return;
        co_await updateTransactions();
        if (!*alive)
            co_return;
        // Sends stored before the server or the daemon answered are handed over again or dropped.
        co_await settleHandedOver();
        if (!*alive)
            co_return;
        co_await updateUnspent();
        if (!*alive)
            co_return;
        co_await updateBalance();
    } catch (const std::exception& e) {
        failure = what(e);
    }
    if (!*alive)
        co_return;
    if (failure) {
        // A daemon that cannot serve MWEB: the wallet goes on with its regular coins.
        if (const auto reason = m_mweb->unavailableReason()) {
            mwebSyncStatus.set(std::make_shared<MwebUnavailableSyncStatus>(*reason));
            co_await ElectrumSpendingWallet::startSync();
            co_return;
        }
        printV(QStringLiteral("failed to start mweb sync: ") + *failure);
        setSyncStatus(std::make_shared<FailedSyncStatus>());
        // Left synchronizing, the MWEB side would never start again: every later start returns at once.
        mwebSyncStatus.set(std::make_shared<FailedSyncStatus>(*failure));
        co_return;
    }
    // The daemon may have been found unable to serve MWEB during the start without any step failing.
    if (co_await keepToRegularCoinsIfUnavailable())
        co_return;
    m_syncTimer.start(*m_scheduler, kMwebStatusTick, true, [this] { onStatusTimer(); });
}

void LitecoinWallet::onStatusTimer() {
    // With 15 s deadlines on the daemon's calls, ticks would pile up behind a slow one.
    if (m_tickRunning) {
        ++m_ticksSkipped;
        return;
    }
    m_tickRunning = true;
    const auto alive = m_mwebAlive;
    runDetached(
        [this, alive]() -> QCoro::Task<void> {
            try {
                co_await statusTick();
            } catch (...) {
                if (*alive)
                    m_tickRunning = false;
                throw;
            }
            if (*alive) {
                m_tickRunning = false;
                ++m_ticksRun;
            }
        },
        QStringLiteral("error syncing: "));
}

QCoro::Task<bool> LitecoinWallet::keepToRegularCoinsIfUnavailable() {
    const auto reason = m_mweb->unavailableReason();
    if (!reason)
        co_return false;
    m_syncTimer.cancel();
    mwebSyncStatus.set(std::make_shared<MwebUnavailableSyncStatus>(*reason));
    // The MWEB side's last progress may stand as the wallet's status; the regular sync replaces it.
    co_await ElectrumSpendingWallet::startSync();
    co_return true;
}

QCoro::Task<void> LitecoinWallet::statusTick() {
    if (isMwebStatus(typeid(FailedSyncStatus))) {
        m_syncTimer.cancel();
        co_return;
    }
    const auto alive = m_mwebAlive;
    // An unavailable daemon answers every status with zero heights, which would read as a sync that never
    // ends.
    if (co_await keepToRegularCoinsIfUnavailable())
        co_return;
    if (!*alive)
        co_return;
    qint64 tip = 0;
    try {
        tip = (co_await getUpdatedChainTip()).value_or(0);
    } catch (const std::exception& e) {
        printV(QStringLiteral("the Litecoin node gave no chain tip: ") + what(e));
    }
    if (!*alive)
        co_return;
    if (tip <= 0) {
        if (!isSyncStatus<NotConnectedSyncStatus>(mwebSyncStatus.get()))
            mwebSyncStatus.set(std::make_shared<FailedSyncStatus>(QLatin1String(kNodeNotConnectedText)));
        co_return;
    }
    try {
        const StatusResponse status = co_await m_mweb->status();
        if (!*alive)
            co_return;
        if (co_await keepToRegularCoinsIfUnavailable())
            co_return;
        if (!*alive)
            co_return;
        const qint64 headers = status.block_header_height();
        const qint64 mwebHeaders = status.mweb_header_height();
        const qint64 utxos = status.mweb_utxos_height();
        if (headers < tip) {
            mwebSyncStatus.set(
                std::make_shared<SyncingSyncStatus>(int(tip - headers), double(headers) / double(tip)));
        } else if (mwebHeaders < tip) {
            mwebSyncStatus.set(std::make_shared<SyncingSyncStatus>(int(tip - mwebHeaders),
                                                                   double(mwebHeaders) / double(tip)));
        } else if (utxos < tip) {
            mwebSyncStatus.set(std::make_shared<SyncingSyncStatus>(1, 0.999));
        } else {
            if (walletInfo()->restoreHeight < utxos) {
                walletInfo()->updateRestoreHeight(utxos);
                co_await checkMwebUtxosSpent();
                if (!*alive)
                    co_return;
                co_await updateMwebConfirmations(int(utxos));
                if (!*alive)
                    co_return;
            }
            if (!isSyncStatus<SyncedSyncStatus>(mwebSyncStatus.get()) && !m_processingUtxos)
                mwebSyncStatus.set(std::make_shared<SyncedSyncStatus>());
        }
    } catch (const std::exception& e) {
        if (!*alive)
            co_return;
        printV(QStringLiteral("error syncing: ") + what(e));
        mwebSyncStatus.set(std::make_shared<FailedSyncStatus>(what(e)));
    }
}

void LitecoinWallet::mirrorMwebStatus(const SyncStatusPtr& status) {
    if (!status)
        return;
    const SyncStatus& s = *status;
    const SyncStatusPtr current = syncStatus.get();
    if (typeid(s) == typeid(FailedSyncStatus)) {
        runDetached([this] { return restartAfterFailure(); }, QStringLiteral("restarting the MWEB sync: "));
    } else if (typeid(s) == typeid(SyncingSyncStatus)) {
        setSyncStatus(status);
    } else if (typeid(s) == typeid(SyncronizingSyncStatus)) {
        if (!current || typeid(*current) != typeid(SyncronizingSyncStatus))
            setSyncStatus(status);
    } else if (isSyncStatus<SyncedSyncStatus>(status)) {
        if (!isSyncStatus<SyncedSyncStatus>(current))
            setSyncStatus(status);
    }
}

QCoro::Task<void> LitecoinWallet::restartAfterFailure() {
    const auto alive = m_mwebAlive;
    qint64 tip = 0;
    try {
        tip = (co_await getUpdatedChainTip()).value_or(0);
    } catch (const std::exception&) {
        tip = 0;
    }
    if (!*alive || tip <= 0)
        co_return;
    co_await m_mweb->stop();
    if (!*alive)
        co_return;
    m_restartTimer.start(*m_scheduler, kMwebRestartDelay, false, [this] {
        runDetached([this] { return startSync(); }, QStringLiteral("failed to start mweb sync: "));
    });
}

QCoro::Task<void> LitecoinWallet::stopSync() {
    const reactive::AsyncAction action(reactive::Name("LitecoinWalletBase.stopSync"));
    m_syncTimer.cancel();
    if (auto subscription = std::exchange(m_utxoSubscription, nullptr))
        runDetached([subscription] { return subscription->cancel(); }, QStringLiteral("utxo stream: "));
    m_feeRatesTimer.cancel();
    // A restart due after a failure would undo the stop.
    m_restartTimer.cancel();
    co_await m_mweb->stop();
}

QCoro::Task<void> LitecoinWallet::close(bool shouldCleanup) {
    if (auto subscription = std::exchange(m_utxoSubscription, nullptr))
        co_await subscription->cancel();
    m_feeRatesTimer.cancel();
    m_syncTimer.cancel();
    m_processingTimer.cancel();
    m_restartTimer.cancel();
    if (shouldCleanup) {
        try {
            co_await stopSync();
        } catch (const std::exception& e) {
            printV(QStringLiteral("close: stopping the MWEB side failed: ") + what(e));
        }
    }
    co_await ElectrumSpendingWallet::close(shouldCleanup);
}

QCoro::Task<void> LitecoinWallet::rescan(int height, bool) {
    co_await rescan(height);
}

QCoro::Task<void> LitecoinWallet::rescan(int height) {
    const reactive::AsyncAction action(reactive::Name("LitecoinWalletBase.rescan"));
    m_syncTimer.cancel();
    walletInfo()->updateRestoreHeight(height);
    if (m_mwebUtxosBox) {
        if (height != 0) {
            std::vector<qvbox::Key> above;
            const auto utxos = mwebUtxos();
            for (const auto& utxo : *utxos)
                if (utxo.height > height)
                    above.emplace_back(utxo.outputId.toStdString());
            m_mwebUtxosBox->removeAll(above);
        } else {
            m_mwebUtxosBox->clear();
        }
    }
    if (height == 0) {
        history().transactions.clear();
        co_await history().save();
    }
    for (const auto& coin : unspentCoins()) {
        if (!coin->addressRecord)
            continue;
        if (!isSilentPaymentCoin(*coin))
            coin->addressRecord->balance = 0;
        coin->addressRecord->txCount = 0;
    }
    for (const auto& record : m_addresses->allAddresses()) {
        record->balance = 0;
        record->txCount = 0;
    }
    if (m_mwebEnabled && isMwebStatus(typeid(SyncronizingSyncStatus))) {
        // A start or a burst of outputs keeps the status synchronizing, so a start would return at once
        // and nothing would tick again: a failed status has the mirror start again from the new height.
        m_processingTimer.cancel();
        m_processingUtxos = false;
        mwebSyncStatus.set(std::make_shared<FailedSyncStatus>(QStringLiteral("rescan from %1").arg(height)));
        co_return;
    }
    co_await startSync();
}

// ---- the output stream ------------------------------------------------------------------------

QCoro::Task<void> LitecoinWallet::processMwebUtxos() {
    if (!followsMweb())
        co_return;
    UtxosRequest request;
    request.set_from_height(int(walletInfo()->restoreHeight));
    const qvcommon::SecureBytes secret = scanSecret();
    request.set_scan_secret(std::string(secret.begin(), secret.end()));
    if (auto previous = std::exchange(m_utxoSubscription, nullptr))
        co_await previous->cancel();
    const auto alive = m_mwebAlive;
    MwebUtxoHandlers handlers;
    handlers.onUtxo = [this, alive](const Utxo& item) {
        if (*alive)
            onMwebUtxo(item);
    };
    handlers.onError = [this, alive](const QString& error) {
        if (*alive)
            onMwebStreamError(error);
    };
    auto subscription = co_await m_mweb->utxos(std::move(request), std::move(handlers));
    request.mutable_scan_secret()->assign(request.scan_secret().size(), '\0');
    if (!*alive)
        co_return;
    if (!subscription)
        throw ElectrumResponseException(QStringLiteral("failed to get utxos stream!"));
    m_utxoSubscription = std::move(subscription);
}

void LitecoinWallet::onMwebStreamError(const QString& error) {
    // The stream has ended; the next start or close lets go of it.
    printV(QStringLiteral("error in utxo stream: ") + error);
    mwebSyncStatus.set(std::make_shared<FailedSyncStatus>(error));
}

void LitecoinWallet::onMwebUtxo(const Utxo& item) {
    const QString outputId = QString::fromStdString(item.output_id());
    // The daemon's word is checked before anything is kept: ids are keys and digest input, values sums.
    if (!isOutputId(outputId)) {
        printV(QStringLiteral("dropped an MWEB output with a malformed id: ") + outputId.left(80));
        return;
    }
    if (item.value() > std::uint64_t(kMaxLitoshis)) {
        printV(QStringLiteral("dropped the MWEB output %1 of %2 litoshis: more than there can be")
                   .arg(outputId)
                   .arg(item.value()));
        return;
    }
    if (!isMwebStatus(typeid(SyncronizingSyncStatus)) && !isMwebStatus(typeid(SyncingSyncStatus))) {
        mwebSyncStatus.set(std::make_shared<SyncronizingSyncStatus>());
        m_processingUtxos = true;
        m_processingTimer.start(*m_scheduler, kMwebBurstGuard, false, [this] { m_processingUtxos = false; });
    }
    MwebUtxo utxo;
    utxo.address = QString::fromStdString(item.address());
    utxo.blockTime = item.block_time();
    utxo.height = item.height();
    utxo.outputId = outputId;
    utxo.value = qint64(item.value());
    utxo.spent = false;
    runDetached([this, utxo] { return takeInMwebUtxo(utxo); }, QStringLiteral("taking in an MWEB output: "));
}

QCoro::Task<void> LitecoinWallet::takeInMwebUtxo(MwebUtxo utxo) {
    const auto box = m_mwebUtxosBox;
    if (!box)
        co_return;
    const std::string key = utxo.outputId.toStdString();
    if (box->containsKey(key)) {
        if (auto stored = readUtxo(*box, key); stored && stored->height != utxo.height) {
            printV(QStringLiteral("the MWEB output %1 moved from height %2 to %3")
                       .arg(utxo.outputId)
                       .arg(stored->height)
                       .arg(utxo.height));
            stored->height = utxo.height;
            // The time is its block's: kept from an earlier height, the entry would be dated wrongly.
            stored->blockTime = utxo.blockTime;
            putUtxo(*box, *stored);
        }
        co_return;
    }
    const auto alive = m_mwebAlive;
    co_await updateUnspent();
    if (!*alive)
        co_return;
    co_await updateBalance();
    if (!*alive)
        co_return;
    const auto& mine = m_addresses->mwebAddrs();
    if (!utxo.address.isEmpty() && std::find(mine.begin(), mine.end(), utxo.address) == mine.end())
        co_return;
    putUtxo(*box, utxo);
    co_await handleIncoming(utxo);
}

QCoro::Task<void> LitecoinWallet::handleIncoming(MwebUtxo utxo) {
    const auto alive = m_mwebAlive;
    const StatusResponse status = co_await m_mweb->status();
    if (!*alive)
        co_return;
    QDateTime date = now();
    int confirmations = 0;
    if (utxo.height > 0) {
        date = QDateTime::fromSecsSinceEpoch(utxo.blockTime, Qt::UTC);
        confirmations = int(status.block_header_height() - utxo.height + 1);
    }
    std::shared_ptr<ElectrumTransactionInfo> found;
    for (const auto& entry : history().records())
        if (entry->outputAddresses() && entry->outputAddresses()->contains(utxo.outputId)) {
            found = entry;
            break;
        }
    std::shared_ptr<ElectrumTransactionInfo> entry;
    if (!found) {
        ElectrumTransactionInfo::Options options;
        options.height = int(utxo.height);
        options.inputAddresses = QStringList();
        options.outputAddresses = QStringList{utxo.outputId};
        options.isReplaced = false;
        entry = std::make_shared<ElectrumTransactionInfo>(
            WalletType::litecoin, utxo.outputId, Money(utxo.value, currency()), Money(0, currency()),
            TransactionDirection::incoming, utxo.height == 0, date, confirmations, options);
    } else {
        entry = ElectrumTransactionHistory::copyOf(*found);
        if (entry->confirmations() != confirmations || entry->height().value_or(0) != utxo.height) {
            entry->setHeight(int(utxo.height));
            entry->setConfirmations(confirmations);
            entry->setIsPending(utxo.height == 0);
            // Once mined, the entry is dated by its block.
            if (utxo.height > 0)
                entry->setDate(date);
        }
    }
    bool counts = false;
    QStringList outputs = entry->outputAddresses().value_or(QStringList());
    if (!outputs.contains(utxo.address)) {
        outputs.append(utxo.address);
        entry->setOutputAddresses(outputs);
        counts = true;
    } else {
        counts = history().find(entry->id()) == nullptr;
    }
    if (counts) {
        const AddressRecordPtr record = addressRecordOf(utxo.address);
        if (!record) {
            printV(QStringLiteral("we don't have this address in the wallet! ") + utxo.address);
            co_return;
        }
        record->txCount += 1;
        record->balance += utxo.value;
        record->setAsUsed();
    }
    history().addOne(entry);
    if (counts)
        co_await updateBalance();
}

// ---- spends and confirmations -----------------------------------------------------------------

QCoro::Task<void> LitecoinWallet::checkMwebUtxosSpent() {
    if (!followsMweb())
        co_return;
    const auto alive = m_mwebAlive;
    bool changed = false;
    for (const auto& entry : history().records()) {
        if (entry->direction() != TransactionDirection::outgoing || !entry->isPending())
            continue;
        const bool confirmed = co_await isConfirmed(entry);
        if (!*alive)
            co_return;
        changed = changed || confirmed;
    }
    co_await deleteSpentUtxos();
    // The wallet may be gone once the clean-up resumes this frame: nothing of it is read before this.
    if (!*alive)
        co_return;
    const auto box = m_mwebUtxosBox;
    if (!box)
        co_return;
    SpentRequest request;
    const auto asked = unspentMinedIds();
    request.mutable_output_id()->Reserve(int(asked->size()));
    for (const std::string& id : *asked)
        request.add_output_id(id);
    if (request.output_id_size() == 0)
        co_return;
    const SpentResponse answer = co_await m_mweb->spent(std::move(request));
    if (!*alive || answer.output_id_size() == 0)
        co_return;
    const StatusResponse status = co_await m_mweb->status();
    if (!*alive)
        co_return;
    const qint64 tip = getCurrentChainTip();
    if (tip <= 0 || status.block_header_height() != tip || status.mweb_utxos_height() != tip)
        co_return;

    // Every output and its address record is found before anything is deleted: a record missing half
    // way would otherwise leave outputs gone without an entry and balances half changed.
    struct Spent {
        MwebUtxo utxo;
        AddressRecordPtr record;
    };
    std::vector<Spent> spent;
    std::set<QString> seen;
    for (const std::string& raw : answer.output_id()) {
        const QString id = QString::fromStdString(raw);
        if (!isOutputId(id) || !seen.insert(id).second)
            continue;
        const auto utxo = readUtxo(*box, raw);
        if (!utxo)
            continue;
        const AddressRecordPtr record = addressRecordOf(utxo->address);
        if (!record) {
            printV(QStringLiteral(
                       "the spent MWEB output %1 pays an address the wallet does not hold: %2; skipped")
                       .arg(id, utxo->address));
            continue;
        }
        spent.push_back({*utxo, record});
    }
    if (spent.empty())
        co_return;

    QStringList addresses;
    qvcommon::Bytes ids;
    qint64 total = 0;
    for (const Spent& s : spent) {
        box->remove(s.utxo.outputId.toStdString());
        if (!addresses.contains(s.utxo.address)) {
            s.record->txCount += 1;
            addresses.append(s.utxo.address);
        }
        s.record->balance -= s.utxo.value;
        const qvcommon::Bytes id = qvcommon::fromHex(s.utxo.outputId.toStdString());
        ids.insert(ids.end(), id.begin(), id.end());
        total += s.utxo.value;
    }
    const auto digest = qvcommon::sha256(ids);
    ElectrumTransactionInfo::Options options;
    options.height = int(tip);
    options.inputAddresses = addresses;
    options.outputAddresses = QStringList();
    options.isReplaced = false;
    auto entry = std::make_shared<ElectrumTransactionInfo>(
        WalletType::litecoin, QString::fromStdString(qvcommon::toHex(digest)), Money(total, currency()),
        Money(0, currency()), TransactionDirection::outgoing, false,
        QDateTime::fromSecsSinceEpoch(status.block_time(), Qt::UTC), 1, options);
    history().addOne(entry);
    co_await history().save();
    if (*alive && changed)
        co_await updateBalance();
}

QCoro::Task<bool> LitecoinWallet::isConfirmed(std::shared_ptr<ElectrumTransactionInfo> entry) {
    if (!followsMweb() || !entry || !entry->isPending())
        co_return false;
    if (!mentionsMweb(entry->inputAddresses()) && !mentionsMweb(entry->outputAddresses()))
        co_return false;
    QStringList inIds, outIds;
    for (const QString& a : entry->inputAddresses().value_or(QStringList()))
        if (isOutputId(a))
            inIds.append(a);
    for (const QString& a : entry->outputAddresses().value_or(QStringList()))
        if (isOutputId(a))
            outIds.append(a);
    std::set<QString> expected(inIds.begin(), inIds.end());
    const auto records = history().records();
    for (const QString& out : outIds) {
        const auto spender = std::ranges::find_if(records, [&](const auto& r) {
            return r->inputAddresses() && r->inputAddresses()->contains(out);
        });
        if (spender != records.end() && !(*spender)->isPending())
            expected.insert(out);
    }
    SpentRequest request;
    for (const QString& id : inIds + outIds)
        request.add_output_id(id.toStdString());
    if (request.output_id_size() == 0)
        co_return false;
    const auto alive = m_mwebAlive;
    const SpentResponse answer = co_await m_mweb->spent(std::move(request));
    if (!*alive)
        co_return false;
    std::set<QString> spent;
    for (const std::string& id : answer.output_id())
        spent.insert(QString::fromStdString(id));
    if (spent != expected)
        co_return false;
    const StatusResponse status = co_await m_mweb->status();
    if (!*alive)
        co_return false;
    auto confirmed = ElectrumTransactionHistory::copyOf(*entry);
    confirmed->setHeight(status.mweb_utxos_height());
    confirmed->setConfirmations(1);
    confirmed->setIsPending(false);
    history().addOne(confirmed);
    co_await history().save();
    co_return true;
}

QCoro::Task<void> LitecoinWallet::deleteSpentUtxos() {
    const auto box = m_mwebUtxosBox;
    if (!box)
        co_return;
    const auto alive = m_mwebAlive;
    const qint64 tip = getCurrentChainTip();
    const StatusResponse status = co_await m_mweb->status();
    if (!*alive || tip <= 0 || status.block_header_height() != tip || status.mweb_utxos_height() != tip)
        co_return;
    SpentRequest request;
    std::set<std::string> asked;
    const auto utxos = mwebUtxos();
    for (const auto& utxo : *utxos)
        if (utxo.spent && tip - utxo.height >= 2) {
            request.add_output_id(utxo.outputId.toStdString());
            asked.insert(utxo.outputId.toStdString());
        }
    if (asked.empty())
        co_return;
    const SpentResponse answer = co_await m_mweb->spent(std::move(request));
    if (!*alive)
        co_return;
    // Only what was asked about: an answer naming another output must not delete it.
    for (const std::string& id : answer.output_id())
        if (asked.contains(id))
            box->remove(id);
}

QCoro::Task<void> LitecoinWallet::updateMwebConfirmations(int height) {
    bool changed = false;
    for (const auto& entry : history().records()) {
        const int at = entry->height().value_or(0);
        if (at == 0) {
            auto moved = ElectrumTransactionHistory::copyOf(*entry);
            moved->setHeight(height);
            history().addOne(moved);
            continue;
        }
        const int confirmations = height - at + 1;
        if (confirmations == entry->confirmations())
            continue;
        auto updated = ElectrumTransactionHistory::copyOf(*entry);
        updated->setConfirmations(confirmations);
        updated->setIsPending(false);
        history().addOne(updated);
        changed = true;
    }
    if (!changed)
        co_return;
    const auto alive = m_mwebAlive;
    co_await history().save();
    if (*alive)
        co_await updateTransactions();
}

// ---- own sends ---------------------------------------------------------------------------------

void LitecoinWallet::addTransactionListener(PendingBitcoinTransaction& pending, QStringList inputAddresses,
                                            bool isPegIn, bool isPegOut) {
    // The spent coins' ids: for MWEB coins the output ids, the box's keys.
    QStringList inputs;
    for (const auto& in : pending.tx().inputs)
        inputs.append(QString::fromStdString(btc::txidToHex(in.prevTxid)));
    inputs.append(inputAddresses);
    // Kept on the record stored before the daemon has the send, for a restart to finish it with.
    pending.mwebRecordInfo = {{QString::fromLatin1(kHandedOverMwebInputsInfo), inputs},
                              {QStringLiteral("isPegIn"), isPegIn},
                              {QStringLiteral("isPegOut"), isPegOut}};
    const auto alive = m_mwebAlive;
    pending.addListener(
        [this, alive, inputs, isPegIn, isPegOut](std::shared_ptr<ElectrumTransactionInfo> entry) {
            return recordOwnSend(std::move(entry), *alive ? inputs : QStringList(), isPegIn, isPegOut);
        });
}

QCoro::Task<void> LitecoinWallet::recordOwnSend(std::shared_ptr<ElectrumTransactionInfo> entry,
                                                QStringList inputs, bool isPegIn, bool isPegOut) {
    if (inputs.isEmpty())
        co_return; // the wallet is gone
    QStringList listed = entry->inputAddresses().value_or(QStringList());
    for (const QString& input : inputs)
        if (!listed.contains(input))
            listed.append(input);
    QStringList spentFrom;
    if (const auto box = m_mwebUtxosBox)
        for (const QString& input : inputs) {
            auto utxo = readUtxo(*box, input.toStdString());
            if (!utxo)
                continue;
            utxo->spent = true;
            putUtxo(*box, *utxo);
            // The output is spent whatever became of its address: only the balance step needs the record.
            if (const AddressRecordPtr record = addressRecordOf(utxo->address))
                record->balance -= utxo->value;
            else
                printV(QStringLiteral("the spent MWEB output %1 pays an address the wallet does not hold: %2")
                           .arg(utxo->outputId, utxo->address));
            if (!utxo->address.isEmpty() && !spentFrom.contains(utxo->address))
                spentFrom.append(utxo->address);
        }
    for (const QString& address : spentFrom)
        if (!listed.contains(address))
            listed.append(address);
    entry->setInputAddresses(listed);
    entry->additionalInfo().insert(QStringLiteral("isPegIn"), isPegIn);
    entry->additionalInfo().insert(QStringLiteral("isPegOut"), isPegOut);
    printV(QStringLiteral("own MWEB send %1: isPegIn %2, isPegOut %3")
               .arg(entry->id())
               .arg(isPegIn)
               .arg(isPegOut));
    history().addOne(entry);
    const auto alive = m_mwebAlive;
    co_await updateUnspent();
    if (*alive)
        co_await updateBalance();
}

namespace {

// The daemon's id of the transaction it took; MwebBroadcastRefused when it refused it, else
// BitcoinTransactionCommitFailed.
QCoro::Task<QString> handToMweb(std::shared_ptr<MwebSyncClient> client, qvcommon::Bytes rawTx) {
    BroadcastRequest request;
    request.set_raw_tx(std::string(rawTx.begin(), rawTx.end()));
    std::optional<QString> failure;
    bool refused = false;
    BroadcastResponse answer;
    try {
        answer = co_await client->broadcast(std::move(request));
    } catch (const MwebBroadcastRejected& e) {
        // A call cancelled, past its deadline or cut off may have reached the daemon: no refusal.
        static const QRegularExpression unanswered(QStringLiteral("^gRPC Error \\(code: (1|4|14),"));
        refused = !unanswered.match(e.reason()).hasMatch();
        failure = e.reason().isEmpty() ? QStringLiteral("unknown error") : e.reason();
    } catch (const std::exception& e) {
        failure = QStringLiteral("Unknown error: ") + what(e);
    }
    if (failure && refused)
        throw MwebBroadcastRefused(*failure);
    if (failure)
        throw BitcoinTransactionCommitFailed(*failure);
    const QString id = QString::fromStdString(answer.txid());
    if (!isOutputId(id))
        // Not a name the history can keep; the text says the daemon took it, so nobody pays again.
        throw BitcoinTransactionCommitFailed(
            QStringLiteral("Unknown error: the MWEB daemon accepted the transaction but gave the id \"%1\"")
                .arg(id.left(80)));
    co_return id;
}

} // namespace

void LitecoinWallet::broadcastThroughMweb(PendingBitcoinTransaction& pending) {
    const auto client = m_mweb;
    pending.mwebBroadcast = [client](qvcommon::Bytes rawTx) -> QCoro::Task<QString> {
        co_return co_await handToMweb(client, std::move(rawTx));
    };
}

QCoro::Task<bool> LitecoinWallet::settleHandedOverElsewhere(std::shared_ptr<ElectrumTransactionInfo> record) {
    const QString provisional = record->id();
    if (record->date().msecsTo(now()) >= std::chrono::milliseconds(timings.pendingGrace).count()) {
        printV(
            QStringLiteral("An MWEB send the daemon never took has expired: its coins are spendable again"));
        history().transactions.remove(provisional);
        co_return true;
    }
    if (!followsMweb())
        co_return false;
    const QVariantMap info = record->additionalInfo();
    const QString hex = info.value(QString::fromLatin1(kHandedOverHexInfo)).toString();
    const auto alive = m_mwebAlive;
    QString taken;
    bool refused = false;
    try {
        taken = co_await handToMweb(m_mweb, qvcommon::fromHex(hex.toStdString()));
    } catch (const MwebBroadcastRefused& e) {
        refused = true;
        printV(QStringLiteral("The MWEB daemon refused a stored send again: ") + what(e));
    } catch (const std::exception& e) {
        printV(QStringLiteral("A stored MWEB send is kept, the daemon gave no answer: ") + what(e));
        co_return false;
    }
    if (!*alive)
        co_return false;
    const auto stored = history().find(provisional);
    if (!stored ||
        stored->additionalInfo().value(QString::fromLatin1(kHandedOverHexInfo)).toString().isEmpty())
        co_return false;
    history().transactions.remove(provisional);
    if (refused)
        co_return true;
    // Recorded as the broadcast's listener would have, under the daemon's id.
    QJsonObject json = stored->toJson();
    json.insert(QStringLiteral("id"), taken);
    auto entry = std::make_shared<ElectrumTransactionInfo>(ElectrumTransactionInfo::fromJson(json, type()));
    for (const char* key : {kHandedOverHexInfo, kHandedOverMwebInfo, kHandedOverMwebInputsInfo})
        entry->additionalInfo().remove(QString::fromLatin1(key));
    co_await recordOwnSend(
        std::move(entry), info.value(QString::fromLatin1(kHandedOverMwebInputsInfo)).toStringList(),
        info.value(QStringLiteral("isPegIn")).toBool(), info.value(QStringLiteral("isPegOut")).toBool());
    co_return true;
}

// ---- coins and balances -----------------------------------------------------------------------

QCoro::Task<void> LitecoinWallet::updateUnspent() {
    const auto alive = m_mwebAlive;
    co_await checkMwebUtxosSpent();
    if (*alive)
        co_await updateAllUnspents();
}

QCoro::Task<void> LitecoinWallet::updateAllUnspents() {
    const reactive::AsyncAction action(reactive::Name("LitecoinWalletBase.updateAllUnspents"));
    if (!followsMweb() || !m_mwebUtxosBox) {
        co_await ElectrumSpendingWallet::updateAllUnspents();
        co_return;
    }
    const auto alive = m_mwebAlive;
    const auto records = addressRecordsByText();
    // Each MWEB address's first place in the list: the daemon's address index.
    QHash<QString, int> indexes;
    const auto& mine = m_addresses->mwebAddrs();
    for (std::size_t i = 0; i < mine.size(); ++i)
        if (!indexes.contains(mine[i]))
            indexes.insert(mine[i], int(i));
    // The MWEB coins a send stored before the daemon answered spends are not spent again.
    QSet<QString> handedOver;
    for (const auto& record : history().records()) {
        const QVariantMap& info = record->additionalInfo();
        if (record->isPending() && info.value(QString::fromLatin1(kHandedOverMwebInfo)).toBool())
            for (const QString& input :
                 info.value(QString::fromLatin1(kHandedOverMwebInputsInfo)).toStringList())
                handedOver.insert(input);
    }
    std::vector<std::shared_ptr<BitcoinUnspent>> coins;
    const auto utxos = mwebUtxos();
    for (const auto& utxo : *utxos) {
        if (utxo.spent || utxo.address.isEmpty() || handedOver.contains(utxo.outputId))
            continue;
        const auto record = records.constFind(utxo.address);
        const auto index = indexes.constFind(utxo.address);
        if (record == records.constEnd() || index == indexes.constEnd()) {
            printV(QStringLiteral("utxo contains an address that is not in the wallet: ") + utxo.address);
            continue;
        }
        auto coin = std::make_shared<BitcoinUnspent>(*record, utxo.outputId, utxo.value, *index);
        coin->setIsChange(coin->vout() == 0);
        coins.push_back(std::move(coin));
    }
    co_await updateCoins(coins);
    if (!*alive)
        co_return;
    co_await ElectrumSpendingWallet::updateAllUnspents();
    if (!*alive)
        co_return;
    auto& held = mutableUnspentCoins();
    held.insert(held.end(), coins.begin(), coins.end());
}

QCoro::Task<ElectrumBalance> LitecoinWallet::fetchBalances() {
    const auto alive = m_mwebAlive;
    ElectrumBalance balance = co_await ElectrumSpendingWallet::fetchBalances();
    if (!followsMweb() || !*alive)
        co_return balance;
    co_await updateUnspent();
    if (!*alive)
        co_return balance;

    qint64 mwebConfirmed = 0;
    qint64 mwebUnconfirmed = 0;
    try {
        const auto utxos = mwebUtxos();
        for (const auto& utxo : *utxos) {
            if (utxo.height > 0) {
                mwebConfirmed += utxo.value;
                // Spent by the wallet and not yet deleted: offset until the spend settles.
                if (utxo.spent)
                    mwebUnconfirmed -= utxo.value;
            } else if (!utxo.spent) {
                mwebUnconfirmed += utxo.value;
            }
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("the MWEB outputs cannot be read: ") + what(e));
        mwebConfirmed = 0;
        mwebUnconfirmed = 0;
    }

    const auto records = m_addresses->allAddresses();
    for (const auto& record : records) {
        record->balance = 0;
        record->txCount = 0;
    }
    std::vector<std::shared_ptr<BitcoinUnspent>> unrecorded;
    const QString walletId = walletInfo()->id;
    const auto stored = unspentCoinsStore().sharedEntriesOf(walletId);
    const auto matches = [&](const UnspentCoinsInfo& info, const BitcoinUnspent& coin) {
        return info.walletId.contains(walletId) && info.hash().contains(coin.hash()) &&
               info.vout() == coin.vout();
    };
    // A coin's record by its exact key, at once; only a coin without one is looked for by the rule's wider
    // match (a record whose texts merely contain the coin's), which takes a scan.
    for (const auto& coin : unspentCoins()) {
        const UnspentCoinsInfo* found = storedCoinOf(*coin);
        if (!found)
            for (const auto& [_, info] : stored)
                if (matches(*info, *coin)) {
                    found = info.get();
                    break;
                }
        if (!found) {
            unrecorded.push_back(coin);
            continue;
        }
        const auto& info = *found;
        coin->setIsFrozen(info.isFrozen);
        coin->setIsSending(info.isSending);
        coin->setNote(info.note);
        if (coin->addressRecord && !isSilentPaymentCoin(*coin))
            coin->addressRecord->balance += info.value();
    }
    if (!unrecorded.empty())
        co_await updateCoins(unrecorded);
    if (!*alive)
        co_return balance;
    const auto byAddress = addressRecordsByText();
    for (const auto& entry : history().records()) {
        if (!entry->inputAddresses() || !entry->outputAddresses())
            continue;
        for (const auto* list : {&*entry->inputAddresses(), &*entry->outputAddresses()})
            for (const QString& address : *list)
                if (const auto record = byAddress.constFind(address); record != byAddress.constEnd())
                    (*record)->txCount += 1;
    }
    const auto c = currency();
    co_return ElectrumBalance(balance.confirmed(), balance.unconfirmed(), balance.frozen(),
                              Money(mwebConfirmed, c), Money(mwebUnconfirmed, c));
}

} // namespace qv
