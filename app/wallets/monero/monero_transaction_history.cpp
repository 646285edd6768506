#include "wallets/monero/monero_transaction_history.h"

#include "core/money.h"
#include "core_services/print_v.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/library_pool.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_wallet_addresses.h"
#include "wallets/monero/monero_wallet_api.h"

#include <QAnyStringView>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QTimeZone>

#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

namespace qv::monero {

namespace {

constexpr int kRowsPerYield = 25;

// The history handle belongs to one native wallet; a new current wallet gets its own.
struct HistoryHandle {
    void* wallet = nullptr;
    void* history = nullptr;
};
HistoryHandle& historyHandle() {
    static HistoryHandle handle;
    return handle;
}
void* txhistory() {
    void* const w = currentWallet();
    HistoryHandle& handle = historyHandle();
    if (w == nullptr)
        return nullptr;
    if (handle.wallet != w || handle.history == nullptr)
        handle = HistoryHandle{w, DRAZMEL(MONERO_Wallet_history)(w)};
    return handle.history;
}

// One wallet's records by hash, and where the last full read found them: the next read finds most rows at
// the same place and compares the hash in place, with no text made for it and no look-up. The records
// are nodes of their own, so the places stay valid while others are added.
std::uint64_t g_recordsMade = 0;
struct WalletRecords {
    std::unordered_map<QString, Transaction, TransactionTextHash> byHash;
    std::vector<Transaction*> lastRead;
    // The seconds of each of those records' time stamps: compared without asking the date-time.
    std::vector<qint64> lastSeconds;
    // The zone the records' time stamps were made in.
    QTimeZone zone;
    // The records' change flags, made again once a record is added or its flag changes.
    SpendFlags spends;
    bool spendsStale = true;
    // Tells these records from others made later at the same address, after these were dropped.
    std::uint64_t serial = ++g_recordsMade;
};
// wallet path -> records / hash -> key
std::map<QString, WalletRecords>& txCache() {
    static std::map<QString, WalletRecords> cache;
    return cache;
}
std::map<QString, QHash<QString, QString>>& txKeys() {
    static std::map<QString, QHash<QString, QString>> keys;
    return keys;
}

// The tx keys asked for at `path` so far, without adding an entry for it.
QHash<QString, QString> keysOf(const QString& path) {
    const auto found = txKeys().find(path);
    return found == txKeys().end() ? QHash<QString, QString>() : found->second;
}

bool g_refreshing = false;

// Each account's full and unlocked balance, read just before the rows of the history's last refresh.
struct AccountBalance {
    std::uint32_t account;
    std::uint64_t full;
    std::uint64_t unlocked;
};
std::vector<AccountBalance> readAccountBalances(void* wallet) {
    std::vector<AccountBalance> balances;
    const auto accounts = static_cast<std::uint32_t>(DRAZMEL(MONERO_Wallet_numSubaddressAccounts)(wallet));
    for (std::uint32_t account = 0; account < accounts; ++account)
        balances.push_back({account, DRAZMEL(MONERO_Wallet_balance)(wallet, account),
                            DRAZMEL(MONERO_Wallet_unlockedBalance)(wallet, account)});
    return balances;
}
// wallet path -> the balances read with its history's last refresh
std::map<QString, std::vector<AccountBalance>>& balancesAtRefresh() {
    static std::map<QString, std::vector<AccountBalance>> balances;
    return balances;
}
std::chrono::nanoseconds g_longestStretch{0};

int outgoingDirection() {
    static const int outgoing = *Drazmel::resolve<const int*>("MONERO_TransactionInfoDirection_Out");
    return outgoing;
}

// The lowest subaddress index the row names; the library lists them in ascending order. Read from the
// library's text in place: no string is made for it on each row.
int firstAddressIndex(void* info) {
    const char* const indices = DRAZMEL(MONERO_TransactionInfo_subaddrIndex)(info, ", ");
    if (indices == nullptr)
        return 0;
    std::int64_t first = 0;
    const char* at = indices;
    for (; *at >= '0' && *at <= '9' && first <= std::numeric_limits<int>::max(); ++at)
        first = first * 10 + (*at - '0');
    const bool ok = at != indices && (*at == '\0' || *at == ',') && first <= std::numeric_limits<int>::max();
    DRAZMEL(MONERO_free)(const_cast<char*>(indices));
    return ok ? static_cast<int>(first) : 0;
}


// The tx keys of `ids`, read from the library on a worker: the read waits while the library's refresh
// holds the wallet, which a slow node can make long. Empty for a hash the wallet has no key of. Called
// with txHistoryMutex held, which a close waits for, so `wallet` stays open meanwhile.
QCoro::Task<std::vector<QString>> readTxKeysOnWorker(void* wallet, std::vector<QByteArray> ids) {
    const std::uintptr_t handle = handleValue(wallet);
    QFuture<std::vector<QString>> read = runLibraryCall([handle, ids = std::move(ids)] {
        void* const w = handleFrom(handle);
        std::vector<QString> keys;
        keys.reserve(ids.size());
        for (const QByteArray& id : ids) {
            QString key = takeText(DRAZMEL(MONERO_Wallet_getTxKey)(w, id.constData()));
            if (walletStatus(w) != 0) {
                (void)walletErrorString(w);
                key.clear();
            }
            keys.push_back(std::move(key));
        }
        return keys;
    });
    co_return co_await read;
}

// A text field of a row read again: replaced only when the library's text reads otherwise, so that a row
// read again makes no new string and frees none.
void refreshText(QString& field, const char* text) {
    if (text == nullptr) {
        field = QString();
        return;
    }
    if (!sameText(field, text))
        field = QString::fromUtf8(text);
    DRAZMEL(MONERO_free)(const_cast<char*>(text));
}

// Reads the row `info` into `t`, which holds this row as an earlier read made it when `known` (else a
// fresh record with its hash set): what reads the same is kept (a date-time of the same second, equal
// texts), and the tx key, which never changes once asked for, stays. A new record takes the key asked for
// before, if any: the caller asks the library for the others. Every record's time stamp is in `zone`;
// `knownSeconds` are those of the known record's, when the caller has them. Answers the row's seconds.
qint64 readInto(Transaction& t, void* info, const QTimeZone& zone, bool known,
                const QHash<QString, QString>& keys, std::optional<qint64> knownSeconds = std::nullopt) {
    refreshText(t.displayLabel, DRAZMEL(MONERO_TransactionInfo_label)(info));
    const auto seconds = static_cast<qint64>(DRAZMEL(MONERO_TransactionInfo_timestamp)(info));
    if (!known || (knownSeconds ? *knownSeconds : t.timeStamp.toSecsSinceEpoch()) != seconds)
        t.timeStamp = QDateTime::fromMSecsSinceEpoch(seconds * 1000, zone);
    t.isSpend = DRAZMEL(MONERO_TransactionInfo_direction)(info) == outgoingDirection();
    t.amount = DRAZMEL(MONERO_TransactionInfo_amount)(info);
    refreshText(t.paymentId, DRAZMEL(MONERO_TransactionInfo_paymentId)(info));
    t.accountIndex = static_cast<int>(DRAZMEL(MONERO_TransactionInfo_subaddrAccount)(info));
    t.addressIndex = firstAddressIndex(info);
    t.blockheight = DRAZMEL(MONERO_TransactionInfo_blockHeight)(info);
    t.confirmations = DRAZMEL(MONERO_TransactionInfo_confirmations)(info);
    t.fee = DRAZMEL(MONERO_TransactionInfo_fee)(info);
    refreshText(t.description, DRAZMEL(MONERO_TransactionInfo_description)(info));
    if (!known)
        if (const auto asked = keys.constFind(t.hash); asked != keys.constEnd())
            t.key = asked.value();
    return seconds;
}

// Makes every record's time stamp one of `zone`, the same instants: then a row read again needs to compare
// only its second. Once per change of the system's zone.
void settleZone(WalletRecords& records, const QTimeZone& zone) {
    if (records.zone == zone)
        return;
    for (auto& [hash, record] : records.byHash)
        if (record.timeStamp.isValid())
            record.timeStamp = QDateTime::fromMSecsSinceEpoch(record.timeStamp.toMSecsSinceEpoch(), zone);
    records.zone = zone;
}

// The record of a row read for the first time: the cached one is replaced, as a read would.
Transaction& freshRecord(WalletRecords& records, QString hash) {
    records.spendsStale = true;
    Transaction& record = records.byHash[hash];
    record = Transaction{};
    record.hash = std::move(hash);
    return record;
}

} // namespace

QCoro::Task<void> Transaction::readSubaddress() const {
    SubaddressText text = co_await readSubaddressOnWorker(accountIndex, addressIndex);
    m_address = std::move(text.address);
    m_subaddressLabel = std::move(text.label);
}

QCoro::Task<QString> Transaction::address() const {
    if (!m_address)
        co_await readSubaddress();
    // The task library moves from a returned lvalue: the cache gets a copy returned, not emptied.
    co_return std::as_const(*m_address);
}

QCoro::Task<QString> Transaction::subaddressLabel() const {
    if (!m_subaddressLabel)
        co_await readSubaddress();
    co_return std::as_const(*m_subaddressLabel);
}

QCoro::Task<QVariantMap> Transaction::toMap() const {
    if (!m_address || !m_subaddressLabel)
        co_await readSubaddress();
    // QVariantMap sorts its keys; the details view lists them in this order, so it reads them by name.
    QVariantMap map;
    map.insert(QStringLiteral("displayLabel"), displayLabel);
    map.insert(QStringLiteral("subaddressLabel"), *m_subaddressLabel);
    map.insert(QStringLiteral("address"), *m_address);
    map.insert(QStringLiteral("description"), description);
    map.insert(QStringLiteral("fee"), QVariant::fromValue<qulonglong>(fee));
    map.insert(QStringLiteral("confirmations"), QVariant::fromValue<qulonglong>(confirmations));
    map.insert(QStringLiteral("isPending"), isPending());
    map.insert(QStringLiteral("blockheight"), QVariant::fromValue<qulonglong>(blockheight));
    map.insert(QStringLiteral("accountIndex"), accountIndex);
    map.insert(QStringLiteral("addressIndex"), addressIndex);
    map.insert(QStringLiteral("paymentId"), paymentId);
    map.insert(QStringLiteral("amount"), QVariant::fromValue<qulonglong>(amount));
    map.insert(QStringLiteral("isSpend"), isSpend);
    map.insert(QStringLiteral("timeStamp"), timeStamp.toString(Qt::ISODateWithMs));
    map.insert(QStringLiteral("isConfirmed"), isConfirmed());
    map.insert(QStringLiteral("hash"), hash);
    co_return map;
}

MoneroTransactionInfo::MoneroTransactionInfo(const Transaction& t, const CryptoCurrency::Ptr& currency)
    : m_accountIndex(t.accountIndex) {
    const Money amount = Money::fromInt(BigInt(t.amount), currency);
    setId(idFor(t.hash, amount.toString(), t.accountIndex));
    setTxHash(t.hash);
    setHeight(static_cast<int>(t.blockheight));
    setDirection(t.isSpend ? TransactionDirection::outgoing : TransactionDirection::incoming);
    setDate(t.timeStamp);
    setIsPending(t.isPending());
    setAmount(amount);
    setFee(Money::fromInt(BigInt(t.fee), currency));
    setConfirmations(static_cast<int>(t.confirmations));
    additionalInfo().insert(QStringLiteral("key"), t.key);
    additionalInfo().insert(QStringLiteral("accountIndex"), t.accountIndex);
    additionalInfo().insert(QStringLiteral("addressIndex"), t.addressIndex);
}

QString MoneroTransactionInfo::idFor(const QString& hash, const QString& amountText, int accountIndex) {
    return hash + QLatin1Char('_') + amountText + QLatin1Char('_') + QString::number(accountIndex) +
           QStringLiteral("_0");
}

void YieldToEventLoop::await_suspend(std::coroutine_handle<> handle) const {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

AsyncMutex& txHistoryMutex() {
    static AsyncMutex mutex;
    return mutex;
}

QCoro::Task<void> refreshTransactions() {
    if (g_refreshing)
        co_return;
    g_refreshing = true;
    if (txhistory() == nullptr) {
        g_refreshing = false;
        co_return;
    }
    AsyncMutex::Lock held = co_await txHistoryMutex().lock();
    // Taken again under the lock: a close that went first has dropped the wallet it was taken from.
    void* const history = txhistory();
    void* const w = currentWallet();
    if (history == nullptr || w == nullptr) {
        g_refreshing = false;
        co_return;
    }
    const std::uintptr_t handle = handleValue(history);
    const std::uintptr_t wallet = handleValue(w);
    const QString path = currentWalletPath();
    // The balances come first: whatever changes them later (a payment sent meanwhile) is in the rows too,
    // so the rows and the locked amount the "pending" row shows agree.
    QFuture<std::vector<AccountBalance>> refresh = runLibraryCall([handle, wallet] {
        std::vector<AccountBalance> balances = readAccountBalances(handleFrom(wallet));
        DRAZMEL(MONERO_TransactionHistory_refresh)
        (handleFrom(handle));
        return balances;
    });
    std::vector<AccountBalance> balances = co_await refresh;
    if (currentWallet() == w && currentWalletPath() == path)
        balancesAtRefresh()[path] = std::move(balances);
    co_await YieldToEventLoop{};
    g_refreshing = false;
}

int countOfTransactions() {
    void* const history = txhistory();
    return history == nullptr ? 0 : DRAZMEL(MONERO_TransactionHistory_count)(history);
}

QCoro::Task<std::vector<Transaction>> getAllTransactions() {
    std::vector<Transaction> result;
    {
        AsyncMutex::Lock held = co_await txHistoryMutex().lock();
        void* const history = txhistory();
        void* const wallet = currentWallet();
        if (history == nullptr)
            co_return result;
        // The wallet, its path and its history handle as the read began: a wallet opened meanwhile may
        // have been given a handle that was freed, so all three are compared.
        const QString path = currentWalletPath();
        const int count = DRAZMEL(MONERO_TransactionHistory_count)(history);
        // Taken again after every yield: a close or rename drops the caches of the path meanwhile.
        WalletRecords* records = &txCache()[path];
        std::uint64_t serial = records->serial;
        QHash<QString, QString>* keys = &txKeys()[path];
        // The zone is looked up once per read: a local date-time made from the process's zone settings
        // asks the system for them again on every row.
        const QTimeZone zone = QTimeZone::systemTimeZone();
        settleZone(*records, zone);
        result.reserve(static_cast<std::size_t>(count));
        std::vector<Transaction*> read;
        std::vector<qint64> seconds;
        read.reserve(static_cast<std::size_t>(count));
        seconds.reserve(static_cast<std::size_t>(count));
        // The rows whose tx key the wallet was not asked for yet, by their place in the result.
        std::vector<std::size_t> unasked;
        g_longestStretch = std::chrono::nanoseconds{0};
        QElapsedTimer stretch;
        for (int i = 0; i < count; ++i) {
            if (i % kRowsPerYield == 0) {
                if (i > 0)
                    g_longestStretch =
                        std::max(g_longestStretch, std::chrono::nanoseconds(stretch.nsecsElapsed()));
                co_await YieldToEventLoop{};
                stretch.start();
                if (currentWallet() != wallet || txhistory() != history || currentWalletPath() != path) {
                    printV("Loop broken because the current wallet or its history changed");
                    break;
                }
                if (WalletRecords* now = &txCache()[path]; now != records || now->serial != serial) {
                    // Dropped meanwhile: the places found so far went with them.
                    records = now;
                    serial = now->serial;
                    read.clear();
                    seconds.clear();
                    settleZone(*records, zone);
                }
                keys = &txKeys()[path];
            }
            void* const info = DRAZMEL(MONERO_TransactionHistory_transaction)(history, i);
            if (info == nullptr)
                continue;
            // The record at this place in the last read, when it is this row's; else the one of its hash.
            const char* const hashText = DRAZMEL(MONERO_TransactionInfo_hash)(info);
            const auto place = static_cast<std::size_t>(i);
            Transaction* record = nullptr;
            bool known = false;
            std::optional<qint64> knownSeconds;
            if (hashText != nullptr && place < records->lastRead.size() &&
                sameText(records->lastRead[place]->hash, hashText)) {
                record = records->lastRead[place];
                known = true;
                knownSeconds = records->lastSeconds[place];
                DRAZMEL(MONERO_free)(const_cast<char*>(hashText));
            } else {
                QString hash = takeText(hashText);
                if (const auto found = records->byHash.find(hash); found != records->byHash.end()) {
                    record = &found->second;
                    known = true;
                } else {
                    record = &freshRecord(*records, std::move(hash));
                }
            }
            const bool wasSpend = record->isSpend;
            seconds.push_back(readInto(*record, info, zone, known, *keys, knownSeconds));
            if (record->isSpend != wasSpend)
                records->spendsStale = true;
            if (!known && !keys->contains(record->hash))
                unasked.push_back(result.size());
            read.push_back(record);
            result.push_back(*record);
        }
        if (stretch.isValid())
            g_longestStretch = std::max(g_longestStretch, std::chrono::nanoseconds(stretch.nsecsElapsed()));
        records->lastRead = std::move(read);
        records->lastSeconds = std::move(seconds);
        // The keys of new rows, asked of the library once per wallet, off the window's thread. They go into
        // the caches of the wallet read even if another became current meanwhile: they are that wallet's.
        if (!unasked.empty()) {
            std::vector<QByteArray> ids;
            ids.reserve(unasked.size());
            for (const std::size_t at : unasked)
                ids.push_back(result[at].hash.toUtf8());
            const std::vector<QString> asked = co_await readTxKeysOnWorker(wallet, std::move(ids));
            auto& keysNow = txKeys()[path];
            auto& cacheNow = txCache()[path].byHash;
            for (std::size_t i = 0; i < unasked.size(); ++i) {
                Transaction& row = result[unasked[i]];
                keysNow.insert(row.hash, asked[i]);
                row.key = asked[i];
                if (const auto stored = cacheNow.find(row.hash); stored != cacheNow.end())
                    stored->second.key = asked[i];
            }
        }
    }

    // The locked amounts are those read with the rows' refresh. Without one (rows the library refreshed by
    // itself) they are read now, on a worker: the account count waits while the library's refresh holds
    // the wallet, which a slow node can make long. A close waits for this lock.
    AsyncMutex::Lock held = co_await txHistoryMutex().lock();
    void* const w = currentWallet();
    if (w == nullptr)
        co_return result;
    std::vector<AccountBalance> balances;
    if (const auto found = balancesAtRefresh().find(currentWalletPath());
        found != balancesAtRefresh().end()) {
        balances = found->second;
    } else {
        const std::uintptr_t handle = handleValue(w);
        QFuture<std::vector<AccountBalance>> read =
            runLibraryCall([handle] { return readAccountBalances(handleFrom(handle)); });
        balances = co_await read;
        if (currentWallet() != w)
            co_return result;
    }
    for (const auto& [account, full, unlocked] : balances) {
        if (unlocked >= full)
            continue;
        const bool explained = std::any_of(result.begin(), result.end(), [account](const Transaction& t) {
            return t.accountIndex == static_cast<int>(account) && !t.isConfirmed() &&
                   t.hash != QLatin1String("pending");
        });
        if (explained)
            continue;
        Transaction locked;
        locked.hash = QStringLiteral("pending");
        locked.amount = full - unlocked;
        locked.accountIndex = static_cast<int>(account);
        locked.timeStamp = QDateTime::currentDateTime();
        result.push_back(std::move(locked));
    }
    co_return result;
}

std::optional<Transaction> cachedTransaction(const QString& hash) {
    const auto& cache = cachedTransactions();
    if (const auto found = cache.find(hash); found != cache.end())
        return found->second;
    return std::nullopt;
}

const std::unordered_map<QString, Transaction, TransactionTextHash>& cachedTransactions() {
    // A read adds no entry: a wallet that was never read, or whose caches a close dropped, has none.
    static const std::unordered_map<QString, Transaction, TransactionTextHash> none;
    const auto found = txCache().find(currentWalletKey());
    return found == txCache().end() ? none : found->second.byHash;
}

std::size_t SpendFlags::slotOf(const TxidBytes& id) const {
    // A hash's bytes are evenly spread already: eight of them, mixed, place it.
    std::uint64_t start = 0;
    std::memcpy(&start, id.data(), sizeof start);
    return static_cast<std::size_t>((start * 0x9e3779b97f4a7c15ull) >> m_shift);
}

std::optional<bool> SpendFlags::of(const QString& hash) const {
    const std::optional<TxidBytes> id = txidBytes(hash);
    if (!id) {
        if (const auto found = m_others.constFind(hash); found != m_others.constEnd())
            return found.value();
        return std::nullopt;
    }
    if (m_slots.empty())
        return std::nullopt;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = slotOf(*id);; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (!slot.used)
            return std::nullopt;
        if (slot.id == *id)
            return slot.isSpend;
    }
}

namespace {
// Shared by every table, so that no two of them, nor one table before and after a change, share a version.
std::uint64_t nextSpendFlagsVersion() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}
} // namespace

