// History discovery and transaction resolution of the Bitcoin-family engine.

#include "wallets/bitcoin/engine/electrum_wallet.h"

#include "core_services/block_heights.h"
#include "core_services/print_v.h"
#include "qvcommon/encoding.h"
#include "wallets/bitcoin/addresses/address_encodings.h"

#include <qvreactive/core.h>

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <set>
#include <tuple>

namespace qv {

using reactive::Action;

namespace {

constexpr int kChunk = 150;
constexpr int kDiscoveryChunk = 20;
constexpr int kReceiveGap = 22;
constexpr int kChangeGap = 17;
constexpr int kMaxAccountResolutions = 3;
// The longest history of one address that a sync takes in; a longer one fails the sync. Far above any
// real wallet's address (the busiest public ones aside), and small enough that a server cannot make
// the wallet hold gigabytes of entries.
constexpr qsizetype kMaxAddressHistoryEntries = 150'000;

// The pause before a retry ends early when `owner` goes: the waiting frame then resumes, finds its
// wallet gone and ends, rather than staying suspended for the whole pause.
QCoro::Task<void> pause(QObject* owner, std::chrono::milliseconds delay) {
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(owner, &QObject::destroyed, &timer, [&timer] { timer.start(0); });
    timer.start(delay);
    co_await timer;
}

std::optional<btc::Transaction> parseHex(const QString& hex, btc::TxEncoding encoding) {
    if (hex.isEmpty())
        return std::nullopt;
    try {
        // Latin-1 rather than UTF-8: one copy less, and a character outside hex fails either way.
        const QByteArray digits = hex.toLatin1();
        return btc::Transaction::parse(
            qvcommon::fromHex(std::string_view(digits.constData(), std::size_t(digits.size()))), encoding);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The id an input spends from, as the text the server names it by.
QString inputIdText(const qvcommon::Bytes& prevTxid) {
    if (prevTxid.size() == 32)
        return TransactionIdKey::ofInternalOrder(prevTxid.data()).text();
    return QString::fromStdString(btc::txidToHex(prevTxid));
}

std::optional<qint64> integerOf(const QJsonValue& v) {
    if (!v.isDouble() || v.toDouble() != double(qint64(v.toDouble())))
        return std::nullopt;
    return v.toInteger();
}

// A history entry as the protocol defines it: a transaction id of 64 hex digits and an integer height
// (0 and -1 for the mempool).
bool isValidHistoryEntry(const QJsonValue& value) {
    if (!value.isObject())
        return false;
    const QJsonObject entry = value.toObject();
    const QJsonValue hash = entry.value(QStringLiteral("tx_hash"));
    if (!hash.isString())
        return false;
    const QString text = hash.toString();
    const auto isHex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    if (text.size() != 64 || !std::all_of(text.begin(), text.end(), isHex))
        return false;
    const std::optional<qint64> height = integerOf(entry.value(QStringLiteral("height")));
    return height && *height >= -1;
}

// The entries of one address's history; a malformed one makes the whole reply a fault of the server,
// never a sign that the address was used. A history longer than the wallet keeps fails the sync before
// anything of it is copied.
// The texts name neither the address nor what the server sent: they are shown as the sync's status.
void checkHistorySize(qsizetype size) {
    if (size > kMaxAddressHistoryEntries)
        throw ElectrumServerFaultException(
            QStringLiteral("The server lists %1 transactions for one address, more than the %2 kept")
                .arg(size)
                .arg(kMaxAddressHistoryEntries));
}

[[noreturn]] void malformedEntry() {
    throw ElectrumServerFaultException(QStringLiteral("The server sent a malformed address history"));
}

std::vector<ElectrumWalletBase::HistoryEntry>
historyEntriesOf(const QJsonArray& array, const QString& scriptHash, const QString& address) {
    checkHistorySize(array.size());
    std::vector<ElectrumWalletBase::HistoryEntry> out;
    out.reserve(std::size_t(array.size()));
    for (const QJsonValue& v : array) {
        if (!isValidHistoryEntry(v))
            malformedEntry();
        const QJsonObject entry = v.toObject();
        out.push_back({entry.value(QStringLiteral("tx_hash")).toString(),
                       int(entry.value(QStringLiteral("height")).toInteger()), scriptHash, address});
    }
    return out;
}

// Entries decoded as they arrived already have the id's form; only the height is left to judge.
std::vector<ElectrumWalletBase::HistoryEntry>
historyEntriesOf(const ElectrumHistoryItems& items, const QString& scriptHash, const QString& address) {
    checkHistorySize(qsizetype(items.size()));
    std::vector<ElectrumWalletBase::HistoryEntry> out;
    out.reserve(items.size());
    for (const ElectrumHistoryItem& item : items) {
        if (item.height < -1)
            malformedEntry();
        out.push_back({item.txHashText(), int(item.height), scriptHash, address});
    }
    return out;
}

// None when the reply was no list of entries at all.
std::optional<std::vector<ElectrumWalletBase::HistoryEntry>>
historyEntriesOf(const ElectrumResult& result, const QString& scriptHash, const QString& address) {
    if (const auto* items = std::get_if<ElectrumHistoryItems>(&result))
        return historyEntriesOf(*items, scriptHash, address);
    const QJsonValue& value = std::get<QJsonValue>(result);
    if (!value.isArray())
        return std::nullopt;
    return historyEntriesOf(value.toArray(), scriptHash, address);
}

bool involves(const TransactionInfo& record, const QString& address) {
    return (record.outputAddresses() && record.outputAddresses()->contains(address)) ||
           (record.inputAddresses() && record.inputAddresses()->contains(address));
}

QList<BitcoinAddressType> scannedTypes(WalletType type) {
    switch (type) {
    case WalletType::bitcoin:
        return {BitcoinAddressType::p2wpkh, BitcoinAddressType::p2pkh, BitcoinAddressType::p2tr,
                BitcoinAddressType::p2wsh, BitcoinAddressType::p2shP2wpkh};
    case WalletType::litecoin:
        return {BitcoinAddressType::p2wpkh};
    default:
        return {BitcoinAddressType::p2pkh};
    }
}

} // namespace

QStringList ElectrumWalletBase::publicScriptHashes() const {
    QStringList out;
    for (const AddressRecordPtr& record : m_addresses->allAddresses()) {
        if (record->isHidden || record->type == BitcoinAddressType::mweb)
            continue;
        const QString hash = record->getScriptHash(*m_network);
        if (!hash.isEmpty())
            out.append(hash);
    }
    return out;
}

void ElectrumWalletBase::indexPaying(const QString& key, const std::shared_ptr<TransactionInfo>& stored,
                                     bool add) {
    if (!stored || !stored->outputAddresses() || !std::dynamic_pointer_cast<ElectrumTransactionInfo>(stored))
        return;
    for (const QString& address : *stored->outputAddresses()) {
        if (add) {
            // An address paid twice by one record is listed once for it.
            auto& keys = m_payingKeys[address];
            if (keys.empty() || keys.back() != key)
                keys.push_back(key);
            continue;
        }
        const auto it = m_payingKeys.find(address);
        if (it == m_payingKeys.end())
            continue;
        std::erase(*it, key);
        if (it->empty())
            m_payingKeys.erase(it);
    }
}

std::vector<std::shared_ptr<TransactionInfo>> ElectrumWalletBase::storedPaying(const QString& address) const {
    std::vector<std::shared_ptr<TransactionInfo>> out;
    const auto it = m_payingKeys.constFind(address);
    if (it == m_payingKeys.constEnd())
        return out;
    out.reserve(it->size());
    for (const QString& key : *it)
        if (auto stored = m_history->transactions.get(key))
            out.push_back(std::move(*stored));
    return out;
}

const ElectrumWalletBase::OwnAddresses& ElectrumWalletBase::ownAddressSets() const {
    return walletAddresses().ownAddressSets();
}

std::shared_ptr<ElectrumTransactionInfo> ElectrumWalletBase::recordOf(const ElectrumTransactionBundle& bundle,
                                                                      const OwnAddresses& own,
                                                                      std::optional<int> height,
                                                                      std::optional<QString> id) const {
    const auto addresses = ElectrumBundleAddresses::of(bundle, *m_network);
    const auto account = accountForTransaction(addresses, own);
    auto record = std::make_shared<ElectrumTransactionInfo>(ElectrumTransactionInfo::fromElectrumBundle(
        bundle, addresses, type(), own.of(account), height, std::move(id)));
    record->accountIndex = account;
    return record;
}

std::vector<AddressRecordPtr> ElectrumWalletBase::getAddressBranchByType(int accountIndex, bool isHidden,
                                                                         bool isLegacy,
                                                                         BitcoinAddressType type) const {
    std::vector<AddressRecordPtr> out;
    for (const AddressRecordPtr& r : m_addresses->allAddresses()) {
        if (r->type == type && r->accountIndex == accountIndex && r->isHidden == isHidden &&
            r->isLegacyDerivation == isLegacy)
            out.push_back(r);
    }
    std::ranges::sort(out, {}, [](const AddressRecordPtr& r) { return r->index; });
    return out;
}

QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>> ElectrumWalletBase::fetchTransactions() {
    TransactionsById result;
    std::vector<std::shared_ptr<TransactionInfo>> out;
    const auto alive = m_alive;
    std::exception_ptr fault;
    try {
        printV(QStringLiteral("[BATCH_TEST] Fetching transactions with batch: ") +
               QVariant(batchSupported.value_or(false)).toString());
        if (isBitcoin() && isInitialBitcoinAccountsSync()) {
            co_await fetchBitcoinTransactionsForInitialRestore(result);
            if (!*alive)
                co_return out;
        } else {
            for (const BitcoinAddressType t : scannedTypes(type())) {
                co_await fetchTransactionsForType(result, t, std::nullopt);
                if (!*alive)
                    co_return out;
            }
        }
        printV(QStringLiteral("[QUICK_SYNC] deferred %1 transactions to background")
                   .arg(m_missingHistoryQueue.size()));
        // Pending transactions the pass did not meet: refresh their confirmations in the background.
        const auto unmet = m_history->recordsWhere([&](const ElectrumTransactionInfo& stored) {
            return (stored.isPending() || stored.confirmations() == 0) && !result.contains(stored.id()) &&
                   !m_missingHistoryQueue.contains(stored.id());
        });
        for (const auto& stored : unmet) {
            [](ElectrumWalletBase* w, std::shared_ptr<bool> alive,
               std::shared_ptr<ElectrumTransactionInfo> stored) -> QCoro::Task<void> {
                auto fresh = co_await w->fetchTransactionInfo(stored->id(), stored->height(), true);
                if (!*alive || !fresh)
                    co_return;
                auto changed = ElectrumTransactionHistory::copyOf(*stored);
                changed->setConfirmations(fresh->confirmations());
                changed->setIsPending(fresh->confirmations() == 0);
                w->m_history->addOne(changed);
                co_await w->m_history->save();
            }(this, alive, stored);
        }
        // In the order of their ids, as they always were.
        auto byId = result.valuesInIdOrder();
        out.reserve(byId.size());
        for (auto& record : byId)
            out.push_back(std::move(record));
    } catch (const ElectrumServerFaultException&) {
        fault = std::current_exception(); // the sync with this server fails
    } catch (const std::exception& e) {
        ++m_historyLookupFailures;
        printV(QStringLiteral("fetchTransactions ") + QString::fromUtf8(e.what()));
        out.clear();
    }
    if (!*alive)
        co_return out;
    saveChangedAddressBook();
    co_await saveResolvedHistory();
    if (fault)
        std::rethrow_exception(fault);
    co_return out;
}

QCoro::Task<void> ElectrumWalletBase::fetchTransactionsForType(TransactionsById& out, BitcoinAddressType type,
                                                               std::optional<int> account) {
    const auto alive = m_alive;
    if (batchSupported.value_or(false))
        co_await fetchTransactionsForAddressTypeBatch(out, type, account);
    else
        co_await fetchTransactionsForAddressType(out, type, account);
    if (*alive)
        co_await saveResolvedHistory();
}

QCoro::Task<void> ElectrumWalletBase::fetchBitcoinTransactionsForInitialRestore(TransactionsById& out) {
    constexpr int kDiscoveredAccounts = 3;
    const auto alive = m_alive;
    const auto limitReached = [this] {
        if (m_client->isConnected())
            walletInfo()->setAccountDiscoveryLimit();
    };
    for (int account = 0; account < kDiscoveredAccounts; ++account) {
        if (!receiveHdByAccount.contains(account))
            prepareHdForAccount(account, m_currency);
        const QList<BitcoinAddressType> types = account == 0
                                                    ? scannedTypes(WalletType::bitcoin)
                                                    : QList<BitcoinAddressType>{BitcoinAddressType::p2wpkh};
        if (!m_addresses->accountIndexes.contains(account)) {
            m_addresses->accountIndexes.append(account);
            co_await m_addresses->prepareAccountAddresses(account, types);
            if (!*alive)
                co_return;
        }
        for (const BitcoinAddressType t : types) {
            co_await fetchTransactionsForType(out, t, account);
            if (!*alive)
                co_return;
        }
        const bool used =
            std::ranges::any_of(m_addresses->allAddresses(), [account](const AddressRecordPtr& r) {
                return r->accountIndex == account && r->isUsed();
            });
        if (!used) {
            const auto stored = walletInfo()->getAccounts();
            const bool isStored = std::ranges::any_of(
                stored, [account](const WalletInfoAccount& a) { return a.accountIndex == account; });
            if (account > 0 && !isStored) {
                m_addresses->accountIndexes.removeAll(account);
                co_await m_addresses->removeAddressesForAccount(account);
                if (!*alive)
                    co_return;
            }
            limitReached();
            co_return;
        }
        if (account > 0)
            walletInfo()->addAccount(account, QStringLiteral("Account %1").arg(account));
    }
    limitReached();
}

QCoro::Task<void> ElectrumWalletBase::fetchTransactionsForAddressType(TransactionsById& out,
                                                                      BitcoinAddressType type,
                                                                      std::optional<int> account) {
    std::vector<AddressRecordPtr> records;
    for (const AddressRecordPtr& r : m_addresses->allAddresses()) {
        if (r->type == type && (!account || r->accountIndex == *account))
            records.push_back(r);
    }
    hideChangeAddresses(records);
    const qint64 tip = getCurrentChainTip();
    std::vector<QCoro::Task<AddressHistoryResult>> scans;
    for (const AddressRecordPtr& r : records)
        scans.push_back(fetchAddressHistory(r, tip));
    const auto alive = m_alive;
    std::set<std::tuple<int, bool, bool>> discovered;
    for (std::size_t i = 0; i < scans.size(); ++i) {
        AddressHistoryResult result = co_await std::move(scans[i]);
        if (!*alive)
            co_return;
        if (!result.hasHistory)
            continue;
        out.assignFrom(std::move(result.transactions));
        const AddressRecordPtr& r = records[i];
        const auto key = std::make_tuple(r->accountIndex, r->isHidden, r->isLegacyDerivation);
        if (discovered.contains(key))
            continue;
        auto branch = getAddressBranchByType(r->accountIndex, r->isHidden, r->isLegacyDerivation, type);
        const auto pos = std::ranges::find(branch, r) - branch.begin();
        const int gap = r->isHidden ? kChangeGap : kReceiveGap;
        if (pos < qsizetype(branch.size()) - gap)
            continue;
        co_await proveUse(result.missing);
        if (!*alive)
            co_return;
        if (!r->isUsed())
            continue;
        discovered.insert(key);
        ElectrumWalletAddresses::HistoryOfOne probe =
            [this, alive, &out](AddressRecordPtr fresh) -> QCoro::Task<std::optional<QString>> {
            if (!*alive)
                co_return std::nullopt;
            co_await subscribeForUpdates();
            if (!*alive)
                co_return std::nullopt;
            AddressHistoryResult found = co_await fetchAddressHistory(fresh, getCurrentChainTip());
            if (!*alive)
                co_return std::nullopt;
            co_await proveUse(found.missing);
            if (!*alive)
                co_return std::nullopt;
            out.assignFrom(std::move(found.transactions));
            for (const HistoryEntry& e : found.missing) {
                if (const auto stored = m_history->find(e.txHash))
                    out[e.txHash] = stored;
            }
            co_return fresh->isUsed() ? std::optional<QString>(fresh->address) : std::nullopt;
        };
        co_await m_addresses->discoverAddresses(branch, r->isHidden, std::move(probe), r->accountIndex,
                                                r->isLegacyDerivation, type);
        if (!*alive)
            co_return;
    }
}

QCoro::Task<void> ElectrumWalletBase::fetchTransactionsForAddressTypeBatch(TransactionsById& out,
                                                                           BitcoinAddressType type,
                                                                           std::optional<int> onlyAccount) {
    QList<int> accounts;
    std::vector<AddressRecordPtr> records;
    for (const AddressRecordPtr& r : m_addresses->allAddresses()) {
        if (r->type != type || (onlyAccount && r->accountIndex != *onlyAccount))
            continue;
        records.push_back(r);
        if (!accounts.contains(r->accountIndex))
            accounts.append(r->accountIndex);
    }
    hideChangeAddresses(records);
    const auto alive = m_alive;
    for (const int account : accounts) {
        for (const bool hidden : {false, true}) {
            for (const bool legacy : {false, true}) {
                auto branch = getAddressBranchByType(account, hidden, legacy, type);
                if (branch.empty())
                    continue;
                const qint64 tip = getCurrentChainTip();
                const int gap = hidden ? kChangeGap : kReceiveGap;
                // The last gap's worth decides whether discovery goes on: their listed transactions
                // are fetched now, the others' in the background.
                QSet<QString> tail;
                for (std::size_t i = branch.size() > std::size_t(gap) ? branch.size() - std::size_t(gap) : 0;
                     i < branch.size(); ++i)
                    tail.insert(branch[i]->address);
                std::vector<HistoryEntry> tailEntries;
                for (std::size_t at = 0; at < branch.size(); at += kChunk) {
                    std::vector<AddressRecordPtr> chunk(branch.begin() + qsizetype(at),
                                                        branch.begin() +
                                                            qsizetype(std::min(branch.size(), at + kChunk)));
                    AddressHistoryResult r = co_await fetchAddressHistories(chunk, tip, kChunk);
                    if (!*alive)
                        co_return;
                    out.assignFrom(std::move(r.transactions));
                    for (HistoryEntry& e : r.missing) {
                        if (tail.contains(e.address))
                            tailEntries.push_back(std::move(e));
                    }
                }
                co_await proveUse(std::move(tailEntries));
                if (!*alive)
                    co_return;
                int highest = -1;
                for (int i = int(branch.size()) - 1; i >= 0; --i) {
                    if (branch[std::size_t(i)]->isUsed()) {
                        highest = i;
                        break;
                    }
                }
                if (highest < 0 || highest < int(branch.size()) - gap)
                    continue;
                ElectrumWalletAddresses::HistoryOfBatch probe =
                    [this, alive, tip,
                     &out](std::vector<AddressRecordPtr> fresh) -> QCoro::Task<QSet<QString>> {
                    QSet<QString> used;
                    if (!*alive)
                        co_return used;
                    AddressHistoryResult r = co_await fetchAddressHistories(fresh, tip, kDiscoveryChunk);
                    if (!*alive)
                        co_return used;
                    co_await proveUse(r.missing);
                    if (!*alive)
                        co_return used;
                    out.assignFrom(std::move(r.transactions));
                    for (const HistoryEntry& e : r.missing) {
                        if (const auto stored = m_history->find(e.txHash))
                            out[e.txHash] = stored;
                    }
                    for (const AddressRecordPtr& f : fresh) {
                        if (f->isUsed())
                            used.insert(f->address);
                    }
                    co_return used;
                };
                co_await m_addresses->discoverAddressesBatch(branch, hidden, std::move(probe), account,
                                                             legacy, type);
                if (!*alive)
                    co_return;
                if (hidden)
                    hideChangeAddresses(getAddressBranchByType(account, hidden, legacy, type));
            }
        }
    }
}

void ElectrumWalletBase::hideChangeAddresses(const std::vector<AddressRecordPtr>& records) {
    bool grew = false;
    {
        Action action;
        for (const AddressRecordPtr& r : records) {
            if (r->isHidden && !m_addresses->hiddenAddresses.contains(r->address)) {
                m_addresses->hiddenAddresses.add(r->address);
                grew = true;
            }
        }
    }
    if (grew)
        m_addressBookChanged = true;
}

void ElectrumWalletBase::saveChangedAddressBook() {
    if (m_addressBookChanged && m_addresses->saveAddressesInBox())
        m_addressBookChanged = false;
}

QCoro::Task<ElectrumWalletBase::AddressHistoryResult>
ElectrumWalletBase::fetchAddressHistory(AddressRecordPtr record, qint64 currentHeight) {
    std::vector<AddressRecordPtr> records;
    records.push_back(std::move(record));
    co_return co_await fetchAddressHistories(std::move(records), currentHeight, kChunk);
}

QCoro::Task<ElectrumWalletBase::AddressHistoryResult>
ElectrumWalletBase::fetchAddressHistories(std::vector<AddressRecordPtr> records, qint64 currentHeight,
                                          int chunkSize) {
    const auto alive = m_alive;
    const auto histories = co_await scanAddressHistories(records, chunkSize);
    if (!*alive)
        co_return AddressHistoryResult{};
    bool save = false;
    AddressHistoryResult result = markUsedAndSplitHistory(histories, records, currentHeight, save);
    if (save)
        co_await m_history->save();
    if (!*alive)
        co_return AddressHistoryResult{};
    enqueueMissingHistory(result.missing);
    co_return result;
}

QCoro::Task<ElectrumWalletBase::AddressHistories>
ElectrumWalletBase::scanAddressHistories(std::vector<AddressRecordPtr> records, int chunkSize) {
    AddressHistories out;
    const auto alive = m_alive;
    QStringList hashes;
    for (const AddressRecordPtr& r : records)
        hashes.append(r->getScriptHash(*m_network));
    if (batchSupported.value_or(false)) {
        for (qsizetype at = 0; at < hashes.size(); at += chunkSize) {
            const QStringList chunk = hashes.mid(at, chunkSize);
            try {
                QList<ElectrumResult> answers =
                    co_await m_client->getBatchHistoryEntries(chunk, ElectrumClient::batchTimeout);
                if (!*alive)
                    co_return out;
                if (answers.size() < chunk.size())
                    ++m_historyLookupFailures;
                for (qsizetype i = 0; i < chunk.size() && i < answers.size(); ++i) {
                    auto entries =
                        historyEntriesOf(answers[i], chunk[i], records[std::size_t(at + i)]->address);
                    if (!entries)
                        ++m_historyLookupFailures;
                    else
                        out[chunk[i]] = std::move(*entries);
                    // Each reply goes as soon as it is read, not with the whole chunk's.
                    answers[i] = QJsonValue();
                }
            } catch (const ElectrumServerFaultException&) {
                throw; // the sync with this server fails
            } catch (const std::exception& e) {
                ++m_historyLookupFailures;
                printV(QStringLiteral("address history scan failed for %1 scripthashes: %2")
                           .arg(chunk.size())
                           .arg(QString::fromUtf8(e.what())));
            }
        }
        co_return out;
    }
    std::vector<QCoro::Task<std::optional<ElectrumResult>>> calls;
    for (const QString& h : hashes)
        calls.push_back(m_client->getHistoryEntries(h));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const auto answer = co_await std::move(calls[i]);
        if (!*alive)
            co_return out;
        std::optional<std::vector<HistoryEntry>> entries;
        if (answer)
            entries = historyEntriesOf(*answer, hashes[qsizetype(i)], records[i]->address);
        if (entries) {
            out[hashes[qsizetype(i)]] = std::move(*entries);
        } else {
            ++m_historyLookupFailures;
            printV(QStringLiteral("address history scan failed for ") + records[i]->address);
        }
    }
    co_return out;
}

ElectrumWalletBase::AddressHistoryResult
ElectrumWalletBase::markUsedAndSplitHistory(const AddressHistories& histories,
                                            const std::vector<AddressRecordPtr>& records,
                                            qint64 currentHeight, bool& save) {
    AddressHistoryResult result;
    QString handling;
    try {
        std::map<QString, AddressRecordPtr> byHash;
        for (const AddressRecordPtr& r : records)
            byHash[r->getScriptHash(*m_network)] = r;
        const QDateTime moment = now();
        // The stored records paying each address asked about, taken before any is deleted.
        QHash<QString, std::vector<std::shared_ptr<TransactionInfo>>> paying;
        if (isBitcoin()) {
            for (const auto& [scriptHash, history] : histories) {
                if (const auto found = byHash.find(scriptHash); found != byHash.end() && !history.empty())
                    paying.insert(found->second->address, storedPaying(found->second->address));
            }
        }
        for (const auto& [scriptHash, history] : histories) {
            const auto found = byHash.find(scriptHash);
            if (found == byHash.end() || history.empty())
                continue;
            const AddressRecordPtr& record = found->second;
            record->txCount = int(history.size());
            // A listed transaction proves use only once it was fetched and involves the address; the
            // others are proved when they are resolved.
            bool proven = false;

            QSet<QString> listed;
            for (const HistoryEntry& e : history)
                listed.insert(e.txHash);
            if (isBitcoin()) {
                // A server that lags may omit a transaction once: delete only after it stayed
                // missing for a while, and never a fresh pending one, which may not have reached it.
                // With no id waiting out its grace (as in a first sync), the listed ids need no look-up.
                if (!m_missingSince.empty()) {
                    for (const QString& id : listed) {
                        if (m_history->transactions.contains(id))
                            m_missingSince.erase(id);
                    }
                }
                for (const auto& stored : paying.value(record->address)) {
                    const QString id = stored->id();
                    // Listed, or gone with an address before this one.
                    if (listed.contains(id) || !m_history->transactions.contains(id))
                        continue;
                    const auto [it, first] = m_missingSince.emplace(id, moment);
                    if (first || it->second.msecsTo(moment) < timings.historyMissGrace.count())
                        continue;
                    if (stored->isPending() && stored->date().msecsTo(moment) <
                                                   std::chrono::milliseconds(timings.pendingGrace).count())
                        continue;
                    m_history->transactions.remove(id);
                    m_missingSince.erase(it);
                    save = true;
                }
            }

            for (const HistoryEntry& entry : history) {
                const QString& hash = entry.txHash;
                handling = hash;
                const int height = entry.height;
                auto stored = m_history->find(hash);
                const bool missing = !stored || (isBitcoin() && !stored->accountIndex &&
                                                 m_accountResolutionAttempts[hash] < kMaxAccountResolutions);
                if (missing) {
                    result.missing.push_back(entry);
                    if (!stored)
                        continue;
                }
                if (height > 0) {
                    auto changed = ElectrumTransactionHistory::copyOf(*stored);
                    changed->setHeight(height);
                    if (currentHeight >= 1)
                        changed->setConfirmations(int(std::max<qint64>(0, currentHeight - height + 1)));
                    changed->setIsPending(changed->confirmations() == 0);
                    if (stored->height() != changed->height() ||
                        stored->confirmations() != changed->confirmations() ||
                        stored->isPending() != changed->isPending()) {
                        m_history->addOne(changed);
                        stored = changed;
                        save = true;
                    }
                } else if (!stored->isPending() || stored->confirmations() != 0) {
                    // The block that held it left the chain: back to the mempool.
                    auto changed = ElectrumTransactionHistory::copyOf(*stored);
                    changed->setHeight(height);
                    changed->setConfirmations(0);
                    changed->setIsPending(true);
                    m_history->addOne(changed);
                    stored = changed;
                    save = true;
                }
                result.transactions[hash] = stored;
                proven = proven || involves(*stored, record->address);
            }
            handling.clear();
            if (proven) {
                record->setAsUsed();
                m_addresses->clearLockIfMatches(record->type, record->address);
            }
            result.hasHistory = true;
        }
    } catch (const std::exception&) {
        onBackgroundFailure(std::current_exception(), QStringLiteral("reading address histories"));
        return {};
    }
    return result;
}

void ElectrumWalletBase::enqueueMissingHistory(const std::vector<HistoryEntry>& entries) {
    for (const HistoryEntry& e : entries)
        m_missingHistoryQueue.try_emplace(e.txHash, e);
}

// ---- resolution ----

QCoro::Task<void> ElectrumWalletBase::drainMissingHistoryQueue() {
    QElapsedTimer watch;
    watch.start();
    printV(
        QStringLiteral("[QUICK_SYNC] resolving %1 deferred transactions").arg(m_missingHistoryQueue.size()));
    int total = 0;
    const auto alive = m_alive;
    while (!m_missingHistoryQueue.empty()) {
        std::vector<HistoryEntry> entries;
        for (auto& [_, e] : m_missingHistoryQueue)
            entries.push_back(e);
        m_missingHistoryQueue.clear();
        total += co_await resolveTransactions(std::move(entries));
        if (!*alive)
            co_return;
    }
    co_await saveResolvedHistory();
    if (!*alive)
        co_return;
    printV(QStringLiteral("[QUICK_SYNC] resolved %1 deferred transactions in %2 ms")
               .arg(total)
               .arg(watch.elapsed()));
}

QCoro::Task<int> ElectrumWalletBase::resolveTransactions(std::vector<HistoryEntry> entries) {
    int count = 0;
    const auto alive = m_alive;
    const auto store = [&](std::shared_ptr<ElectrumTransactionInfo> record) {
        markProvenUse(*record);
        trackAccountResolution(*record);
        applyLitecoinPegOutTag(*record);
        m_history->addOne(record);
        ++count;
    };
    if (batchSupported.value_or(false)) {
        for (std::size_t at = 0; at < entries.size(); at += kChunk) {
            QStringList hashes;
            std::map<QString, std::optional<int>> heights;
            for (std::size_t i = at; i < std::min(entries.size(), at + kChunk); ++i) {
                hashes.append(entries[i].txHash);
                heights[entries[i].txHash] = entries[i].height;
            }
            try {
                auto records = co_await fetchTransactionInfoBatch(hashes, heights);
                if (!*alive)
                    co_return count;
                const int before = count;
                for (const QString& hash : hashes) {
                    if (const auto* record = records.find(hash); record && *record)
                        store(*record);
                }
                m_unsavedResolved += std::size_t(count - before);
            } catch (const std::exception&) {
                onBackgroundFailure(std::current_exception(), QStringLiteral("resolving transactions"));
                break;
            }
        }
        co_return count;
    }
    QStringList hashes;
    std::map<QString, std::optional<int>> heights;
    for (const HistoryEntry& e : entries) {
        hashes.append(e.txHash);
        heights[e.txHash] = e.height;
    }
    auto lookups = fetchTransactionInfoEach(std::move(hashes), std::move(heights));
    const auto records = co_await std::move(lookups);
    if (!*alive)
        co_return count;
    for (const HistoryEntry& e : entries) {
        if (const auto* record = records.find(e.txHash); record && *record) {
            store(*record);
            ++m_unsavedResolved;
        }
    }
    co_return count;
}

// Resolved records reach the file once at the end of each step of a sync (an address type's scan,
// the history pass, the drain of the detail queue): a history resolved a chunk at a time and written
// as it grew would be encoded and encrypted whole many times over. The file is replaced whole, so a
// sync that ends or fails between two writes leaves the last one readable; what it had not written
// yet is asked of the server again by the next history pass.
QCoro::Task<void> ElectrumWalletBase::saveResolvedHistory() {
    if (m_unsavedResolved == 0)
        co_return;
    m_unsavedResolved = 0;
    co_await m_history->save();
}

void ElectrumWalletBase::markProvenUse(const ElectrumTransactionInfo& record) {
    for (const auto* list : {&record.inputAddresses(), &record.outputAddresses()}) {
        if (!*list)
            continue;
        for (const QString& address : **list) {
            const AddressRecordPtr held = m_addresses->recordOf(address);
            if (!held || held->isUsed())
                continue;
            held->setAsUsed();
            m_addresses->clearLockIfMatches(held->type, held->address);
        }
    }
}

QCoro::Task<void> ElectrumWalletBase::proveUse(std::vector<HistoryEntry> entries) {
    if (entries.empty())
        co_return;
    const auto alive = m_alive;
    co_await resolveTransactions(entries);
    if (!*alive)
        co_return;
    for (const HistoryEntry& e : entries) {
        const QString& hash = e.txHash;
        const QString& address = e.address;
        const auto stored = m_history->find(hash);
        if (!stored) {
            throw ElectrumServerFaultException(
                QStringLiteral("The server lists a transaction it does not serve"));
        }
        m_missingHistoryQueue.erase(hash);
        if (!involves(*stored, address)) {
            throw ElectrumServerFaultException(
                QStringLiteral("The server lists a transaction that does not involve its address"));
        }
    }
}

std::shared_ptr<const btc::Transaction> ElectrumWalletBase::parsedParent(const QString& hash,
                                                                         const QString& hex) {
    const btc::TxEncoding encoding = btc::encodingOf(network());
    return m_parsedParents.get(
        hash, hex, [&hash, encoding](const QString& text) -> std::optional<btc::Transaction> {
            auto tx = parseHex(text, encoding);
            // A transaction that is not the one asked for is none.
            if (!tx || QString::fromStdString(tx->txidHex()).compare(hash, Qt::CaseInsensitive) != 0)
                return std::nullopt;
            return tx;
        });
}

QCoro::Task<std::optional<btc::Transaction>> ElectrumWalletBase::fetchParsed(QString hash) {
    const auto alive = m_alive;
    const QJsonObject verbose = co_await m_client->getTransactionVerbose(hash);
    // A wallet closed while the server answered is gone: nothing of it may be read after an await.
    if (!*alive)
        co_return std::nullopt;
    QString hex = verbose.value(QStringLiteral("hex")).toString();
    if (hex.isEmpty()) {
        hex = co_await m_client->getTransactionHex(hash);
        if (!*alive)
            co_return std::nullopt;
    }
    auto tx = parseHex(hex, btc::encodingOf(network()));
    // A transaction that is not the one asked for is none.
    if (tx && QString::fromStdString(tx->txidHex()).compare(hash, Qt::CaseInsensitive) != 0)
        tx.reset();
    co_return tx;
}

QCoro::Task<std::optional<ElectrumTransactionBundle>>
ElectrumWalletBase::getTransactionExpanded(QString hash, std::optional<int> height) {
    auto answer = co_await getTransactionAnswered(std::move(hash), height);
    co_return std::move(answer.bundle);
}

QCoro::Task<ElectrumWalletBase::ExpandedAnswer>
ElectrumWalletBase::getTransactionAnswered(QString hash, std::optional<int> height) {
    const auto alive = m_alive;
    const QJsonObject verbose = co_await m_client->getTransactionVerbose(hash);
    if (!*alive)
        co_return ExpandedAnswer{};
    QString hex;
    std::optional<qint64> time;
    std::optional<qint64> confirmations;
    if (verbose.isEmpty()) {
        hex = co_await m_client->getTransactionHex(hash);
        if (!*alive)
            co_return ExpandedAnswer{};
        if (height && *height >= 1 && mempoolEnabled()) {
            QSet<qint64> heights;
            heights.insert(*height);
            const auto times = co_await fetchBlockTimestamps(heights);
            if (auto it = times.find(*height); it != times.end())
                time = it->second;
        }
    } else {
        hex = verbose.value(QStringLiteral("hex")).toString();
        time = integerOf(verbose.value(QStringLiteral("time")));
        confirmations = integerOf(verbose.value(QStringLiteral("confirmations")));
    }
    const std::optional<qint64> answered = confirmations;
    if (!*alive)
        co_return ExpandedAnswer{};
    if (height) {
        if (!time && *height > 0)
            time = (getDateByBitcoinHeight(*height).toMSecsSinceEpoch() + 500) / 1000;
        if (!confirmations) {
            const auto tip = co_await getUpdatedChainTip();
            if (!*alive)
                co_return ExpandedAnswer{};
            if (tip && *tip > 0 && *height > 0)
                confirmations = std::max<qint64>(0, *tip - *height + 1);
        }
    }
    auto tx = parseHex(hex, btc::encodingOf(network()));
    if (!tx)
        throw FormatException(QStringLiteral("transaction %1 does not parse").arg(hash));
    if (QString::fromStdString(tx->txidHex()).compare(hash, Qt::CaseInsensitive) != 0)
        throw ElectrumServerFaultException(
            QStringLiteral("The server answered a transaction with another one"));
    ElectrumTransactionBundle bundle;
    bundle.transaction = std::move(*tx);
    for (const btc::TxInput& in : bundle.transaction.inputs) {
        const QString prev = QString::fromStdString(btc::txidToHex(in.prevTxid));
        bundle.inputTransactions.push_back(co_await fetchParsed(prev));
        if (!*alive)
            co_return ExpandedAnswer{};
    }
    bundle.time = time;
    bundle.confirmations = int(std::clamp<qint64>(confirmations.value_or(0), 0, 1 << 30));
    co_return ExpandedAnswer{std::move(bundle), answered};
}

QCoro::Task<std::shared_ptr<ElectrumTransactionInfo>>
ElectrumWalletBase::fetchTransactionInfo(QString hash, std::optional<int> height, bool retryOnFailure) {
    auto answer = co_await fetchTransactionInfoWithFacts(std::move(hash), height, retryOnFailure);
    co_return std::move(answer.record);
}

QCoro::Task<ElectrumWalletBase::InfoWithFacts>
ElectrumWalletBase::fetchTransactionInfoWithFacts(QString hash, std::optional<int> height,
                                                  bool retryOnFailure) {
    bool retry = false;
    const auto alive = m_alive;
    try {
        auto answer = co_await getTransactionAnswered(hash, height);
        if (!*alive || !answer.bundle)
            co_return InfoWithFacts{};
        InfoWithFacts out;
        out.record = recordOf(*answer.bundle, ownAddressSets(), height);
        // As a coins pass reads them: from the answer alone, without the height.
        ElectrumTransactionBundle& bundle = *answer.bundle;
        bundle.confirmations = int(std::clamp<qint64>(answer.answeredConfirmations.value_or(0), 0, 1 << 30));
        out.facts = CoinFacts{ElectrumTransactionInfo::confirmationsOf(bundle),
                              ElectrumTransactionInfo::isHogExBundle(bundle)};
        co_return out;
    } catch (const FormatException&) {
        retry = retryOnFailure;
    } catch (const std::exception& e) {
        printV(QStringLiteral("fetchTransactionInfo %1: %2").arg(hash, QString::fromUtf8(e.what())));
    }
    // A request that a close or a dropped connection ended has no answer to wait for: the next history
    // pass asks again. Retrying would only keep the work of a closed wallet waiting.
    if (!retry || !*alive || !m_client->isConnected())
        co_return InfoWithFacts{};
    co_await pause(this, timings.resolveRetry);
    if (!*alive || !m_client->isConnected())
        co_return InfoWithFacts{};
    co_return co_await fetchTransactionInfoWithFacts(hash, height, false);
}

QCoro::Task<ElectrumWalletBase::TransactionsById>
ElectrumWalletBase::fetchTransactionInfoEach(QStringList hashes,
                                             std::map<QString, std::optional<int>> heightsByHash) {
    TransactionsById out;
    const auto alive = m_alive;
    const auto tipBefore = m_tipSeen;
    std::vector<std::pair<QString, QCoro::Task<InfoWithFacts>>> lookups;
    lookups.reserve(std::size_t(hashes.size()));
    for (const QString& hash : hashes) {
        const auto height = heightsByHash.find(hash);
        lookups.emplace_back(hash,
                             fetchTransactionInfoWithFacts(
                                 hash, height == heightsByHash.end() ? std::nullopt : height->second, true));
    }
    CoinFactsById facts;
    for (auto& [hash, task] : lookups) {
        try {
            auto answer = co_await std::move(task);
            if (!*alive)
                co_return out;
            if (!answer.record)
                continue;
            out[hash] = std::move(answer.record);
            if (answer.facts)
                facts[hash] = *answer.facts;
        } catch (const std::exception&) {
            onBackgroundFailure(std::current_exception(), QStringLiteral("resolving a transaction"));
        }
    }
    // Kept only when the tip after the answers is the one before them, as a batch keeps its answers.
    if (tipBefore && !facts.empty()) {
        co_await getUpdatedChainTip();
        if (!*alive)
            co_return out;
        holdCoinFacts(tipBefore, facts);
    }
    co_return out;
}

void ElectrumWalletBase::holdCoinFacts(const std::optional<ElectrumClient::TipHeader>& tipBefore,
                                       const CoinFactsById& facts) {
    if (!tipBefore || m_tipSeen != tipBefore)
        return;
    if (m_heldCoinFactsTip != tipBefore) {
        m_heldCoinFacts.clear();
        m_heldCoinFactsTip = tipBefore;
    }
    facts.forEach([this](const QString& hash, const CoinFacts& held) { m_heldCoinFacts[hash] = held; });
}

QCoro::Task<ElectrumWalletBase::CoinFactsById>
ElectrumWalletBase::fetchCoinFactsEach(QStringList hashes) {
    CoinFactsById out;
    out.reserve(std::size_t(hashes.size()));
    const auto alive = m_alive;
    if (!m_heldCoinFacts.empty()) {
        co_await getUpdatedChainTip();
        if (!*alive)
            co_return out;
    }
    if (m_tipSeen && m_heldCoinFactsTip == m_tipSeen)
        out.swap(m_heldCoinFacts);
    std::vector<std::pair<QString, QCoro::Task<std::shared_ptr<ElectrumTransactionInfo>>>> lookups;
    for (const QString& h : hashes) {
        if (!out.contains(h))
            lookups.emplace_back(h, fetchTransactionInfo(h, std::nullopt));
    }
    m_heldCoinFacts.clear();
    m_heldCoinFactsTip.reset();
    for (auto& [hash, lookup] : lookups) {
        const auto record = co_await std::move(lookup);
        if (!*alive)
            co_return out;
        if (record)
            out[hash] = CoinFacts{record->confirmations(), record->isHogEx};
    }
    // Its own answers are not kept: the next coins pass asks again unless a history look-up came between.
    m_heldCoinFacts.clear();
    m_heldCoinFactsTip.reset();
    co_return out;
}

QCoro::Task<ElectrumWalletBase::TransactionsById>
ElectrumWalletBase::fetchTransactionInfoBatch(QStringList hashes,
                                              std::map<QString, std::optional<int>> heightsByHash) {
    TransactionsById out;
    out.reserve(std::size_t(hashes.size()));
    std::optional<OwnAddresses> own;
    // Built outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    std::function<void()> startAttempt = [this, &own] { own = ownAddressSets(); };
    TakeBundle take = [this, &out, &own](const QString& hash, ElectrumTransactionBundle& bundle,
                                         std::optional<int> height) {
        // A batch record carries the hash it was asked for.
        out[hash] = recordOf(bundle, *own, height, hash);
    };
    // Made before it is awaited: no argument is built inside the co_await expression.
    auto resolved = resolveBundlesBatch(std::move(hashes), std::move(heightsByHash), std::move(startAttempt),
                                        std::move(take));
    co_await std::move(resolved);
    co_return out;
}

QCoro::Task<ElectrumWalletBase::CoinFactsById>
ElectrumWalletBase::fetchCoinFactsBatch(QStringList hashes) {
    CoinFactsById out;
    out.reserve(std::size_t(hashes.size()));
    const auto alive = m_alive;
    // What was answered at the tip the server still has is taken as it is; the rest is asked.
    if (!m_heldCoinFacts.empty()) {
        co_await getUpdatedChainTip();
        if (!*alive)
            co_return out;
    }
    QStringList asked;
    // Taken whole rather than copied: a first sync holds a fact for every transaction it resolved. Those
    // of transactions no coin names stay in the answer unread.
    if (m_tipSeen && m_heldCoinFactsTip == m_tipSeen)
        out.swap(m_heldCoinFacts);
    for (const QString& h : hashes) {
        if (!out.contains(h))
            asked.append(h);
    }
    m_heldCoinFacts.clear();
    m_heldCoinFactsTip.reset();
    std::function<void()> startAttempt = [] {};
    TakeBundle take = [&out](const QString& hash, ElectrumTransactionBundle& bundle, std::optional<int>) {
        out[hash] = CoinFacts{ElectrumTransactionInfo::confirmationsOf(bundle),
                              ElectrumTransactionInfo::isHogExBundle(bundle)};
    };
    std::map<QString, std::optional<int>> noHeights;
    auto resolved =
        resolveBundlesBatch(std::move(asked), std::move(noHeights), std::move(startAttempt), std::move(take));
    co_await std::move(resolved);
    if (!*alive)
        co_return out;
    // Its own answers are not kept: the next coins pass asks again unless a history look-up came between.
    m_heldCoinFacts.clear();
    m_heldCoinFactsTip.reset();
    co_return out;
}

QCoro::Task<void> ElectrumWalletBase::resolveBundlesBatch(QStringList hashes,
                                                          std::map<QString, std::optional<int>> heightsByHash,
                                                          std::function<void()> startAttempt,
                                                          TakeBundle take) {
    QSet<QString> taken;
    QStringList unique;
    QSet<QString> seen;
    for (const QString& h : hashes) {
        const QString t = h.trimmed();
        if (!t.isEmpty() && !seen.contains(t)) {
            seen.insert(t);
            unique.append(t);
        }
    }
    const auto alive = m_alive;
    for (int attempt = 0; attempt < 2 && !unique.isEmpty(); ++attempt) {
        if (attempt > 0) {
            if (!*alive || !m_client->isConnected())
                co_return;
            co_await pause(this, timings.batchRetry);
            if (!*alive || !m_client->isConnected())
                co_return;
        }
        startAttempt();
        for (qsizetype at = 0; at < unique.size(); at += kChunk) {
            const QStringList chunk = unique.mid(at, kChunk);
            // Everything of the chunk by position: one look-up of each hash, not one per use.
            const qsizetype n = chunk.size();
            const auto count = std::size_t(n);
            QHash<QString, qsizetype> indexOf;
            indexOf.reserve(n);
            for (qsizetype i = 0; i < n; ++i)
                indexOf.insert(chunk[i], i);
            // Verbose answers first; what lacks "hex" is asked again for its raw text.
            std::vector<QJsonObject> verbose(count);
            // The tip known before the chunk was asked: answered at the same tip as the one after.
            const auto tipBefore = m_tipSeen;
            const auto answers = co_await m_client->getBatchTransactionVerbose(chunk);
            if (!*alive)
                co_return;
            for (const auto& [hash, v] : answers) {
                if (const auto i = indexOf.constFind(hash); i != indexOf.constEnd())
                    verbose[std::size_t(*i)] = v;
            }
            std::vector<QString> hexOf(count);
            QStringList raw;
            for (qsizetype i = 0; i < n; ++i) {
                hexOf[std::size_t(i)] = verbose[std::size_t(i)].value(QStringLiteral("hex")).toString();
                if (hexOf[std::size_t(i)].isEmpty())
                    raw.append(chunk[i]);
            }
            if (!raw.isEmpty()) {
                const auto hexes = co_await m_client->getBatchTransactionHex(raw);
                if (!*alive)
                    co_return;
                for (const auto& [hash, hex] : hexes) {
                    if (const auto i = indexOf.constFind(hash); hex && i != indexOf.constEnd())
                        hexOf[std::size_t(*i)] = *hex;
                }
            }
            if (!*alive)
                co_return;
            std::vector<std::optional<btc::Transaction>> parsed(count);
            std::vector<QStringList> inputIdsOf(count);
            QStringList inputIds;
            QSet<QString> inputSeen;
            for (std::size_t i = 0; i < count; ++i) {
                parsed[i] = parseHex(hexOf[i], btc::encodingOf(network()));
                // A transaction that is not the one asked for is none.
                if (parsed[i]) {
                    const auto asked = TransactionIdKey::ofAnyCase(chunk[qsizetype(i)]);
                    if (!asked || *asked != TransactionIdKey::ofInternalOrder(parsed[i]->txid().data()))
                        parsed[i].reset();
                }
                if (!parsed[i])
                    continue;
                for (const btc::TxInput& in : parsed[i]->inputs) {
                    const QString id = inputIdText(in.prevTxid);
                    inputIdsOf[i].append(id);
                    if (!inputSeen.contains(id)) {
                        inputSeen.insert(id);
                        inputIds.append(id);
                    }
                }
            }
            QHash<QString, std::shared_ptr<const btc::Transaction>> previous;
            const auto keepPrevious = [&previous](const QString& hash,
                                                  std::shared_ptr<const btc::Transaction> tx) {
                if (!previous.contains(hash))
                    previous.insert(hash, std::move(tx));
            };
            // A previous transaction parsed before is not asked for again (its id commits to what is
            // read of it); the others in batches of the usual size.
            QStringList asked;
            for (const QString& id : inputIds) {
                if (auto tx = m_parsedParents.find(id))
                    keepPrevious(id, std::move(tx));
                else
                    asked.append(id);
            }
            for (qsizetype p = 0; p < asked.size(); p += kChunk) {
                const QStringList ids = asked.mid(p, kChunk);
                QStringList rawIds;
                const auto previousVerbose = co_await m_client->getBatchTransactionVerbose(ids);
                if (!*alive)
                    co_return;
                for (const auto& [hash, v] : previousVerbose) {
                    if (auto tx = parsedParent(hash, v.value(QStringLiteral("hex")).toString()))
                        keepPrevious(hash, std::move(tx));
                    else
                        rawIds.append(hash);
                }
                if (!rawIds.isEmpty()) {
                    const auto previousHex = co_await m_client->getBatchTransactionHex(rawIds);
                    if (!*alive)
                        co_return;
                    for (const auto& [hash, hex] : previousHex) {
                        if (auto tx = hex ? parsedParent(hash, *hex) : nullptr)
                            keepPrevious(hash, std::move(tx));
                    }
                }
            }
            if (!*alive)
                co_return;
            std::vector<std::optional<int>> heightOf(count);
            QSet<qint64> needTimes;
            for (std::size_t i = 0; i < count; ++i) {
                if (const auto h = heightsByHash.find(chunk[qsizetype(i)]); h != heightsByHash.end())
                    heightOf[i] = h->second;
                const auto& height = heightOf[i];
                if (parsed[i] && !verbose[i].contains(QStringLiteral("time")) && height && *height > 0)
                    needTimes.insert(*height);
            }
            const auto times = co_await fetchBlockTimestamps(needTimes);
            if (!*alive)
                co_return;
            const auto tip = co_await getUpdatedChainTip();
            if (!*alive)
                co_return;
            const bool holdFacts = tipBefore && m_tipSeen == tipBefore;
            if (holdFacts && m_heldCoinFactsTip != tipBefore) {
                m_heldCoinFacts.clear();
                m_heldCoinFactsTip = tipBefore;
            }
            for (std::size_t i = 0; i < count; ++i) {
                if (!parsed[i])
                    continue;
                try {
                    ElectrumTransactionBundle bundle;
                    bundle.transaction = std::move(*parsed[i]);
                    bundle.inputTransactions.reserve(inputIdsOf[i].size());
                    for (const QString& id : inputIdsOf[i]) {
                        const auto prev = previous.constFind(id);
                        bundle.inputTransactions.push_back(
                            prev == previous.constEnd() ? SharedTransaction() : SharedTransaction(*prev));
                    }
                    auto time = integerOf(verbose[i].value(QStringLiteral("time")));
                    auto confirmations = integerOf(verbose[i].value(QStringLiteral("confirmations")));
                    const auto answered = confirmations;
                    const auto& height = heightOf[i];
                    if (height) {
                        if (!time && *height > 0) {
                            const auto t = times.find(*height);
                            time = t != times.end()
                                       ? t->second
                                       : (getDateByBitcoinHeight(*height).toMSecsSinceEpoch() + 500) / 1000;
                        }
                        if (!confirmations && tip && *tip > 0 && *height > 0)
                            confirmations = std::max<qint64>(0, *tip - *height + 1);
                    }
                    const QString& h = chunk[qsizetype(i)];
                    if (holdFacts) {
                        // As the coins pass reads them: from the answer alone, without the height.
                        bundle.confirmations = int(std::clamp<qint64>(answered.value_or(0), 0, 1 << 30));
                        m_heldCoinFacts[h] = CoinFacts{ElectrumTransactionInfo::confirmationsOf(bundle),
                                                       ElectrumTransactionInfo::isHogExBundle(bundle)};
                    }
                    bundle.time = time;
                    bundle.confirmations = int(std::clamp<qint64>(confirmations.value_or(0), 0, 1 << 30));
                    take(h, bundle, height);
                    taken.insert(h);
                } catch (const std::exception& e) {
                    // Not taken: the next round fetches it again.
                    printV(QStringLiteral("fetchTransactions batch item %1: %2")
                               .arg(chunk[qsizetype(i)], QString::fromUtf8(e.what())));
                }
            }
        }
        QStringList left;
        for (const QString& h : unique) {
            if (!taken.contains(h))
                left.append(h);
        }
        unique = left;
    }
}

namespace {

// The block time of one height from the mempool service: the block's hash, then its summary.
QCoro::Task<std::optional<qint64>> blockTimeAt(MempoolGet get, qint64 height, std::shared_ptr<bool> alive) {
    try {
        const QString heightPath = QStringLiteral("/api/v1/block-height/%1").arg(height);
        const QString hash = QString::fromUtf8(co_await get(heightPath)).trimmed();
        if (hash.isEmpty() || !*alive)
            co_return std::nullopt;
        const QString blockPath = QStringLiteral("/api/v1/block/") + hash;
        const QJsonObject block = QJsonDocument::fromJson(co_await get(blockPath)).object();
        bool ok = false;
        const qint64 time = block.value(QStringLiteral("timestamp")).toVariant().toString().toLongLong(&ok);
        if (ok)
            co_return time;
    } catch (const std::exception& e) {
        printV(QStringLiteral("block time lookup failed: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<std::map<qint64, qint64>> ElectrumWalletBase::fetchBlockTimestamps(QSet<qint64> heights) {
    std::map<qint64, qint64> out;
    if (heights.isEmpty() || !mempoolEnabled())
        co_return out;
    const auto alive = m_alive;
    // Every height is asked at once; each waits only for its own two answers.
    std::vector<std::pair<qint64, QCoro::Task<std::optional<qint64>>>> lookups;
    for (const qint64 height : heights)
        lookups.emplace_back(height, blockTimeAt(m_mempoolGet, height, alive));
    for (auto& [height, lookup] : lookups) {
        const auto time = co_await std::move(lookup);
        if (time && *alive)
            out[height] = *time;
    }
    co_return out;
}

std::optional<int> ElectrumWalletBase::accountForTransaction(const ElectrumBundleAddresses& addresses,
                                                             const OwnAddresses& own) const {
    if (!isBitcoin())
        return std::nullopt;
    // The coins it spends first, then its outputs.
    for (const std::optional<QString>& address : addresses.spent) {
        if (address)
            if (auto a = own.accountOf(*address))
                return a;
    }
    for (const QString& address : addresses.outputs) {
        if (auto a = own.accountOf(address))
            return a;
    }
    return std::nullopt;
}

void ElectrumWalletBase::trackAccountResolution(const ElectrumTransactionInfo& record) {
    if (!isBitcoin())
        return;
    if (!record.accountIndex)
        ++m_accountResolutionAttempts[record.id()];
    else
        m_accountResolutionAttempts.erase(record.id());
}

void ElectrumWalletBase::applyLitecoinPegOutTag(ElectrumTransactionInfo& record) const {
    if (type() != WalletType::litecoin)
        return;
    for (const auto& stored : m_history->records()) {
        if (!stored->additionalInfo().value(QStringLiteral("isPegOut")).toBool())
            continue;
        if (!(stored->amount() == record.amount()))
            continue;
        if (std::abs(stored->height().value_or(0) - record.height().value_or(0)) <= 5)
            record.additionalInfo().insert(QStringLiteral("fromPegOut"), true);
    }
}

} // namespace qv