void SpendFlags::rebuild(const std::unordered_map<QString, Transaction, TransactionTextHash>& records) {
    m_version = nextSpendFlagsVersion();
    m_others.clear();
    int bits = 4;
    while ((std::size_t{1} << bits) < 2 * records.size())
        ++bits;
    m_shift = 64 - bits;
    m_used = 0;
    m_slots.assign(std::size_t{1} << bits, Slot{});
    const std::size_t mask = m_slots.size() - 1;
    // Keyed by the cache's own keys: a record is found by the text it was stored under.
    for (const auto& [hash, record] : records) {
        const std::optional<TxidBytes> id = txidBytes(hash);
        if (!id) {
            m_others.insert(hash, record.isSpend);
            continue;
        }
        std::size_t i = slotOf(*id);
        while (m_slots[i].used)
            i = (i + 1) & mask;
        m_slots[i] = Slot{*id, true, record.isSpend};
        ++m_used;
    }
}

bool SpendFlags::set(const QString& hash, bool isSpend) {
    const std::optional<TxidBytes> id = txidBytes(hash);
    if (!id) {
        m_others.insert(hash, isSpend);
        m_version = nextSpendFlagsVersion();
        return true;
    }
    if (m_slots.empty())
        return false;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = slotOf(*id);
    for (; m_slots[i].used; i = (i + 1) & mask)
        if (m_slots[i].id == *id) {
            m_slots[i].isSpend = isSpend;
            m_version = nextSpendFlagsVersion();
            return true;
        }
    if (2 * (m_used + 1) > m_slots.size())
        return false;
    m_slots[i] = Slot{*id, true, isSpend};
    ++m_used;
    m_version = nextSpendFlagsVersion();
    return true;
}

const SpendFlags& cachedSpendFlags() {
    static const SpendFlags none;
    const auto found = txCache().find(currentWalletKey());
    if (found == txCache().end())
        return none;
    WalletRecords& records = found->second;
    if (records.spendsStale) {
        records.spends.rebuild(records.byHash);
        records.spendsStale = false;
    }
    return records.spends;
}

QCoro::Task<Transaction> getTransaction(QString hash) {
    if (std::optional<Transaction> cached = cachedTransaction(hash))
        co_return *cached;
    AsyncMutex::Lock held = co_await txHistoryMutex().lock();
    void* const history = txhistory();
    void* const wallet = currentWallet();
    if (history == nullptr || wallet == nullptr)
        throw MoneroWalletException(QStringLiteral("No wallet is open"));
    const QString path = currentWalletPath();
    const QByteArray id = hash.toUtf8();
    void* const info = DRAZMEL(MONERO_TransactionHistory_transactionById)(history, id.constData());
    if (info == nullptr)
        throw MoneroWalletException(QStringLiteral("No transaction ") + hash);
    Transaction transaction;
    transaction.hash = takeText(DRAZMEL(MONERO_TransactionInfo_hash)(info));
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QHash<QString, QString> asked = keysOf(path);
    readInto(transaction, info, zone, false, asked);
    if (!asked.contains(transaction.hash)) {
        std::vector<QByteArray> ids{transaction.hash.toUtf8()};
        transaction.key = (co_await readTxKeysOnWorker(wallet, std::move(ids))).front();
        txKeys()[path].insert(transaction.hash, transaction.key);
    }
    // Replaced in place: a read's places of records stay valid.
    WalletRecords& records = txCache()[path];
    settleZone(records, zone);
    Transaction& stored = records.byHash[hash];
    stored = std::move(transaction);
    // One record more or changed: put in place, unless the table is full and is made again.
    if (!records.spendsStale && !records.spends.set(hash, stored.isSpend))
        records.spendsStale = true;
    // The seconds noted with the last read's places may no longer be this record's.
    records.lastRead.clear();
    records.lastSeconds.clear();
    // A copy made here: returned by name, the record itself could be moved from.
    const Transaction answer = stored;
    co_return answer;
}

QCoro::Task<QString> getTxKey(QString hash) {
    AsyncMutex::Lock held = co_await txHistoryMutex().lock();
    void* const w = currentWallet();
    if (w == nullptr)
        co_return QString();
    const QString path = currentWalletPath();
    if (const auto keys = txKeys().find(path); keys != txKeys().end())
        if (const auto known = keys->second.constFind(hash); known != keys->second.constEnd())
            co_return known.value();
    std::vector<QByteArray> ids{hash.toUtf8()};
    const QString key = (co_await readTxKeysOnWorker(w, std::move(ids))).front();
    txKeys()[path].insert(hash, key);
    co_return key;
}

void forgetHistoryHandle() {
    historyHandle() = HistoryHandle{};
}

void clearTransactionCaches(const QString& path) {
    txCache().erase(path);
    txKeys().erase(path);
    balancesAtRefresh().erase(path);
}

std::chrono::nanoseconds longestStretchWithoutYield() {
    return g_longestStretch;
}

} // namespace qv::monero
